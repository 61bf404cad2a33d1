#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The strip beside a list that holds a details panel. Its width animates between 0 (shut) and the
// panel's width (open); the content is always laid out at the full panel width, anchored to the
// strip's inner edge (the start side), and clipped, so it slides in and out instead of being
// squeezed. Shut, the content is hidden and out of the focus chain. Put the strip at the end of a
// row layout: in a right-to-left window it then stands at the left edge.
class SidePanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int currentWidth READ currentWidth)
public:
    static constexpr int defaultWidth = 380;
    static constexpr int defaultDurationMs = 250;
    // The ease-in-out curve (cubic Bézier 0.42, 0, 0.58, 1).
    static QEasingCurve easeInOut();

    explicit SidePanel(int panelWidth = defaultWidth, QWidget *parent = nullptr);

    // The panel's content (owned); a new one deletes the previous one.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    int panelWidth() const { return m_panelWidth; }
    bool isOpen() const { return m_open; }
    // The strip's width now (animating between 0 and panelWidth()).
    int currentWidth() const { return m_width; }
    bool isAnimating() const;

    void setOpen(bool open, bool animated = true);
    void open() { setOpen(true); }
    void close() { setOpen(false); }

    void setDuration(int milliseconds) { m_duration = milliseconds; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The strip reached its full width, or 0.
    void opened();
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth(int width);
    void placeContent();

    QPointer<QWidget> m_content;
    int m_panelWidth;
    int m_width = 0;
    bool m_open = false;
    int m_duration = defaultDurationMs;
    QVariantAnimation *m_animation;
};
