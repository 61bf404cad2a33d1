/*
 * Adds a pull gesture and an F5 refresh to a scroll area. One filter on the application hands
 * pointer events to the innermost list under the press, which goes from idle to tracking at the
 * press, to pulling once the drag clearly runs down, and at the release to idle or, after a long
 * enough pull, to refreshing. Until a pull begins the widgets below still get the events; from
 * then on its moves and release are swallowed. A refresh emits its signal, runs the handler if
 * there is one and ends in finishRefresh, with a generation number telling one refresh from the
 * next.
 */
#include "kit/ui/pull_to_refresh.h"

#include "kit/ui/progress_spinner.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {
constexpr double kSlop = 8.0;         // movement before a press counts as a drag
constexpr double kDragFactor = 0.5;   // the indicator follows half the drag
constexpr int kIndicatorSize = 40;
constexpr int kRestY = 16;            // where the indicator stands while refreshing
} // namespace

// The round indicator: an arc that fills with the pull, then a spinner while refreshing.
class PullIndicator : public QWidget
{
public:
    explicit PullIndicator(QWidget *parent) : QWidget(parent), m_spinner(new ProgressSpinner(Qt::black, 2.5, this))
    {
        setObjectName(QStringLiteral("pullToRefreshIndicator"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kIndicatorSize + 8, kIndicatorSize + 8);
        m_spinner->setGeometry(14, 14, 20, 20);
        m_spinner->hide();
    }

    void setColor(const QColor &color)
    {
        m_color = color;
        m_spinner->setColor(color);
        update();
    }
    void setProgress(double progress)
    {
        m_progress = std::clamp(progress, 0.0, 1.0);
        update();
    }
    void setSpinning(bool spinning) { m_spinner->setVisible(spinning); update(); }
    bool isSpinning() const { return m_spinner->isVisible(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(4, 3, kIndicatorSize, kIndicatorSize);
        p.setPen(Qt::NoPen);
        // Three stacked discs make a soft shadow: the widest, 2.1 pixels out, is the faintest
        // (alpha 10), the narrowest has alpha 30.
        for (int i = 3; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 10 * (4 - i)));
            p.drawEllipse(disc.translated(0, 1).adjusted(-i * 0.7, -i * 0.7, i * 0.7, i * 0.7));
        }
        p.setBrush(Qt::white);
        p.drawEllipse(disc);
        if (isSpinning())
            return;
        QColor c = m_color;
        c.setAlphaF(0.35 + 0.65 * m_progress);
        p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc = disc.adjusted(11, 11, -11, -11);
        // Starts at twelve o'clock and runs clockwise (negative span), in sixteenths of a degree:
        // half a pull draws 150 degrees, a full one 300.
        p.drawArc(arc, 90 * 16, int(-300 * m_progress * 16));
    }

private:
    ProgressSpinner *m_spinner;
    QColor m_color = Qt::black;
    double m_progress = 0.0;
};

// One application-wide event filter serves every pull-to-refresh: pointer events reach the
// deepest child under the pointer (a row, a card's button), so only the application sees them all.
class PullToRefreshHub : public QObject
{
public:
    static PullToRefreshHub &instance()
    {
        if (!s_hub) {
            s_hub = new PullToRefreshHub;
            qApp->installEventFilter(s_hub);
        }
        return *s_hub;
    }
    // Null once the application (which owns the hub) is gone.
    static PullToRefreshHub *existing() { return s_hub; }

    void add(PullToRefresh *p) { m_all.append(p); }
    void remove(PullToRefresh *p)
    {
        // The active pointer is dropped below as well, so a list destroyed in mid-drag gets no
        // more moves.
        m_all.removeAll(p);
        if (m_active == p)
            m_active = nullptr;
    }

    // True while cancelTargetPress sends its release: the filter must let it through, or mouse()
    // would take it for the user's and end the pull just begun.
    bool m_sendingCancel = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (!m_sendingCancel && watched->isWidgetType())
                return mouse(static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
            return false;
        case QEvent::KeyPress:
            if (watched->isWidgetType())
                return key(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
            return false;
        default:
            return false;
        }
    }

private:
    PullToRefreshHub() : QObject(qApp) {}

    PullToRefresh *owner(const QWidget *w) const
    {
        // the innermost wins when lists are nested
        PullToRefresh *best = nullptr;
        for (PullToRefresh *p : m_all)
            if (p->ownsPointerTarget(w) && (!best || best->isAncestorOf(p)))
                best = p;
        return best;
    }

    bool mouse(QWidget *w, QMouseEvent *e)
    {
        if (e->type() == QEvent::MouseButtonPress) {
            if (e->button() != Qt::LeftButton)
                return false;
            if (PullToRefresh *p = owner(w)) {
                // A press that a child ignores is sent on to its parent and passes here again; the
                // first target, the deepest, is kept while it lives.
                if (m_active != p || p->m_state != PullToRefresh::State::tracking
                    || p->m_pressTarget.isNull()) {
                    m_active = p;
                    p->beginPress(w, e->globalPosition());
                }
            }
            return false;
        }
        if (!m_active)
            return false;
        if (e->type() == QEvent::MouseMove) {
            if (!(e->buttons() & Qt::LeftButton))
                return false;
            return m_active->movePress(e->globalPosition());
        }
        if (e->button() != Qt::LeftButton)
            return false;
        PullToRefresh *p = m_active;
        m_active = nullptr;
        return p->endPress();
    }

    bool key(QWidget *w, QKeyEvent *e)
    {
        if (e->key() != Qt::Key_F5 || e->modifiers() != Qt::NoModifier || e->isAutoRepeat())
            return false;
        QList<PullToRefresh *> targets;
        for (PullToRefresh *p : m_all)
            if (p->isVisible() && p->isEnabled() && (p == w || p->isAncestorOf(w)))
                targets = {p};
        if (targets.isEmpty()) {
            for (PullToRefresh *p : m_all)
                if (p->isVisible() && p->isEnabled() && p->window() == w->window())
                    targets.append(p);
        }
        if (targets.isEmpty())
            return false;
        for (PullToRefresh *p : targets)
            p->refresh();
        return true;
    }

    static inline QPointer<PullToRefreshHub> s_hub;
    QList<PullToRefresh *> m_all;
    PullToRefresh *m_active = nullptr;
};

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, QWidget *parent)
    : QWidget(parent), m_area(area), m_color(0xF5, 0x9E, 0x0B)
{
    setObjectName(QStringLiteral("pullToRefresh"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    // Left out of the layout, so it floats over the area and placeIndicator sets its position.
    m_indicator = new PullIndicator(this);
    m_indicator->setColor(m_color);
    m_indicator->hide();
    PullToRefreshHub::instance().add(this);
}

PullToRefresh::~PullToRefresh()
{
    // Uses existing(), not instance(): a list destroyed after the hub must not make a new one.
    if (auto *hub = PullToRefreshHub::existing())
        hub->remove(this);
}

void PullToRefresh::setTriggerOffset(int pixels)
{
    // At least 1, as setOffset divides by it.
    m_triggerOffset = std::max(1, pixels);
}

void PullToRefresh::setIndicatorColor(const QColor &color)
{
    m_color = color;
    m_indicator->setColor(color);
}

void PullToRefresh::setOnRefresh(std::function<QCoro::Task<>()> handler)
{
    m_handler = std::move(handler);
}

bool PullToRefresh::ownsPointerTarget(const QWidget *widget) const
{
    if (!widget || !isVisible() || !isEnabled())
        return false;
    QWidget *viewport = m_area->viewport();
    // Scroll bars are children of the area, not of its viewport, so dragging one is no pull.
    return widget == viewport || viewport->isAncestorOf(widget);
}

bool PullToRefresh::atTop() const
{
    const QScrollBar *bar = m_area->verticalScrollBar();
    // An area too short to scroll has its value at the minimum and counts as at the top.
    return !bar || bar->value() <= bar->minimum();
}

void PullToRefresh::beginPress(QWidget *target, const QPointF &globalPos)
{
    // A running refresh keeps its state; away from the top the whole gesture is left to the
    // widgets.
    if (m_state == State::refreshing || !atTop()) {
        if (m_state != State::refreshing)
            m_state = State::idle;
        return;
    }
    m_state = State::tracking;
    m_pressPos = globalPos;
    m_pressTarget = target;
}

bool PullToRefresh::movePress(const QPointF &globalPos)
{
    const QPointF delta = globalPos - m_pressPos;
    if (m_state == State::tracking) {
        if (std::abs(delta.x()) < kSlop && std::abs(delta.y()) < kSlop)
            return false;
        // only a drag that starts downwards, at the top, is a pull
        if (delta.y() <= std::abs(delta.x()) || !atTop()) {
            // Idle lasts until the next press, so a drag that began sideways cannot turn into a
            // pull. A first move of (5, 9) pulls, (9, 9) does not.
            m_state = State::idle;
            return false;
        }
        m_state = State::pulling;
        cancelTargetPress();
    }
    if (m_state != State::pulling)
        return false;
    // The slop is taken off so that the indicator does not jump at the start. With the default
    // trigger of 56, a drag of 120 pixels gives (120 - 8) * 0.5 = 56, and 176 or more stays at 84.
    // Dragging back up brings the offset to 0 but remains a pull.
    setOffset(std::clamp((delta.y() - kSlop) * kDragFactor, 0.0, m_triggerOffset * 1.5));
    return true;
}

bool PullToRefresh::endPress()
{
    if (m_state == State::tracking)
        m_state = State::idle;
    if (m_state != State::pulling)
        return false;
    // Read before setOffset(0) wipes the offset.
    const bool trigger = m_offset >= m_triggerOffset;
    m_state = State::idle;
    setOffset(0);
    if (trigger)
        refresh();
    return true;
}

// The widget under the press saw the press but will not see the moves or the release; let it
// know the press is over with a release far outside it, which clicks nothing.
void PullToRefresh::cancelTargetPress()
{
    QWidget *target = m_pressTarget;
    // Forgotten before the send, so a second call finds nothing to cancel.
    m_pressTarget = nullptr;
    if (!target)
        return;
    const QPointF outside(-100000, -100000);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, outside, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    auto &hub = PullToRefreshHub::instance();
    hub.m_sendingCancel = true;
    QCoreApplication::sendEvent(target, &release);
    hub.m_sendingCancel = false;
}

void PullToRefresh::setOffset(double offset)
{
    m_offset = offset;
    if (m_state == State::refreshing)
        return;
    m_indicator->setSpinning(false);
    m_indicator->setProgress(offset / m_triggerOffset);
    m_indicator->setVisible(offset > 0);
    placeIndicator();
}

void PullToRefresh::placeIndicator()
{
    const int x = (width() - m_indicator->width()) / 2;
    // While pulling, the 48 pixel indicator slides in from above: offset 0 gives y = -32, offset
    // 56 gives 24. While refreshing it rests at 16.
    const double y = m_state == State::refreshing ? kRestY : m_offset - m_indicator->height() + kRestY;
    m_indicator->move(x, int(y));
    m_indicator->raise();
}

void PullToRefresh::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeIndicator();
}

void PullToRefresh::refresh()
{
    if (m_state == State::refreshing)
        return;
    if (m_state == State::pulling)
        cancelTargetPress();
    // Set before the signal, so a slot that calls refresh() again returns at once.
    m_state = State::refreshing;
    m_offset = 0;
    const quint64 generation = ++m_generation;
    m_indicator->setSpinning(true);
    m_indicator->show();
    placeIndicator();
    Q_EMIT refreshRequested();
    // A slot of refreshRequested may have finished this refresh, or finished it and started
    // another that saw to the handler itself; in both cases the handler is not run here.
    if (m_handler && generation == m_generation && m_state == State::refreshing)
        runHandler();
}

QCoro::Task<> PullToRefresh::runHandler()
{
    // The list may be deleted while the handler is awaited; self is then null and no member is
    // touched.
    QPointer<PullToRefresh> self = this;
    const quint64 generation = m_generation;
    // The handler (a coroutine lambda) keeps its captures in its closure: this frame holds its
    // own copy, so closing the list or replacing the handler mid-refresh frees nothing it uses.
    const std::function<QCoro::Task<>()> handler = m_handler;
    try {
        co_await handler();
    } catch (...) {
        // the handler reports its own failures; the spinner must not stay for ever
    }
    // If refresh 1 was ended by finishRefresh and refresh 2 is running when handler 1 completes,
    // the numbers 1 and 2 differ and the spinner of refresh 2 stays.
    if (self && self->m_generation == generation)
        self->finishRefresh();
}

void PullToRefresh::finishRefresh()
{
    // This may be called by hand and again as the handler completes; the second call does nothing,
    // so refreshFinished is emitted once for a refresh.
    if (m_state != State::refreshing)
        return;
    m_state = State::idle;
    m_indicator->setSpinning(false);
    m_indicator->hide();
    m_offset = 0;
    Q_EMIT refreshFinished();
}
