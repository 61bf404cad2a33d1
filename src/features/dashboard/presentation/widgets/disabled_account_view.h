#pragma once

#include <QPointer>
#include <QWidget>

class AuthBloc;
class QLabel;
class QPushButton;
class IconView;

// What a suspended account sees instead of the shell: a block icon, the notice and a sign-out
// button. Once the sign-out has finished, the login screen becomes the only page.
class DisabledAccountView : public QWidget
{
    Q_OBJECT
public:
    explicit DisabledAccountView(QWidget *parent = nullptr);

    QPushButton *logoutButton() const { return m_logout; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectBloc();
    void applyScale();

    QPointer<AuthBloc> m_authBloc;
    IconView *m_icon;
    QLabel *m_title;
    QLabel *m_text;
    QPushButton *m_logout;
};
