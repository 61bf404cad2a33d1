/*
 * Declares a widget that keeps a colour, a stroke width and an animation phase and paints an arc
 * from them; its visibility alone runs the animation.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// An indeterminate circular progress indicator: an arc that turns while the widget is shown.
class ProgressSpinner : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth)
public:
    explicit ProgressSpinner(const QColor &color, double strokeWidth = 2.0, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);
    // False while hidden, as the hide event stops the animation.
    bool isSpinning() const;

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    double m_strokeWidth;
    // Place in the cycle, 0 to 1; written by the animation, read by paintEvent.
    double m_phase = 0.0;
    QVariantAnimation *m_animation;
};
