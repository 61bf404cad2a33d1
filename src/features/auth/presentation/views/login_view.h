#pragma once

#include <QPointer>
#include <QWidget>

class AuthBloc;
class AuthInputField;
class QLabel;
class QPushButton;
class QScrollArea;
class ProgressSpinner;
class QVBoxLayout;

// The sign-in screen: e-mail and password, the sign-in button, the support link and the version
// line, on a dark gradient. Talks only to the root's AuthBloc.
class LoginView : public QWidget
{
    Q_OBJECT
public:
    explicit LoginView(QWidget *parent = nullptr);

    AuthInputField *emailField() const { return m_email; }
    AuthInputField *passwordField() const { return m_password; }
    QPushButton *loginButton() const { return m_button; }

    // The support chat address (the support phone number inside a chat link).
    static QString supportChatUrl();

    // After a sign-out: a new login screen becomes the only page of `context`'s page stack, so no
    // way back remains. Does nothing when a login screen already is the only page.
    static void replaceAllPages(QWidget *context);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void connectBloc();
    void submit();
    void render();
    void react();
    void applySizes();
    void placeCard();
    bool isLoading() const;
    bool isDesktop() const;

    QPointer<AuthBloc> m_bloc;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_card = nullptr;
    QWidget *m_logo = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_formBox = nullptr;
    AuthInputField *m_email = nullptr;
    AuthInputField *m_password = nullptr;
    QPushButton *m_button = nullptr;
    ProgressSpinner *m_buttonSpinner = nullptr;
    QPushButton *m_support = nullptr;
    QLabel *m_version = nullptr;
};
