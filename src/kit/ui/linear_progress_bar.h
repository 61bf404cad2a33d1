#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A thin indeterminate progress line: a segment that runs across while the widget is shown.
class LinearProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit LinearProgressBar(const QColor &color, QWidget *parent = nullptr);

    bool isRunning() const;
    QSize sizeHint() const override { return {100, 3}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    double m_phase = 0.0;
    QVariantAnimation *m_animation;
};
