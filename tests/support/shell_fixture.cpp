/*
 * Runs the real application window against an in-process back end. The constructor prepares the
 * environment, the server and, if asked, a stored session; open() is a separate step so that a
 * test can change the data first. The wait methods poll the root's navigator while events are
 * processed, and the destructor takes things down from the window back to the environment.
 */
#include "support/shell_fixture.h"

#include "app/app_root.h"
#include "app/zerbano_app.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "kit/bloc/bloc.h"
#include "kit/navigation/navigator.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QTest>

ShellFixture::ShellFixture() : ShellFixture(Options{}) {}

ShellFixture::ShellFixture(Options options) : m_options(options)
{
    m_env = std::make_unique<AppTestEnvironment>();
    m_server = std::make_unique<BackendFixture>();
    if (m_options.signedIn) {
        const nlohmann::json user = backend().shop().userJson();
        // The token comes from this fixture's own server. The active flag is stored twice, as the
        // text "true" here and as a boolean in the cache below.
        m_env->secure()->values.insert(SecureStorageHelper::tokenKey, QString::fromLatin1(m_server->issueToken()));
        m_env->secure()->values.insert(SecureStorageHelper::isActiveKey, QStringLiteral("true"));
        // Each save is waited for, so the data is complete when the constructor returns.
        QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_name"), user["name"]));
        QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_phone"), user["phone"]));
        QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), user["shop"]["name"]));
        QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_id"), user["shop"]["id"]));
        QCoro::waitFor(CacheHelper::saveData(QStringLiteral("is_active"), true));
    }
}

ShellFixture::~ShellFixture()
{
    // The resets are explicit because the event processing and the wait for running handlers must
    // fall between the window's end and the server's. That wait lasts at most 30 seconds, and
    // teardown goes on either way.
    m_window.reset();
    // pages awaited by their openers complete from the event loop
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // fetches the screens started end against this back end, before it goes
    QTest::qWaitFor([] { return BlocBase::runningHandlers() == 0; }, 30000);
    m_server.reset();
    m_env.reset();
}

void ShellFixture::open()
{
    // A second call keeps the existing window. Before the first, m_root is null, so navigator()
    // gives null.
    if (!m_window)
        m_window = openAppWindow(m_root, m_options.width, m_options.height);
}

Navigator *ShellFixture::navigator() const
{
    return m_root && m_root->app() ? m_root->app()->navigator() : nullptr;
}

DashboardView *ShellFixture::shell(int timeoutMs) const
{
    DashboardView *found = nullptr;
    QTest::qWaitFor([&] {
        Navigator *nav = navigator();
        // Looks at the bottom page, so the shell is found even with other pages over it; a first
        // page of another type casts to null and the wait goes on.
        found = nav && !nav->pages().isEmpty() ? qobject_cast<DashboardView *>(nav->pages().first()) : nullptr;
        return found != nullptr;
    }, timeoutMs);
    return found;
}

QWidget *ShellFixture::waitForScreen(const QString &name, int timeoutMs) const
{
    QWidget *found = nullptr;
    QTest::qWaitFor([&] {
        // The zero time-out leaves the waiting to the outer loop, which looks the dashboard up
        // afresh each turn.
        DashboardView *dash = shell(0);
        found = dash ? dash->currentScreen() : nullptr;
        return found && found->objectName().startsWith(name);
    }, timeoutMs);
    // After a time-out `found` may still hold a screen of another name, so the name is tested
    // again.
    return found && found->objectName().startsWith(name) ? found : nullptr;
}

QWidget *ShellFixture::waitForPage(const QString &name, int timeoutMs) const
{
    QWidget *found = nullptr;
    QTest::qWaitFor([&] {
        found = navigator() ? navigator()->top() : nullptr;
        return found && found->objectName() == name;
    }, timeoutMs);
    return found && found->objectName() == name ? found : nullptr;
}

QDialog *ShellFixture::waitForDialog(int timeoutMs) const
{
    QDialog *found = nullptr;
    QTest::qWaitFor([&] {
        const auto dialogs = navigator() ? navigator()->openDialogs() : QList<QDialog *>();
        // Asked afresh each turn, so a dialog that closed in the meantime is not kept.
        found = dialogs.isEmpty() ? nullptr : dialogs.last();
        return found && found->isVisible();
    }, timeoutMs);
    return found;
}

void ShellFixture::resize(int width, int height)
{
    // Needs open() to have run, as there is no window before it.
    m_window->resize(width, height);
    QCoreApplication::processEvents();
}
