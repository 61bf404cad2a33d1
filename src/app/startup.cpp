#include "app/startup.h"

#include "app/app_root.h"
#include "app/navigator_bridge.h"
#include "core/di/service_locator.h"
#include "core/local_db/database_helper.h"
#include "core/utils/cache_helper.h"
#include "core/widgets/app_theme.h"
#include "features/auth/presentation/views/login_view.h"
#include "kit/bloc/bloc_observer.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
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
    QString themeError;
    if (!AppTheme::install(app, &themeError))
        throw std::runtime_error(themeError.toStdString());
    static DebugBlocObserver observer;
    BlocObserver::setObserver(&observer);
    DatabaseHelper::prepareEngine();
    window = std::make_unique<MainWindow>();
    co_await CacheHelper::init();
    co_await initServiceLocator();

    bridge = std::make_unique<NavigatorBridge>([]() -> QWidget * { return new LoginView; });
    AppNavigator::setCurrent(bridge.get());

    window->setCentralWidget(new AppRoot);
    window->show();
}

} // namespace

int runVortelan(int argc, char **argv)
{
    QApplication app(argc, argv);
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
    AppNavigator::setCurrent(nullptr);
    window.reset();
    return exitCode ? exitCode : loopCode;
}
