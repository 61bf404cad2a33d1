#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AppRoot;
class NavigatorBridge;
class QApplication;
class QMainWindow;

// The process start-up: fixed steps, each awaited before the next, then the event loop. A failed
// step stops the start-up before the root view is shown: its reason is shown in a message box and
// the program ends with exit code 1.
class Startup
{
public:
    struct Step
    {
        QString name;
        std::function<QCoro::Task<void>()> run;
    };

    explicit Startup(QApplication &app);
    ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // The steps in their order; a test may replace one.
    std::vector<Step> &steps() { return m_steps; }

    // Runs the steps from the event loop, then the loop until the main window closes. Yields the
    // exit code.
    int exec();

    // Null until the steps made them.
    QMainWindow *window() const;
    NavigatorBridge *navigatorBridge() const { return m_bridge.get(); }
    AppRoot *root() const;

private:
    QCoro::Task<void> runSteps();
    void fail(const QString &stepName, const QString &reason);
    void closeWindow();

    QApplication &m_app;
    std::vector<Step> m_steps;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<NavigatorBridge> m_bridge;
    int m_exitCode = 0;
};

// Before anything is allocated: allocations up to 16 MB come from the heap, and freed heap memory
// stays mapped up to 16 MB. The window's backing store (4 MB at 1280 x 800, 8 MB on a full-HD
// screen) is made anew at each resize; from fresh pages, the first paint at a new size faults in
// megabytes of them in one frame. Idle memory grows by about 2 MB. Two heaps serve all threads.
void tuneAllocator();

// Gives the memory that the start-up freed back to the system. The threshold above keeps it
// otherwise: what the workers freed (a picture decoded at full size before it was scaled, the
// replies read, the fonts' set-up) stays in their heaps, over a megabyte once signed in. Called
// once, a second after the first screen; later, `FreedMemory` gives back what closed screens freed.
void releaseStartupMemory();

// main: the application object, the start-up and the event loop; the process exit code.
int runVortelan(int argc, char **argv);
