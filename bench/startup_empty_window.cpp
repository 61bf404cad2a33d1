// The yardstick of bench/startup: an empty Qt Widgets window of the application's first size,
// which prints the same line as the application's start-up probe once its first frame is drawn
// (and, given the starter's clock, the time before its main).

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class FirstFrame : public QWidget
{
public:
    explicit FirstFrame(const QElapsedTimer &clock) : m_clock(clock) {}

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            const QElapsedTimer clock = m_clock;
            QTimer::singleShot(0, [clock] {
                std::printf("vortelan-probe frame-window %.1f\n", clock.nsecsElapsed() / 1e6);
                std::fflush(stdout);
            });
        }
        return handled;
    }

private:
    QElapsedTimer m_clock;
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    // as the application's probe does: the time before main, when the starter gives its clock
    bool given = false;
    const qint64 started = qEnvironmentVariable("VORTELAN_STARTUP_PROBE").toLongLong(&given);
    if (given && started > 1) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("vortelan-probe before-main %.1f\n",
                    (qint64(now.tv_sec) * 1000000000 + now.tv_nsec - started) / 1e6);
        std::fflush(stdout);
    }
    QApplication app(argc, argv);
    FirstFrame window(clock);
    window.setWindowTitle(QStringLiteral("Vortelan"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
