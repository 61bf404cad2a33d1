/*
 * Passes each request to the navigator that navigatorKey names at that moment, so the bridge keeps
 * no navigator of its own and follows a rebuilt view tree; without one, the session dialog counts
 * as not accepted and the other actions do nothing.
 */
#include "app/navigator_bridge.h"

#include "app/session_expired_dialog.h"
#include "features/auth/presentation/views/login_view.h"
#include "kit/navigation/navigator_key.h"

NavigatorBridge::NavigatorBridge(QObject *parent)
    : NavigatorBridge([]() -> QWidget * { return new LoginView; }, parent)
{}

NavigatorBridge::NavigatorBridge(std::function<QWidget *()> loginPageFactory, QObject *parent)
    : QObject(parent), m_loginPageFactory(std::move(loginPageFactory))
{}

bool NavigatorBridge::hasPageStack() const
{
    return !navigatorKey.isNull();
}

QCoro::Task<bool> NavigatorBridge::showSessionExpiredDialog()
{
    QPointer<Navigator> navigator = navigatorKey;
    if (!navigator)
        co_return false;
    auto *dialog = new SessionExpiredDialog(navigator->window());
    // Sent before the dialog is handed over, so a listener can connect to it first.
    Q_EMIT sessionDialogShown(dialog);
    const int result = co_await navigator->showDialog(dialog);
    co_return result == QDialog::Accepted;
}

void NavigatorBridge::showLoginAsOnlyPage()
{
    // The factory is checked too, since calling an empty std::function throws.
    if (!navigatorKey || !m_loginPageFactory)
        return;
    // Nobody awaits the login page's result.
    navigatorKey->pushAndRemoveAll(m_loginPageFactory());
}

void NavigatorBridge::popToFirst()
{
    if (navigatorKey)
        navigatorKey->popToFirst();
}
