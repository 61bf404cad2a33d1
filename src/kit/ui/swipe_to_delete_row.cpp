/*
 * Tracks a press on the row or its content through a state machine and slides the content with it.
 * Mouse events arrive through the event filter or the row's own handlers, and both feed
 * beginPress, movePress and endPress. A release either animates back to idle or goes through
 * requestDismiss to confirmAndSettle, which awaits the answer. m_extent holds the slide as an
 * unsigned distance, which direction() turns into a position, and m_generation lets reset()
 * invalidate work still in flight.
 */
#include "kit/ui/swipe_to_delete_row.h"
#include "kit/ui/accessible_press.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr double kSlop = 8.0;  // movement before a press counts as a drag
} // namespace

SwipeToDeleteRow::SwipeToDeleteRow(QWidget *content, QWidget *parent)
    : QWidget(parent), m_content(content), m_animation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessiblePress(this, [this] {
        // Nothing is emitted while the row slides, awaits an answer or is dismissed.
        if (m_state == State::idle)
            Q_EMIT clicked();
    });
    m_content->setParent(this);
    m_content->setAutoFillBackground(true);
    watch(m_content);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
}

SwipeToDeleteRow::~SwipeToDeleteRow() = default;

void SwipeToDeleteRow::setBackground(const QColor &color, const QIcon &icon, int iconSize)
{
    m_background = color;
    m_icon = icon;
    m_iconSize = iconSize;
    update();
}

void SwipeToDeleteRow::setConfirmDismiss(std::function<QCoro::Task<bool>()> confirm)
{
    m_confirm = std::move(confirm);
}

void SwipeToDeleteRow::setOnDismissed(std::function<void()> dismissed)
{
    m_onDismissed = std::move(dismissed);
}

void SwipeToDeleteRow::setDismissThreshold(double fraction)
{
    // The lower bound matters: at 0 the test in endPress would hold for every drag, however short.
    m_threshold = std::clamp(fraction, 0.05, 1.0);
}

// Presses on the content's children are seen here first, so a drag that starts on a child is
// still a swipe; children added later are watched as they arrive.
void SwipeToDeleteRow::watch(QWidget *widget)
{
    widget->installEventFilter(this);
    // findChildren is recursive, so nested widgets are covered too. Installing the same filter
    // twice on a widget does not make it run twice.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

double SwipeToDeleteRow::direction() const
{
    // from the end towards the start: rightwards in a right-to-left layout
    return layoutDirection() == Qt::RightToLeft ? 1.0 : -1.0;
}

void SwipeToDeleteRow::setExtent(double extent)
{
    m_extent = std::clamp(extent, 0.0, double(width()));
    // In a left-to-right row, an extent of 120 puts the content at x = -120; right-to-left it is
    // at 120.
    m_content->setGeometry(int(std::lround(direction() * m_extent)), 0, width(), height());
    update();
}

void SwipeToDeleteRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A row that is slid out must stay fully out when it grows; in other states the extent is kept
    // and only clamped to the new width.
    if (m_state == State::dismissed || m_state == State::confirming)
        m_extent = width();
    setExtent(m_extent);
}

void SwipeToDeleteRow::paintEvent(QPaintEvent *)
{
    if (m_extent <= 0)
        return;
    QPainter p(this);
    // Rounded up so the background reaches the content's rounded edge: at 10.6 the content moves
    // 11 px and 11 px are painted.
    const int shown = int(std::ceil(m_extent));
    const QRect uncovered = direction() > 0 ? QRect(0, 0, shown, height()) : QRect(width() - shown, 0, shown, height());
    p.fillRect(uncovered, m_background);
    if (m_icon.isNull())
        return;
    // the icon sits at the uncovered edge, where the swipe began
    const int margin = 20;
    const int x = direction() > 0 ? margin : width() - margin - m_iconSize;
    const QRect iconRect(x, (height() - m_iconSize) / 2, m_iconSize, m_iconSize);
    // The icon has a fixed place and is clipped, so it is revealed gradually as the content moves
    // away.
    p.setClipRect(uncovered);
    m_icon.paint(&p, iconRect);
}

void SwipeToDeleteRow::beginPress(QWidget *target, const QPointF &globalPos, quint64 timestamp)
{
    if (m_state != State::idle && m_state != State::tracking)
        return;
    // Returning early also keeps the child as m_pressTarget, which cancelTargetPress needs in
    // order to end the right widget's press.
    if (m_state == State::tracking && m_pressPos == globalPos)
        return;  // the same press, seen by a child first and then by the row
    m_state = State::tracking;
    m_pressPos = globalPos;
    m_lastPos = globalPos;
    m_lastTime = timestamp;
    m_velocity = 0;
    m_pressExtent = m_extent;
    m_pressTarget = target;
}

bool SwipeToDeleteRow::movePress(const QPointF &globalPos, quint64 timestamp)
{
    const QPointF delta = globalPos - m_pressPos;
    if (m_state == State::tracking) {
        if (std::abs(delta.x()) < kSlop && std::abs(delta.y()) < kSlop)
            return false;
        // a drag that is mostly sideways and starts the right way is a swipe
        if (std::abs(delta.x()) <= std::abs(delta.y()) || delta.x() * direction() <= 0) {
            // Leaving tracking settles the matter for this press: later moves do nothing, and a
            // release handled by the row no longer counts as a tap.
            m_state = State::idle;
            return false;
        }
        m_state = State::dragging;
        m_animation->stop();
        cancelTargetPress();
    }
    if (m_state != State::dragging)
        return false;
    // Events with equal timestamps keep the previous velocity, which avoids a division by zero. A
    // move of 14 px in 16 ms gives 875 px/s, above flingVelocity.
    if (timestamp > m_lastTime) {
        const double dx = (globalPos.x() - m_lastPos.x()) * direction();
        m_velocity = dx * 1000.0 / double(timestamp - m_lastTime);
    }
    m_lastPos = globalPos;
    m_lastTime = timestamp;
    // Taking off the slop lets the content start from rest instead of jumping: 8 px of movement
    // gives extent 0, 108 px gives 100.
    setExtent(m_pressExtent + delta.x() * direction() - kSlop);
    return true;
}

bool SwipeToDeleteRow::endPress(quint64 timestamp)
{
    if (m_state == State::tracking) {
        m_state = State::idle;
        return false;
    }
    if (m_state != State::dragging)
        return false;
    // a pause before the release is no fling
    const bool recent = timestamp > 0 && m_lastTime > 0 && timestamp - m_lastTime < 100;
    const bool fling = recent && m_velocity > flingVelocity;
    // With a width of 400 and a threshold of 0.4, 160 px is enough; a shorter drag needs the
    // fling.
    if (m_extent >= m_threshold * width() || fling) {
        requestDismiss();
    } else {
        m_state = State::settling;
        animateTo(0, [this] { m_state = State::idle; });
    }
    return true;
}

void SwipeToDeleteRow::requestDismiss()
{
    // A request during settling is let through and replaces the running slide. animateTo drops the
    // old end action, so the question is still asked once.
    if (m_state == State::confirming || m_state == State::dismissed)
        return;
    m_state = State::settling;
    animateTo(width(), [this] {
        m_state = State::confirming;
        confirmAndSettle();
    });
}

QCoro::Task<> SwipeToDeleteRow::confirmAndSettle()
{
    // The row may be deleted while the question is open, so after the await members are reached
    // only once this pointer has been checked.
    QPointer<SwipeToDeleteRow> self(this);
    const quint64 generation = m_generation;
    // copies: the row's callables may be replaced while the question is open
    const auto confirm = m_confirm;
    bool accepted = true;
    if (confirm) {
        try {
            accepted = co_await confirm();
        } catch (...) {
            // A confirmation that throws counts as a refusal, so the row slides back.
            accepted = false;
        }
    }
    // The state alone is not enough: after reset() a reused row may be confirming again, and the
    // old answer must not settle the new question.
    if (!self || self->m_generation != generation || self->m_state != State::confirming)
        co_return;
    if (!accepted) {
        self->m_state = State::settling;
        self->animateTo(0, [this] { m_state = State::idle; });
        co_return;
    }
    self->m_state = State::dismissed;
    // Copied before the signal, since a slot may delete the row or replace the callable.
    const auto dismissedAction = self->m_onDismissed;
    Q_EMIT self->dismissed();
    if (dismissedAction)
        dismissedAction();
}

void SwipeToDeleteRow::animateTo(double extent, std::function<void()> then)
{
    m_animation->stop();
    // Removes the previous run's step and end handlers; otherwise they would pile up and an old
    // `then` could run at the end of a new slide.
    m_animation->disconnect(this, nullptr);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setExtent(value.toDouble()); });
    const double distance = std::abs(extent - m_extent);
    // Here `then` runs before animateTo returns, so callers must set m_state before the call, not
    // after it.
    if (distance < 0.5 || m_duration <= 0) {
        setExtent(extent);
        if (then)
            then();
        return;
    }
    m_animation->setStartValue(m_extent);
    m_animation->setEndValue(extent);
    // The time follows the distance: in a 400 px row with 200 ms, 300 px takes 150 ms, while 100
    // px would take 50 and is raised to 60.
    m_animation->setDuration(std::max(60, int(m_duration * std::min(1.0, distance / std::max(1, width())) + 0.5)));
    const quint64 generation = m_generation;
    connect(m_animation, &QVariantAnimation::finished, this, [this, generation, then = std::move(then)] {
        if (generation == m_generation && then)
            then();
    });
    m_animation->start();
}

void SwipeToDeleteRow::reset()
{
    // Makes a pending answer or end action stale. The callables, background and threshold are kept
    // for the next use.
    ++m_generation;
    m_animation->stop();
    m_state = State::idle;
    m_pressTarget = nullptr;
    setExtent(0);
}

// The widget under the press saw the press but not the rest of the drag; a release far outside
// it ends its press without clicking.
void SwipeToDeleteRow::cancelTargetPress()
{
    QWidget *target = m_pressTarget;
    m_pressTarget = nullptr;
    if (!target || target == this)
        return;
    const QPointF outside(-100000, -100000);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, outside, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the flag covers exactly this release and keeps eventFilter
    // and mouseReleaseEvent from taking it for the user's.
    m_sendingCancel = true;
    QCoreApplication::sendEvent(target, &release);
    m_sendingCancel = false;
}

bool SwipeToDeleteRow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        auto *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            watch(static_cast<QWidget *>(child));
        return false;
    }
    if (m_sendingCancel || !watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            beginPress(static_cast<QWidget *>(watched), mouse->globalPosition(), mouse->timestamp());
        // The press is only noted, so a button in the content still receives it and can click.
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton) || !movePress(mouse->globalPosition(), mouse->timestamp()))
            return false;
        event->accept();
        // Once the drag has begun, the child no longer sees the moves.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // a release the row itself will see (the child ignored the press) is handled there
        if (m_state != State::dragging || !endPress(mouse->timestamp()))
            return false;
        event->accept();
        return true;
    }
    default:
        return false;
    }
}

void SwipeToDeleteRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    beginPress(this, event->globalPosition(), event->timestamp());
    event->accept();
}

void SwipeToDeleteRow::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        movePress(event->globalPosition(), event->timestamp());
    event->accept();
}

void SwipeToDeleteRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_sendingCancel) {
        // our own release that ends a child's press, come up the chain: not the user's
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Read before endPress, which turns tracking into idle.
    const bool wasTap = m_state == State::tracking;
    if (!endPress(event->timestamp()) && wasTap && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    event->accept();
}

void SwipeToDeleteRow::keyPressEvent(QKeyEvent *event)
{
    // Unlike the click keys below, this does not need the idle state; requestDismiss does its own
    // check.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && event->modifiers() == Qt::NoModifier) {
        requestDismiss();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && m_state == State::idle) {
        Q_EMIT clicked();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
