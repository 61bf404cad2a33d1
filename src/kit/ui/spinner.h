#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// An indeterminate circular progress indicator: a rotating arc of the given colour and stroke.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(QColor color, qreal stroke = 4, int diameter = 36, QWidget *parent = nullptr);

    void setColor(QColor color);
    void setDiameter(int diameter);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    qreal m_stroke;
    int m_diameter;
    int m_angle = 0;
    QTimer *m_timer;
};
