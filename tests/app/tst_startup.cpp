// The process start-up as main runs it, on the test's application object: the window, the
// navigator bridge of the 401 and 403 handling, and a failed step.
#include "app/app_root.h"
#include "app/navigator_bridge.h"
#include "app/startup.h"
#include "app/zerbano_app.h"
#include "core/widgets/app_theme.h"
#include "core/utils/app_navigator.h"
#include "features/auth/presentation/views/login_view.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/navigator_key.h"
#include "support/memory_secure_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QMainWindow>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

// Awaits a page as a screen awaits a form it opened.
QCoro::Task<> awaitPage(Navigator *navigator, std::shared_ptr<bool> finished)
{
    co_await navigator->push(new QWidget);
    *finished = true;
}

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // as main does: the fonts' step waits for this reading
        AppTheme::readFontConfigurationEarly();
    }
    void init() { MemorySecureStore::install(); }
    // Pages left on the stack complete from the event loop once their navigator is gone.
    void cleanup() { QCoreApplication::sendPostedEvents(); }
    void cleanupTestCase() { SecureStorageHelper::setStoreForTesting(nullptr); }

    void aFailedStepIsShownAndEndsTheProgram()
    {
        Startup startup(*qApp);
        auto &steps = startup.steps();
        const auto preferences = std::find_if(steps.begin(), steps.end(), [](const Startup::Step &s) {
            return s.name == QLatin1String("preferences");
        });
        QVERIFY(preferences != steps.end());
        preferences->run = []() -> QCoro::Task<void> {
            throw std::runtime_error("the disk is full");
            co_return;
        };

        QString shownText;
        bool rootShown = false;
        QTimer watch;
        watch.setInterval(20ms);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *box = qApp->findChild<QMessageBox *>(QStringLiteral("startup_failure"));
            for (QWidget *w : QApplication::topLevelWidgets())
                if (!box && w->objectName() == QLatin1String("startup_failure"))
                    box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                return;
            watch.stop();
            shownText = box->text();
            rootShown = startup.root() != nullptr || (startup.window() && startup.window()->isVisible());
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        watch.start();
        QTimer::singleShot(60s, qApp, [] { QCoreApplication::exit(99); });  // never hang the suite

        const int exitCode = startup.exec();
        QCOMPARE(exitCode, 1);
        QVERIFY2(shownText.contains(QStringLiteral("تعذر تشغيل البرنامج")), qPrintable(shownText));
        QVERIFY2(shownText.contains(QLatin1String("the disk is full")), qPrintable(shownText));
        QVERIFY(!rootShown);
    }

    void theStepsOpenTheWindowAndRegisterTheNavigatorBridge()
    {
        auto startup = std::make_unique<Startup>(*qApp);
        QString title;
        QSize minimum;
        bool bridgeRegistered = false;
        bool keyIsTheRootsNavigator = false;
        bool loginAfterSessionEnd = false;
        auto pageFinished = std::make_shared<bool>(false);
        QTimer watch;
        watch.setInterval(20ms);
        connect(&watch, &QTimer::timeout, this, [&] {
            AppRoot *root = startup->root();
            if (!root || !root->firstScreen() || !startup->window()->isVisible())
                return;
            watch.stop();
            title = startup->window()->windowTitle();
            minimum = startup->window()->minimumSize();
            bridgeRegistered = AppNavigator::current() == startup->navigatorBridge()
                               && AppNavigator::current()->hasPageStack();
            keyIsTheRootsNavigator = navigatorKey && navigatorKey == root->app()->navigator();
            // The 401 handling makes a real login screen the only page.
            navigatorKey->push(new QWidget);
            AppNavigator::current()->showLoginAsOnlyPage();
            loginAfterSessionEnd = navigatorKey->depth() == 1 && qobject_cast<LoginView *>(navigatorKey->top());
            // a page still open when the window closes
            awaitPage(navigatorKey, pageFinished);
            startup->window()->close();
        });
        watch.start();
        QTimer::singleShot(60s, qApp, [] { QCoreApplication::exit(99); });

        const int exitCode = startup->exec();
        // the coroutine awaiting that page has finished by the time the program's loop is left
        // (its frame would be lost otherwise: nothing runs the application's queue after exec)
        QVERIFY(*pageFinished);
        startup.reset();
        QCOMPARE(exitCode, 0);
        QCOMPARE(title, QStringLiteral("Vortelan"));
        QCOMPARE(minimum, QSize(960, 640));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Cairo")));
        QVERIFY(bridgeRegistered);
        QVERIFY(keyIsTheRootsNavigator);
        QVERIFY(loginAfterSessionEnd);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
