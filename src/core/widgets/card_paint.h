#pragma once

#include "core/widgets/app_colors.h"

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;

// Paints the application's card on a widget: its whole rectangle rounded by `radius` design units,
// filled, with a one-pixel border drawn on the pixel centres so it stays crisp. Call it first
// in the widget's paintEvent.
void paintCard(QWidget *widget, double radius, const QColor &fill = Qt::white,
               const QColor &border = AppColors::hairline);

// A plain box of widgets painted as the application's card (`paintCard`, rounded by `radius`
// design units, in `fill` with a `border`). Painted, not styled: a style sheet on each card of a
// page made every widget in it be polished against rules of its own, twice when the page moved
// into the window.
class CardBox : public QWidget
{
public:
    explicit CardBox(QWidget *parent = nullptr, double radius = 14, const QColor &fill = Qt::white,
                     const QColor &border = AppColors::hairline)
        : QWidget(parent), m_radius(radius), m_fill(fill), m_border(border)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    QColor m_fill;
    QColor m_border;
};

// Draws `rect` rounded by `radius` pixels with the painter's pen and brush, as
// QPainter::drawRoundedRect would. A box larger than its corners is drawn from a kept picture of
// its corners and edges, with its middle filled plainly: a card's outline is otherwise rasterised
// anew at every paint, for the border and again for the fill, and that was a third of painting a
// screen of cards. Anything the picture cannot stand for exactly (a pattern or gradient, a dashed
// pen, a rotated or scaled painter, another composition mode) is drawn the ordinary way.
void drawRoundedBox(QPainter &painter, const QRectF &rect, double radius);
