#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class AppRoot;
class QWidget;

// Start-up timing, for bench/startup: when the environment variable VORTELAN_STARTUP_PROBE is
// set, each start-up step, the window's first painting and the first frame with the first screen
// in it ("frame-login", "frame-dash") print one line "vortelan-probe <what> <ms since main>" on
// standard output. Otherwise it does nothing and costs nothing. Set to the monotonic clock's time
// in nanoseconds at which the process was started, it also prints "before-main" (ms from that time
// to main).
class StartupProbe : public QObject
{
    Q_OBJECT
public:
    static bool enabled();
    static StartupProbe *instance();  // nullptr unless enabled

    // Writes a line for a step that just ended.
    static void mark(const char *what);
    // Watches `window` for its first frames; `root` tells which first screen is up.
    void watch(QWidget *window, AppRoot *root);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StartupProbe();

    QElapsedTimer m_clock;
    QPointer<QWidget> m_window;
    QPointer<AppRoot> m_root;
    bool m_exposed = false;
    bool m_windowPainted = false;
    bool m_screenPainted = false;
};
