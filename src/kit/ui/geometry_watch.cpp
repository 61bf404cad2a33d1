/*
 * Turns a burst of geometry events on a widget into one later callback. An event filter, owned by
 * the widget as its child, notes the events and starts a zero timer unless one is already waiting.
 */
#include "kit/ui/geometry_watch.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {
class GeometryWatcher : public QObject
{
public:
    GeometryWatcher(QWidget *widget, std::function<void()> changed)
        : QObject(widget), m_widget(widget), m_changed(std::move(changed))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
                schedule();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the call, so a move or resize that the callback itself causes starts
            // a new timer instead of being lost.
            m_pending = false;
            m_changed();
        });
    }

    QWidget *m_widget;
    std::function<void()> m_changed;
    bool m_pending = false;
};
} // namespace

void watchGeometry(QWidget *widget, std::function<void()> changed)
{
    new GeometryWatcher(widget, std::move(changed));
}
