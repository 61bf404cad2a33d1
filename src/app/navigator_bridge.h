#pragma once

#include "core/utils/app_navigator.h"

#include <QObject>
#include <functional>

class QDialog;
class QWidget;

// The page-stack actions of the API client's 401 and 403 handling, over `navigatorKey`.
class NavigatorBridge : public QObject, public AppNavigator
{
    Q_OBJECT
public:
    // After a 401 a new LoginView replaces every page.
    explicit NavigatorBridge(QObject *parent = nullptr);
    // `loginPageFactory` makes the login page that replaces every page after a 401.
    explicit NavigatorBridge(std::function<QWidget *()> loginPageFactory, QObject *parent = nullptr);

    bool hasPageStack() const override;
    QCoro::Task<bool> showSessionExpiredDialog() override;
    void showLoginAsOnlyPage() override;
    void popToFirst() override;

    void setLoginPageFactory(std::function<QWidget *()> factory) { m_loginPageFactory = std::move(factory); }

Q_SIGNALS:
    void sessionDialogShown(QDialog *dialog);

private:
    std::function<QWidget *()> m_loginPageFactory;
};
