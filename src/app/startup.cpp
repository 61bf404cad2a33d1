#include "app/startup.h"

#include "app/app_root.h"
#include "app/keyring_prefetch.h"
#include "app/navigator_bridge.h"
#include "app/startup_probe.h"
#include "core/di/service_locator.h"
#include "core/local_db/database_helper.h"
#include "core/utils/cache_helper.h"
#include "core/widgets/app_theme.h"
#include "features/auth/presentation/views/login_view.h"
#include "kit/bloc/bloc_observer.h"
#include "kit/ui/screen_scale.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

// Watches every state holder; adds nothing to their behaviour.
class DebugBlocObserver : public BlocObserver
{
};

class MainWindow : public QMainWindow
{
public:
    MainWindow()
    {
        setMinimumSize(960, 640);
        setWindowTitle(QStringLiteral("Vortelan"));
        // A comfortable first size that never exceeds the screen.
        QSize size(1280, 800);
        if (const QScreen *s = screen())
            size = size.boundedTo(s->availableSize());
        resize(size.expandedTo(minimumSize()));
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QMainWindow::closeEvent(event);
        QCoreApplication::quit();
    }
};

QCoro::Task<void> startUp(QApplication &app, std::unique_ptr<MainWindow> &window,
                          std::unique_ptr<NavigatorBridge> &bridge)
{
    // The steps that need no fonts run while a worker loads them (started with the application).
    static DebugBlocObserver observer;
    BlocObserver::setObserver(&observer);
    DatabaseHelper::prepareEngine();
    StartupProbe::mark("sqlite");
    co_await CacheHelper::init();
    co_await initServiceLocator();
    StartupProbe::mark("stores");
    QString themeError;
    if (!AppTheme::install(app, &themeError))
        throw std::runtime_error(themeError.toStdString());
    StartupProbe::mark("theme");
    window = std::make_unique<MainWindow>();
    // The first screen is built at the scale of the window it opens in, not built at the
    // neutral scale and then built again once the window is laid out.
    ScreenScale::instance().setWindowSize(QSizeF(window->size()));

    bridge = std::make_unique<NavigatorBridge>([]() -> QWidget * { return new LoginView; });
    AppNavigator::setCurrent(bridge.get());

    auto *root = new AppRoot;
    window->setCentralWidget(root);
    if (StartupProbe *probe = StartupProbe::instance()) {
        probe->watch(window.get(), root);
        QObject::connect(root, &AppRoot::firstScreenReady, probe, [] { StartupProbe::mark("first-screen"); });
    }
    window->show();
    StartupProbe::mark("shown");
}

} // namespace

int runVortelan(int argc, char **argv)
{
    StartupProbe::mark("main");
    QApplication app(argc, argv);
    StartupProbe::mark("application");
    // The keyring's answer takes round trips to another process: asked now, on a thread of its
    // own, it arrives while the fonts and the window are prepared instead of after them. The fonts
    // load on a worker meanwhile (the font database is thread-safe); the theme waits for them.
    AppRoot::prefetchStoredToken();
    QThreadPool::globalInstance()->start([] { AppTheme::loadFonts(); });
    QApplication::setApplicationName(QStringLiteral("vortelan"));
    QApplication::setApplicationVersion(QStringLiteral(VORTELAN_VERSION));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Dialogs awaited by coroutines may be the last window for a moment; the main window's
    // close ends the program instead.
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<NavigatorBridge> bridge;
    int exitCode = 0;
    QTimer::singleShot(0, &app, [&]() {
        startUp(app, window, bridge).then(
            []() {},
            [&](const std::exception &e) {
                QMessageBox::critical(nullptr, QStringLiteral("Vortelan"),
                                      QStringLiteral("تعذر تشغيل البرنامج:\n%1").arg(QString::fromUtf8(e.what())));
                exitCode = 1;
                QCoreApplication::exit(1);
            });
    });
    const int loopCode = app.exec();
    KeyringPrefetch::finish();
    AppNavigator::setCurrent(nullptr);
    window.reset();
    return exitCode ? exitCode : loopCode;
}
