#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QIcon>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>

class QVariantAnimation;

// A row that can be swiped away, from the end of the reading direction towards its start (in a
// right-to-left layout: from left to right), with the mouse or a finger. Behind the content lies
// a coloured background with an icon at the uncovered side. A drag past the threshold (40 % of
// the row's width) or a fling slides the content out and asks `confirmDismiss`; true leaves the
// row dismissed and runs `onDismissed`, anything else slides it back. A shorter drag slides back
// at once. A press and release without a drag is a click. Delete or Backspace on the focused row
// asks the same question.
//
// Presses that land on a button inside the content still click it unless they turn into a
// swipe, which then takes the press over.
class SwipeToDeleteRow : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double dragExtent READ dragExtent)
public:
    // `content` is reparented into the row and fills it.
    explicit SwipeToDeleteRow(QWidget *content, QWidget *parent = nullptr);
    ~SwipeToDeleteRow() override;

    QWidget *content() const { return m_content; }

    void setBackground(const QColor &color, const QIcon &icon, int iconSize = 24);
    QColor backgroundColor() const { return m_background; }

    // Asked after a swipe; the row stays slid out until it answers. Without one a swipe dismisses.
    void setConfirmDismiss(std::function<QCoro::Task<bool>()> confirm);
    void setOnDismissed(std::function<void()> dismissed);

    // The fraction of the width a drag must pass (0.4).
    void setDismissThreshold(double fraction);
    double dismissThreshold() const { return m_threshold; }
    // A release faster than this (logical pixels a second, in the swipe's direction) dismisses too.
    static constexpr double flingVelocity = 700.0;
    void setAnimationDuration(int milliseconds) { m_duration = milliseconds; }

    // How far the content is slid, 0 (at rest) to the row's width, in logical pixels.
    double dragExtent() const { return m_extent; }
    bool isDragging() const { return m_state == State::dragging; }
    bool isAwaitingConfirmation() const { return m_state == State::confirming; }
    bool isDismissed() const { return m_state == State::dismissed; }

    // Back at rest at once; a pending confirmation's answer is then ignored (a reused row).
    void reset();
    // Slides out and asks, as a swipe does.
    void requestDismiss();

Q_SIGNALS:
    void clicked();
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { idle, tracking, dragging, settling, confirming, dismissed };

    void watch(QWidget *widget);
    void beginPress(QWidget *target, const QPointF &globalPos, quint64 timestamp);
    bool movePress(const QPointF &globalPos, quint64 timestamp);
    bool endPress(quint64 timestamp);
    void cancelTargetPress();
    double direction() const;  // +1 when a swipe moves the content right, -1 when left
    void setExtent(double extent);
    void animateTo(double extent, std::function<void()> then);
    QCoro::Task<> confirmAndSettle();

    QWidget *m_content;
    QColor m_background{0xEF, 0x44, 0x44};
    QIcon m_icon;
    int m_iconSize = 24;
    std::function<QCoro::Task<bool>()> m_confirm;
    std::function<void()> m_onDismissed;
    double m_threshold = 0.4;
    int m_duration = 200;
    State m_state = State::idle;
    double m_extent = 0.0;
    QPointF m_pressPos;
    double m_pressExtent = 0.0;
    QPointer<QWidget> m_pressTarget;
    QPointF m_lastPos;
    quint64 m_lastTime = 0;
    double m_velocity = 0.0;
    bool m_sendingCancel = false;
    quint64 m_generation = 0;
    QVariantAnimation *m_animation;
};
