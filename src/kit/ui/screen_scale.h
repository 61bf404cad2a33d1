#pragma once

#include <QObject>
#include <QSizeF>

class QWidget;

#include <algorithm>
#include <functional>
#include <optional>

// Screen-size scaling. Views give their lengths in design units; the design size follows the
// window (set by the root view on every resize) and turns design units into logical pixels:
// widths and font sizes by window width / design width, heights by max(window height, 700) /
// design height, radii by the smaller of the two. Until a window size is set every factor is 1.
// Components re-apply their sizes on `changed`.
class ScreenScale : public QObject
{
    Q_OBJECT
public:
    static ScreenScale &instance();

    // The design size for a window of `window` logical pixels.
    static QSizeF designSizeFor(const QSizeF &window);

    // Takes the window's current logical size; emits `changed` when the factors change.
    void setWindowSize(const QSizeF &window);
    // The same for a size from a resize event: the first of an event-loop pass is taken at once,
    // later ones of the same pass are coalesced into one, taken when the pass is over (a window
    // dragged wider sends several resizes per frame; each would re-apply every scaled widget).
    void resizeTo(const QSizeF &window);
    QSizeF windowSize() const { return m_window; }
    QSizeF designSize() const { return m_design; }

    double widthFactor() const { return m_widthFactor; }
    double heightFactor() const { return m_heightFactor; }
    double radiusFactor() const { return std::min(m_widthFactor, m_heightFactor); }

    double w(double units) const { return units * m_widthFactor; }
    double h(double units) const { return units * m_heightFactor; }
    double r(double units) const { return units * radiusFactor(); }
    double sp(double units) const { return units * m_widthFactor; }

    // Rounded to whole logical pixels (at least 1 for a positive length).
    int wi(double units) const { return roundLength(w(units)); }
    int hi(double units) const { return roundLength(h(units)); }
    int ri(double units) const { return roundLength(r(units)); }
    int spi(double units) const { return roundLength(sp(units)); }

    // Takes `window`'s size now and on each of its resizes, for as long as it lives (the root
    // view's alternative to calling setWindowSize itself).
    void followWindow(QWidget *window);

    // Runs `apply` now and again after every change, for as long as `context` lives; a widget
    // hidden inside a shown window at a change gets it when it is shown again.
    void bind(QObject *context, std::function<void()> apply);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ScreenScale() = default;
    static int roundLength(double px);

    QSizeF m_window;
    QSizeF m_design;
    bool m_coalescing = false;
    std::optional<QSizeF> m_pendingWindow;
    double m_widthFactor = 1.0;
    double m_heightFactor = 1.0;
};

// Short forms for views.
inline double scaleW(double units) { return ScreenScale::instance().w(units); }
inline double scaleH(double units) { return ScreenScale::instance().h(units); }
inline double scaleR(double units) { return ScreenScale::instance().r(units); }
inline double scaleSp(double units) { return ScreenScale::instance().sp(units); }
