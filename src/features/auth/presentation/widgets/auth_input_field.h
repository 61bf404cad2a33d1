#pragma once

#include "core/widgets/app_icons.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

// A labelled text field on the dark sign-in background. A password field hides its text ("•"
// per character) behind an eye button that shows and hides it again.
class AuthInputField : public QWidget
{
    Q_OBJECT
public:
    // `onSubmit` runs when Enter is pressed in the field; none means Enter does nothing.
    AuthInputField(const QString &label, const QString &hint, AppIcon icon, bool isPassword,
                   std::function<void()> onSubmit = {}, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    void setSubmitAction(std::function<void()> onSubmit) { m_onSubmit = std::move(onSubmit); }
    bool isObscured() const { return _isObscured; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySizes();
    void applyObscured();

    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
    QToolButton *m_eye = nullptr;
    bool m_isPassword;
    bool _isObscured;
    std::function<void()> m_onSubmit;
};
