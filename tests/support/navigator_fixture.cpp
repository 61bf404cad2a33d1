/*
 * Shows a window with a page stack and points the globals navigatorKey and AppNavigator at it, so
 * code that navigates through them acts on this window. The bridge announces session dialogs by
 * signal; they are collected in a list that the waiting and confirming methods search. Teardown
 * withdraws the globals before it destroys the window.
 */
#include "support/navigator_fixture.h"

#include "kit/navigation/navigator_key.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

NavigatorFixture::NavigatorFixture()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
    auto *home = new QWidget;
    home->setObjectName(QStringLiteral("home_placeholder"));
    m_navigator = new Navigator(home, m_window.get());
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    m_window->show();
    navigatorKey = m_navigator;

    m_bridge = std::make_unique<NavigatorBridge>([]() {
        auto *login = new QWidget;
        login->setObjectName(QStringLiteral("login_placeholder"));
        return login;
    });
    QObject::connect(m_bridge.get(), &NavigatorBridge::sessionDialogShown,
                     [this](QDialog *d) { m_dialogs.push_back(d); });
    AppNavigator::setCurrent(m_bridge.get());
}

NavigatorFixture::~NavigatorFixture()
{
    // Cleared only while it still points at this fixture's bridge, so one installed since by other
    // code stays in place.
    if (AppNavigator::current() == m_bridge.get())
        AppNavigator::setCurrent(nullptr);
    navigatorKey = nullptr;
    m_window.reset();
    // Let queued resumptions and deferred deletes run before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QDialog *NavigatorFixture::waitForSessionDialog(int timeoutMs)
{
    QDialog *found = nullptr;
    const bool appeared = QTest::qWaitFor([&]() {
        // A deleted dialog leaves a null QPointer in the list, hence the null test; the oldest
        // visible dialog wins.
        for (const auto &d : m_dialogs) {
            if (d && d->isVisible()) {
                found = d;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return appeared ? found : nullptr;
}

bool NavigatorFixture::confirmSessionDialog(int timeoutMs)
{
    QDialog *dialog = waitForSessionDialog(timeoutMs);
    if (!dialog)
        return false;
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("session_expired_ok"));
    if (!ok)
        return false;
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

bool NavigatorFixture::onlyPageIsLogin() const
{
    // The depth counts too: a login page pushed over the home page gives depth 2 and so false.
    return m_navigator && m_navigator->depth() == 1 && m_navigator->top()
           && m_navigator->top()->objectName() == QStringLiteral("login_placeholder");
}
