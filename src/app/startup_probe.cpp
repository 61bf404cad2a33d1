#include "app/startup_probe.h"

#include "app/app_root.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>

bool StartupProbe::enabled()
{
    static const bool on = qEnvironmentVariableIsSet("VORTELAN_STARTUP_PROBE");
    return on;
}

StartupProbe *StartupProbe::instance()
{
    if (!enabled())
        return nullptr;
    static StartupProbe *probe = new StartupProbe;
    return probe;
}

StartupProbe::StartupProbe()
{
    m_clock.start();
    // A starter that gives its own clock (the monotonic clock in nanoseconds, as it started the
    // process) learns what came before main: the exec, the loading and linking of the libraries,
    // their static initialisation.
    bool given = false;
    const qint64 started = qEnvironmentVariable("VORTELAN_STARTUP_PROBE").toLongLong(&given);
    if (given && started > 1) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const qint64 elapsed = qint64(now.tv_sec) * 1000000000 + now.tv_nsec - started;
        std::printf("vortelan-probe before-main %.1f\n", elapsed / 1e6);
        std::fflush(stdout);
    }
}

void StartupProbe::mark(const char *what)
{
    if (StartupProbe *probe = instance()) {
        std::printf("vortelan-probe %s %.1f\n", what, probe->m_clock.nsecsElapsed() / 1e6);
        std::fflush(stdout);
    }
}

void StartupProbe::watch(QWidget *window, AppRoot *root)
{
    m_window = window;
    m_root = root;
    QCoreApplication::instance()->installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && !m_exposed && m_window && watched == m_window->windowHandle()) {
        m_exposed = true;
        mark("exposed");
    }
    if (event->type() != QEvent::Paint || !watched->isWidgetType() || !m_window)
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != m_window)
        return QObject::eventFilter(watched, event);
    // the window's first painting (the spinner, when the keyring is slower than the window)
    if (!m_windowPainted) {
        m_windowPainted = true;
        mark("paint-window");
    }
    QWidget *screen = m_root ? m_root->firstScreen() : nullptr;
    if (!m_screenPainted && screen && (widget == screen || screen->isAncestorOf(widget))) {
        m_screenPainted = true;
        // the frame is on screen once the paint under way has been flushed: at the next turn
        const QByteArray what = "frame-" + screen->objectName().section(QLatin1Char('_'), 0, 0).toLatin1();
        QTimer::singleShot(0, this, [what] {
            mark(what.constData());
            QCoreApplication::instance()->removeEventFilter(instance());
        });
    }
    return QObject::eventFilter(watched, event);
}
