#include "app/startup.h"

#include "app/app_root.h"
#include "app/navigator_bridge.h"
#include "app/startup_probe.h"
#include "core/di/service_locator.h"
#include "core/network/local_backend.h"
#include "core/local_db/database_helper.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "core/widgets/app_theme.h"
#include "kit/bloc/bloc_observer.h"
#include "kit/ui/screen_scale.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <stdexcept>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// How long after the first screen the start-up's freed memory is given back.
constexpr int kSettleMs = 1000;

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

} // namespace

Startup::Startup(QApplication &app) : m_app(app)
{
    // The fonts load on a worker started with the application (the font database is
    // thread-safe): the steps that need no fonts come first, and the theme waits for them.
    m_steps = {
        {QStringLiteral("state holder observer"), []() -> QCoro::Task<void> {
             static DebugBlocObserver observer;
             BlocObserver::setObserver(&observer);
             co_return;
         }},
        {QStringLiteral("SQLite"), []() -> QCoro::Task<void> {
             DatabaseHelper::prepareEngine();
             StartupProbe::mark("sqlite");
             co_return;
         }},
        {QStringLiteral("preferences"), []() -> QCoro::Task<void> { co_await CacheHelper::init(); }},
        {QStringLiteral("service registry"), []() -> QCoro::Task<void> {
             co_await initServiceLocator();
             StartupProbe::mark("stores");
         }},
        {QStringLiteral("user interface"), [this]() -> QCoro::Task<void> {
             QString themeError;
             // the fonts' worker is waited for here; the mark tells the wait from the theme's own time
             AppTheme::loadFonts();
             StartupProbe::mark("fonts");
             if (!AppTheme::install(m_app, &themeError))
                 throw std::runtime_error(themeError.toStdString());
             StartupProbe::mark("theme");
             co_return;
         }},
        {QStringLiteral("window"), [this]() -> QCoro::Task<void> {
             m_window = std::make_unique<MainWindow>();  // minimum size and title
             // The first screen is built at the scale of the window it opens in, not built at the
             // neutral scale and then built again once the window is laid out.
             ScreenScale::instance().setWindowSize(QSizeF(m_window->size()));
             co_return;
         }},
        {QStringLiteral("root view"), [this]() -> QCoro::Task<void> {
             // The page-stack actions of the API client's 401 and 403 handling.
             m_bridge = std::make_unique<NavigatorBridge>();
             AppNavigator::setCurrent(m_bridge.get());
             auto *root = new AppRoot;
             m_window->setCentralWidget(root);
             // a while after the first screen, once its data and the fonts' warm-up are in
             QObject::connect(
                 root, &AppRoot::firstScreenReady, root,
                 [root] { QTimer::singleShot(kSettleMs, root, [] { releaseStartupMemory(); }); },
                 Qt::SingleShotConnection);
             if (StartupProbe *probe = StartupProbe::instance()) {
                 probe->watch(m_window.get(), root);
                 QObject::connect(root, &AppRoot::firstScreenReady, probe,
                                  [] { StartupProbe::mark("first-screen"); });
             }
             // The keyring's answer to the token read started with the application object is
             // usually in by now, waiting in the queue: let it in before the window is shown, so
             // that the first frame is the first screen rather than the spinner drawn first and
             // the screen after it. Without an answer yet the spinner stands as ever.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
             m_window->show();
             StartupProbe::mark("shown");
             co_return;
         }},
    };
}

Startup::~Startup()
{
    closeWindow();
}

void Startup::closeWindow()
{
    if (AppNavigator::current() == m_bridge.get())
        AppNavigator::setCurrent(nullptr);
    m_window.reset();
}

QMainWindow *Startup::window() const
{
    return m_window.get();
}

AppRoot *Startup::root() const
{
    return m_window ? qobject_cast<AppRoot *>(m_window->centralWidget()) : nullptr;
}

int Startup::exec()
{
    // Dialogs awaited by coroutines may be the last window for a moment; the main window's
    // close ends the program instead.
    QApplication::setQuitOnLastWindowClosed(false);
    m_exitCode = 0;
    QTimer::singleShot(0, &m_app, [this] { runSteps(); });
    const int loopCode = m_app.exec();
    // The window goes while the application lives: the pages still on its stack complete, and the
    // coroutines that await them are resumed from the application's queue, which no loop runs
    // any more, so it is delivered here (else their frames would be lost at exit).
    closeWindow();
    QCoreApplication::sendPostedEvents();
    return m_exitCode ? m_exitCode : loopCode;
}

QCoro::Task<void> Startup::runSteps()
{
    // This frame's own copy of the steps: each callable stays alive while it is awaited.
    const std::vector<Step> steps = m_steps;
    for (const Step &step : steps) {
        std::exception_ptr failure;
        try {
            co_await step.run();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            continue;
        QString reason;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            reason = QString::fromUtf8(e.what());
        } catch (...) {
            reason = QStringLiteral("unknown failure");
        }
        fail(step.name, reason);
        co_return;
    }
}

void Startup::fail(const QString &stepName, const QString &reason)
{
    qWarning("start-up: the step \"%s\" failed: %s", qPrintable(stepName), qPrintable(reason));
    if (m_window)
        m_window->hide();
    m_exitCode = 1;
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Vortelan"),
                                QStringLiteral("تعذر تشغيل البرنامج:\n%1").arg(reason), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("startup_failure"));
    box->setTextFormat(Qt::PlainText);  // the reason may quote a path or a reply
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, &m_app, [] { QCoreApplication::exit(1); });
    box->open();
}

void releaseStartupMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
    StartupProbe::mark("memory-released");
#endif
}

void tuneAllocator()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    // Every thread that allocates (the network's, the cache's, the keyring's, each worker) would
    // get a heap of its own, up to eight a processor, each keeping what was freed in it between
    // two releases of freed memory (FreedMemory): two heaps in all keep much less.
    mallopt(M_ARENA_MAX, 2);
#endif
}

int runVortelan(int argc, char **argv)
{
    tuneAllocator();
    StartupProbe::mark("main");
    // the application object needs neither fonts nor the keyring, and takes longer to make
    // than either of these: the token is read beside it (on the keyring thread, without loading
    // the Secret Service client library)
    AppTheme::readFontConfigurationEarly();
    KeychainSecureStore::startEarly(SecureStorageHelper::tokenKey);
    QApplication app(argc, argv);
    StartupProbe::mark("application");
    ApiEndpoints::useLocalBackendFromEnvironment();
    // The keyring's answer takes round trips to another process: asked now (on the keyring
    // thread), it arrives while the fonts and the window are prepared instead of after them. The
    // fonts load on a worker meanwhile (the font database is thread-safe); the theme waits for them.
    AppRoot::prefetchStoredToken();
    QThreadPool::globalInstance()->start([] { AppTheme::loadFonts(); });
    QApplication::setApplicationName(QStringLiteral("vortelan"));
    QApplication::setApplicationVersion(QStringLiteral(VORTELAN_VERSION));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    Startup startup(app);
    return startup.exec();
}
