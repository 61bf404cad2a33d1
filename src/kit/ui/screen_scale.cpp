#include "kit/ui/screen_scale.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>
#include <cmath>

ScreenScale &ScreenScale::instance()
{
    static ScreenScale scale;
    return scale;
}

QSizeF ScreenScale::designSizeFor(const QSizeF &window)
{
    const double w = window.width();
    const double h = window.height();
    if (w >= 1024)
        return {0.95 * w, 0.95 * h};
    return {(w - 375) * 0.5 + 375, (h - 812) * 0.5 + 812};
}

void ScreenScale::setWindowSize(const QSizeF &window)
{
    if (window.width() <= 0 || window.height() <= 0)
        return;
    const QSizeF design = designSizeFor(window);
    // A window narrower than 375 would give a design width at or below zero; keep the last factors.
    if (design.width() <= 0 || design.height() <= 0)
        return;
    const double widthFactor = window.width() / design.width();
    const double heightFactor = std::max(window.height(), 700.0) / design.height();
    m_window = window;
    m_design = design;
    if (widthFactor == m_widthFactor && heightFactor == m_heightFactor)
        return;
    m_widthFactor = widthFactor;
    m_heightFactor = heightFactor;
    Q_EMIT changed();
}

void ScreenScale::resizeTo(const QSizeF &window)
{
    if (m_coalescing) {
        m_pendingWindow = window;
        return;
    }
    setWindowSize(window);
    m_coalescing = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_coalescing = false;
            if (const std::optional<QSizeF> pending = std::exchange(m_pendingWindow, std::nullopt))
                setWindowSize(*pending);
        },
        Qt::QueuedConnection);
}

void ScreenScale::followWindow(QWidget *window)
{
    if (!window)
        return;
    window->installEventFilter(this);
    setWindowSize(window->size());
}

bool ScreenScale::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        resizeTo(static_cast<QResizeEvent *>(event)->size());
    return QObject::eventFilter(watched, event);
}

namespace {

// A widget hidden in a shown window gets its sizes applied when it is shown again, once, not at
// every change while nobody sees it (pages under the top one, the layout that is not in use).
class DeferredApply : public QObject
{
public:
    DeferredApply(QWidget *widget, std::function<void()> apply) : QObject(widget), m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
    }
    void changed(QWidget *widget)
    {
        // hidden inside a window that is shown: later; anything else (a widget not shown yet, on
        // its own) now, so it is right whenever it comes to be shown or measured
        if (!widget->isVisible() && widget->window()->isVisible())
            m_dirty = true;
        else
            m_apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_dirty) {
            m_dirty = false;
            m_apply();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_apply;
    bool m_dirty = false;
};

} // namespace

void ScreenScale::bind(QObject *context, std::function<void()> apply)
{
    if (!context || !apply)
        return;
    apply();
    if (auto *widget = qobject_cast<QWidget *>(context)) {
        auto *deferred = new DeferredApply(widget, std::move(apply));
        connect(this, &ScreenScale::changed, deferred, [widget, deferred] { deferred->changed(widget); });
        return;
    }
    connect(this, &ScreenScale::changed, context, [apply = std::move(apply)] { apply(); });
}

int ScreenScale::roundLength(double px)
{
    if (px <= 0)
        return 0;
    return std::max(1, int(std::lround(px)));
}
