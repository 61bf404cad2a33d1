// The yardstick of bench/startup: an empty Qt Widgets window of the application's first size,
// which prints the same line as the application's start-up probe once its first frame is drawn.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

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
    QApplication app(argc, argv);
    FirstFrame window(clock);
    window.setWindowTitle(QStringLiteral("Vortelan"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
