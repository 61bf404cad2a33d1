#pragma once

#include "app/navigator_bridge.h"
#include "kit/navigation/navigator.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

// A window holding the application's page stack with a placeholder home page, registered as
// `navigatorKey` and, through NavigatorBridge, as the AppNavigator the API client uses. After a
// 401 the login placeholder (objectName "login_placeholder") becomes the only page.
class NavigatorFixture
{
public:
    NavigatorFixture();
    ~NavigatorFixture();

    Navigator *navigator() const { return m_navigator; }
    QWidget *window() const { return m_window.get(); }
    NavigatorBridge *bridge() const { return m_bridge.get(); }

    // Every session dialog shown so far (in order), and how many.
    const QList<QPointer<QDialog>> &sessionDialogs() const { return m_dialogs; }
    int sessionDialogCount() const { return int(m_dialogs.size()); }

    // Waits (processing events) until a session dialog is visible; nullptr after the time-out.
    QDialog *waitForSessionDialog(int timeoutMs = 5000);
    // Clicks the dialog's button; false when no dialog is visible.
    bool confirmSessionDialog(int timeoutMs = 5000);

    // True when the only page is the login placeholder.
    bool onlyPageIsLogin() const;

private:
    std::unique_ptr<QWidget> m_window;
    QPointer<Navigator> m_navigator;
    std::unique_ptr<NavigatorBridge> m_bridge;
    QList<QPointer<QDialog>> m_dialogs;
};
