#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>

class QAbstractScrollArea;
class PullIndicator;

// Pull-to-refresh around any scroll area (list, table, grid or scroll area). A downward drag
// with the mouse (or a finger: touches arrive as mouse events) that starts while the area is
// scrolled to its top pulls an indicator down; released past the trigger distance it starts a
// refresh. F5 starts one too, for the list that holds the key focus, or else for every list
// shown in the window that got the key. A refresh shows a spinner until `finishRefresh()` is
// called, or until the handler given to `setOnRefresh` completes. A refresh that is running is
// never started again.
class PullToRefresh : public QWidget
{
    Q_OBJECT
public:
    // `area` is reparented into this widget and fills it.
    explicit PullToRefresh(QAbstractScrollArea *area, QWidget *parent = nullptr);
    ~PullToRefresh() override;

    QAbstractScrollArea *scrollArea() const { return m_area; }
    bool isRefreshing() const { return m_state == State::refreshing; }

    // The indicator's offset while pulling, in logical pixels (0 when idle).
    double pullOffset() const { return m_offset; }
    // The offset at which a released pull starts a refresh (logical pixels; a drag twice as long).
    int triggerOffset() const { return m_triggerOffset; }
    void setTriggerOffset(int pixels);

    void setIndicatorColor(const QColor &color);
    QColor indicatorColor() const { return m_color; }

    // A refresh runs `handler` and ends when the task completes (also when it throws).
    void setOnRefresh(std::function<QCoro::Task<>()> handler);

public Q_SLOTS:
    // Starts a refresh as F5 does.
    void refresh();
    // Ends the running refresh: the spinner goes.
    void finishRefresh();

Q_SIGNALS:
    void refreshRequested();
    void refreshFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class PullToRefreshHub;
    enum class State { idle, tracking, pulling, refreshing };

    bool ownsPointerTarget(const QWidget *widget) const;
    void beginPress(QWidget *target, const QPointF &globalPos);
    bool movePress(const QPointF &globalPos);   // true while the move belongs to the pull
    bool endPress();                             // true when the release belonged to the pull
    void cancelTargetPress();
    bool atTop() const;
    void setOffset(double offset);
    void placeIndicator();
    QCoro::Task<> runHandler();

    QAbstractScrollArea *m_area = nullptr;
    PullIndicator *m_indicator = nullptr;
    QColor m_color;
    State m_state = State::idle;
    QPointF m_pressPos;
    QPointer<QWidget> m_pressTarget;
    double m_offset = 0.0;
    int m_triggerOffset = 56;
    std::function<QCoro::Task<>()> m_handler;
    quint64 m_generation = 0;
};
