/*
 * Draws the application's icons from outlines written in code and wraps them as QIcons.
 * AppIcons::paint() centres a square in the given rectangle, decides whether the icon is mirrored
 * and first tries drawnFromCache(), which copies a ready picture. Where that returns false,
 * drawShape() draws the outline from shapeFor() straight onto the painter. The icon engine ends in
 * the same paint(), so both ways of using an icon look alike. The picture cache is shared by all
 * callers and has no lock; only the user-interface thread gets to it.
 */
#include "core/widgets/app_icons.h"

#include <QCache>
#include <QCoreApplication>
#include <QIconEngine>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QThread>
#include <QtMath>

#include <cmath>
#include <memory>

namespace {

// Builds the icon's outline in a 24 x 24 box; `fill` collects the parts drawn filled.
struct Shape
{
    // Traced with the pen and never filled, so a closed outline stays hollow.
    QPainterPath stroke;
    // Filled without a pen. A painter path fills by the odd-even rule by default, so parts that
    // overlap would cut holes into each other.
    QPainterPath fill;
    // The pen's width in units of the 24-unit box; it grows with the icon, so 2 becomes 4 pixels
    // at a side of 48.
    double width = 2.0;
};

void circle(QPainterPath &p, double cx, double cy, double r) { p.addEllipse(QPointF(cx, cy), r, r); }

void line(QPainterPath &p, double x1, double y1, double x2, double y2)
{
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
}

// Starts a new subpath and does not close it. A closed outline repeats its first point at the end,
// and the round caps of the pen hide the seam. An empty list adds nothing.
void polyline(QPainterPath &p, std::initializer_list<QPointF> points)
{
    bool first = true;
    for (const QPointF &pt : points) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
}

void roundRect(QPainterPath &p, double x, double y, double w, double h, double r)
{
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
}

// Drawn pointing left; mirrored by the caller where needed.
Shape leftArrow()
{
    Shape s;
    line(s.stroke, 19, 12, 5, 12);
    polyline(s.stroke, {{11, 6}, {5, 12}, {11, 18}});
    return s;
}

Shape leftChevron()
{
    Shape s;
    polyline(s.stroke, {{15, 6}, {9, 12}, {15, 18}});
    return s;
}

// Coordinates run from 0 to 24 with y downwards. An icon without a case here gives an empty shape,
// which draws nothing and reports no error.
Shape shapeFor(AppIcon icon)
{
    Shape s;
    QPainterPath &p = s.stroke;
    switch (icon) {
    case AppIcon::errorOutline:
        circle(p, 12, 12, 9);
        line(p, 12, 7.5, 12, 13);
        circle(s.fill, 12, 16.4, 1.25);
        break;
    case AppIcon::checkCircleOutline:
        circle(p, 12, 12, 9);
        polyline(p, {{8, 12.3}, {10.8, 15}, {16.2, 9.4}});
        break;
    case AppIcon::check:
        polyline(p, {{5, 12.5}, {9.5, 17}, {19, 7.5}});
        break;
    case AppIcon::close:
        line(p, 6.5, 6.5, 17.5, 17.5);
        line(p, 17.5, 6.5, 6.5, 17.5);
        break;
    case AppIcon::search:
        circle(p, 10.5, 10.5, 6);
        line(p, 15, 15, 20, 20);
        break;
    case AppIcon::refresh: {
        // an open circle from the top round to the right, with a head on its top end that points
        // on into the gap
        const QRectF ring(5, 5, 14, 14);
        // Qt measures arc angles counter-clockwise from the right, so this runs from 60 degrees
        // over the top, the left and the bottom to 360 and leaves the gap between 0 and 60.
        p.arcMoveTo(ring, 60);
        p.arcTo(ring, 60, 300);
        // `at` is the arc's starting point, about (15.5, 5.9); the sine is subtracted because y
        // grows downwards. `d` is the clockwise tangent there, right and down into the gap, and
        // `n` is at right angles to it. The head reaches 3.2 ahead of the point and 1.2 behind it,
        // and is 6.4 wide at its base.
        const double t = qDegreesToRadians(60.0);
        const QPointF at(12 + 7 * qCos(t), 12 - 7 * qSin(t));
        const QPointF d(qSin(t), qCos(t));
        const QPointF n(-d.y(), d.x());
        QPainterPath head;
        head.moveTo(at + 3.2 * d);
        head.lineTo(at - 1.2 * d + 3.2 * n);
        head.lineTo(at - 1.2 * d - 3.2 * n);
        head.closeSubpath();
        s.fill.addPath(head);
        break;
    }
    // Both directions share one drawing that points left; AppIcons::paint() decides on the
    // mirroring. Another icon that depends on the direction must be listed in isDirectional() as
    // well, and in pointsRight() if it points to the start side.
    case AppIcon::arrowBack:
    case AppIcon::arrowForward:
        return leftArrow();
    case AppIcon::chevronStart:
    case AppIcon::chevronEnd:
        return leftChevron();
    case AppIcon::arrowDropDown: {
        QPainterPath triangle;
        polyline(triangle, {{7, 10}, {17, 10}, {12, 15}, {7, 10}});
        s.fill.addPath(triangle);
        break;
    }
    case AppIcon::add:
        line(p, 12, 5, 12, 19);
        line(p, 5, 12, 19, 12);
        break;
    case AppIcon::addCircleOutline:
        circle(p, 12, 12, 9);
        line(p, 12, 7.5, 12, 16.5);
        line(p, 7.5, 12, 16.5, 12);
        break;
    case AppIcon::brokenImage:
        // a frame split by a crack, with a hill on the lower piece
        polyline(p, {{4, 13}, {4, 4}, {20, 4}, {20, 9.5}, {16.5, 12.5}, {12.5, 9.5}, {8.5, 12.5}, {4, 9}});
        polyline(p, {{4, 15.5}, {8.5, 19}, {12.5, 16}, {16.5, 19}, {20, 16}, {20, 20}, {4, 20}, {4, 15.5}});
        break;
    case AppIcon::image:
        roundRect(p, 4, 4, 16, 16, 2);
        polyline(p, {{4, 17}, {9, 12}, {13, 16}, {15.5, 13.5}, {20, 18}});
        circle(s.fill, 15.5, 8.5, 1.5);
        break;
    case AppIcon::camera:
        polyline(p, {{3.5, 8}, {7.5, 8}, {9.5, 5}, {14.5, 5}, {16.5, 8}, {20.5, 8}, {20.5, 19}, {3.5, 19}, {3.5, 8}});
        circle(p, 12, 13, 3.5);
        break;
    case AppIcon::inventory:
        polyline(p, {{12, 3.5}, {20, 7.5}, {20, 16.5}, {12, 20.5}, {4, 16.5}, {4, 7.5}, {12, 3.5}});
        polyline(p, {{4, 7.5}, {12, 11.5}, {20, 7.5}});
        line(p, 12, 11.5, 12, 20.5);
        line(p, 8, 5.5, 16, 9.5);
        break;
    case AppIcon::people:
        circle(p, 9, 8.5, 3.2);
        p.moveTo(3, 19);
        p.cubicTo(3, 14.5, 15, 14.5, 15, 19);
        circle(p, 16.5, 9, 2.6);
        p.moveTo(17, 14);
        p.cubicTo(19.5, 14.2, 21, 16, 21, 19);
        break;
    case AppIcon::person:
        circle(p, 12, 8, 3.8);
        p.moveTo(5, 20);
        p.cubicTo(5, 13.5, 19, 13.5, 19, 20);
        break;
    case AppIcon::personSearch:
        circle(p, 9.5, 7.5, 3.5);
        p.moveTo(3, 19.5);
        p.cubicTo(3, 13.5, 12, 12.5, 14.5, 14.5);
        circle(p, 17, 16, 2.8);
        line(p, 19, 18, 21.5, 20.5);
        break;
    case AppIcon::receipt:
        polyline(p, {{6, 3.5}, {18, 3.5}, {18, 20.5}, {16, 19}, {14, 20.5}, {12, 19}, {10, 20.5}, {8, 19}, {6, 20.5}, {6, 3.5}});
        line(p, 9, 8, 15, 8);
        line(p, 9, 11.5, 15, 11.5);
        line(p, 9, 15, 13, 15);
        break;
    case AppIcon::category:
        polyline(p, {{8, 3.5}, {12.5, 10.5}, {3.5, 10.5}, {8, 3.5}});
        circle(p, 16.5, 7.5, 3.5);
        roundRect(p, 4, 14, 7, 7, 1);
        // A corner radius of half the side turns this square into a circle.
        roundRect(p, 13, 14, 7, 7, 3.5);
        break;
    case AppIcon::wallet:
        roundRect(p, 3.5, 6, 17, 13, 2.5);
        polyline(p, {{5, 6}, {15.5, 3.5}, {16.5, 6}});
        roundRect(p, 14, 10.5, 6.5, 4.5, 1.5);
        circle(s.fill, 16.5, 12.75, 1);
        break;
    case AppIcon::payments:
    case AppIcon::money:
        roundRect(p, 2.5, 6.5, 19, 11, 2);
        circle(p, 12, 12, 2.8);
        line(p, 5.5, 9.5, 5.5, 9.5);
        line(p, 18.5, 14.5, 18.5, 14.5);
        // The two icons share the banknote; this one adds the edge of a second note below it.
        if (icon == AppIcon::payments)
            polyline(p, {{5, 20}, {21.5, 20}, {21.5, 9.5}});
        break;
    case AppIcon::deleteOutline:
        line(p, 4, 6.5, 20, 6.5);
        polyline(p, {{9, 6.5}, {9.5, 3.5}, {14.5, 3.5}, {15, 6.5}});
        polyline(p, {{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}});
        line(p, 10, 10.5, 10, 16.5);
        line(p, 14, 10.5, 14, 16.5);
        break;
    case AppIcon::edit:
        polyline(p, {{4, 20}, {4.5, 16}, {15.5, 5}, {19, 8.5}, {8, 19.5}, {4, 20}});
        line(p, 13, 7.5, 16.5, 11);
        break;
    case AppIcon::phone:
        p.moveTo(6.5, 3.5);
        p.lineTo(9.5, 3.5);
        p.lineTo(11, 8);
        p.lineTo(8.8, 9.6);
        p.cubicTo(9.8, 11.8, 12.2, 14.2, 14.4, 15.2);
        p.lineTo(16, 13);
        p.lineTo(20.5, 14.5);
        p.lineTo(20.5, 17.5);
        p.cubicTo(20.5, 19.2, 19.2, 20.5, 17.5, 20.5);
        p.cubicTo(10, 20, 4, 14, 3.5, 6.5);
        p.cubicTo(3.5, 4.8, 4.8, 3.5, 6.5, 3.5);
        break;
    case AppIcon::store:
        polyline(p, {{3.5, 9}, {5, 4}, {19, 4}, {20.5, 9}});
        // Four scallops of an awning, each starting where the one before ends, so they form one
        // subpath along the line y = 9.
        p.moveTo(3.5, 9);
        p.cubicTo(3.5, 12, 8, 12, 8, 9);
        p.cubicTo(8, 12, 12, 12, 12, 9);
        p.cubicTo(12, 12, 16, 12, 16, 9);
        p.cubicTo(16, 12, 20.5, 12, 20.5, 9);
        polyline(p, {{5, 11.5}, {5, 20}, {19, 20}, {19, 11.5}});
        polyline(p, {{10, 20}, {10, 15}, {14, 15}, {14, 20}});
        break;
    case AppIcon::calendar:
        roundRect(p, 3.5, 5, 17, 15.5, 2);
        line(p, 3.5, 10, 20.5, 10);
        line(p, 8, 3, 8, 7);
        line(p, 16, 3, 16, 7);
        break;
    case AppIcon::infoOutline:
        circle(p, 12, 12, 9);
        line(p, 12, 11, 12, 16.5);
        circle(s.fill, 12, 7.6, 1.25);
        break;
    case AppIcon::trendingUp:
        polyline(p, {{3, 17}, {9, 11}, {13, 15}, {21, 7}});
        polyline(p, {{15.5, 7}, {21, 7}, {21, 12.5}});
        break;
    case AppIcon::trendingDown:
        polyline(p, {{3, 7}, {9, 13}, {13, 9}, {21, 17}});
        polyline(p, {{15.5, 17}, {21, 17}, {21, 11.5}});
        break;
    case AppIcon::logout:
        polyline(p, {{10, 4}, {5, 4}, {5, 20}, {10, 20}});
        line(p, 10, 12, 20, 12);
        polyline(p, {{16, 8}, {20, 12}, {16, 16}});
        break;
    case AppIcon::settings: {
        circle(p, 12, 12, 3);
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen steps of 22.5 degrees alternate between the tips at radius 9 and the valleys at
        // 6.8, which makes eight teeth. Each step adds an edge of about 17.3 degrees (`spread` to
        // both sides of `angle`), and the remaining 5.2 degrees become the sloping flank to the
        // next edge. `spread` must stay below 11.25 degrees, or neighbouring edges would overlap.
        for (int i = 0; i < teeth * 2; ++i) {
            const double angle = qDegreesToRadians(i * 180.0 / teeth - 90.0 + 180.0 / teeth / 2);
            const double r = (i % 2 == 0) ? 9.0 : 6.8;
            const double spread = qDegreesToRadians(180.0 / teeth / 2.6);
            const QPointF a(12 + r * qCos(angle - spread), 12 + r * qSin(angle - spread));
            const QPointF b(12 + r * qCos(angle + spread), 12 + r * qSin(angle + spread));
            if (i == 0)
                gear.moveTo(a);
            else
                gear.lineTo(a);
            gear.lineTo(b);
        }
        gear.closeSubpath();
        p.addPath(gear);
        break;
    }
    case AppIcon::home:
        polyline(p, {{3.5, 11}, {12, 3.5}, {20.5, 11}});
        polyline(p, {{6, 9}, {6, 20}, {18, 20}, {18, 9}});
        polyline(p, {{10, 20}, {10, 14}, {14, 14}, {14, 20}});
        break;
    case AppIcon::barChart:
        line(p, 4, 20.5, 20, 20.5);
        line(p, 7, 17, 7, 12);
        line(p, 12, 17, 12, 5);
        line(p, 17, 17, 17, 9);
        // One pen draws the whole shape, so the base line gets thicker together with the bars.
        s.width = 2.4;
        break;
    case AppIcon::moreHoriz:
        circle(s.fill, 6, 12, 1.8);
        circle(s.fill, 12, 12, 1.8);
        circle(s.fill, 18, 12, 1.8);
        break;
    case AppIcon::restore:
        p.moveTo(5.5, 12);
        // A negative sweep runs clockwise: from the left over the top and round to the lower left,
        // leaving a gap of 40 degrees under the arrowhead. The arc itself begins at x = 5, so a
        // short line joins it to the point set before.
        p.arcTo(QRectF(5, 4, 16, 16), 180, -320);
        polyline(p, {{2.8, 9.5}, {5.3, 12.6}, {8.3, 10}});
        polyline(p, {{13, 8}, {13, 12.5}, {16, 14.5}});
        break;
    case AppIcon::support:
        p.moveTo(4.5, 14);
        p.lineTo(4.5, 12);
        p.cubicTo(4.5, 2, 19.5, 2, 19.5, 12);
        p.lineTo(19.5, 14);
        roundRect(p, 3.5, 12, 4, 6, 1.5);
        roundRect(p, 16.5, 12, 4, 6, 1.5);
        p.moveTo(18.5, 18);
        p.cubicTo(18.5, 20, 16, 21, 13, 21);
        break;
    case AppIcon::email:
        roundRect(p, 3, 5.5, 18, 13, 2);
        polyline(p, {{3.5, 7}, {12, 13}, {20.5, 7}});
        break;
    case AppIcon::lock:
        roundRect(p, 5, 10.5, 14, 10, 2);
        p.moveTo(8, 10.5);
        p.lineTo(8, 8);
        // A cubic whose two control points are level goes three quarters of the way towards them:
        // from y = 8 with controls at 2.7, the top of the shackle lies at about 4.
        p.cubicTo(8, 2.7, 16, 2.7, 16, 8);
        p.lineTo(16, 10.5);
        circle(s.fill, 12, 15.5, 1.4);
        break;
    case AppIcon::visibility:
    case AppIcon::visibilityOff:
        p.moveTo(2.5, 12);
        p.cubicTo(7, 4.5, 17, 4.5, 21.5, 12);
        p.cubicTo(17, 19.5, 7, 19.5, 2.5, 12);
        circle(p, 12, 12, 3);
        // The crossed-out eye is the open eye with a slash over it, so a change to the eye applies
        // to both.
        if (icon == AppIcon::visibilityOff)
            line(p, 4, 4, 20, 20);
        break;
    case AppIcon::print:
        polyline(p, {{7, 9}, {7, 3.5}, {17, 3.5}, {17, 9}});
        polyline(p, {{7, 17}, {4, 17}, {4, 9}, {20, 9}, {20, 17}, {17, 17}});
        polyline(p, {{7, 14}, {7, 20.5}, {17, 20.5}, {17, 14}, {7, 14}});
        break;
    case AppIcon::pdf:
        // One line draws the sheet back to its starting point at (14, 3.5) and then runs on down
        // and right to form the folded corner.
        polyline(p, {{14, 3.5}, {6, 3.5}, {6, 20.5}, {18, 20.5}, {18, 7.5}, {14, 3.5}, {14, 7.5}, {18, 7.5}});
        line(p, 9, 12, 15, 12);
        line(p, 9, 15.5, 15, 15.5);
        break;
    case AppIcon::filter:
        polyline(p, {{3.5, 5}, {20.5, 5}, {14, 12.5}, {14, 19}, {10, 20.5}, {10, 12.5}, {3.5, 5}});
        break;
    // Only the filled part is used and the stroke stays empty. The outline steps in round the door
    // between 9.5 and 14.5, so the opening needs no second subpath cut out of the house.
    case AppIcon::homeFilled:
        // the house filled, its door left open
        s.fill.moveTo(12, 3.2);
        s.fill.lineTo(21.2, 11.4);
        s.fill.lineTo(18.5, 11.4);
        s.fill.lineTo(18.5, 20.5);
        s.fill.lineTo(14.5, 20.5);
        s.fill.lineTo(14.5, 14.5);
        s.fill.lineTo(9.5, 14.5);
        s.fill.lineTo(9.5, 20.5);
        s.fill.lineTo(5.5, 20.5);
        s.fill.lineTo(5.5, 11.4);
        s.fill.lineTo(2.8, 11.4);
        s.fill.closeSubpath();
        break;
    case AppIcon::truck:
        polyline(p, {{2.5, 16.5}, {2.5, 5.5}, {14.5, 5.5}, {14.5, 16.5}});
        polyline(p, {{14.5, 9}, {18.5, 9}, {21.5, 12.5}, {21.5, 16.5}, {20, 16.5}});
        line(p, 9, 16.5, 15, 16.5);
        circle(p, 6.5, 17, 2.2);
        circle(p, 17.5, 17, 2.2);
        break;
    case AppIcon::accountBalance:
        // a bank: a roof, four columns and a base
        polyline(p, {{3, 9}, {12, 3.5}, {21, 9}, {3, 9}});
        line(p, 6, 11.5, 6, 17);
        line(p, 10, 11.5, 10, 17);
        line(p, 14, 11.5, 14, 17);
        line(p, 18, 11.5, 18, 17);
        line(p, 3, 20, 21, 20);
        break;
    case AppIcon::electricBolt:
        polyline(s.fill, {{13.5, 2.5}, {5, 13.5}, {11, 13.5}, {10, 21.5}, {19, 10}, {13, 10}, {13.5, 2.5}});
        break;
    case AppIcon::handyman:
        // a wrench from the lower left to the upper right, its open jaw at the top
        p.moveTo(14.2, 4.2);
        p.cubicTo(16.5, 2.6, 20.2, 3.6, 20.6, 6.6);
        // The wrench is made of pieces that each start exactly where the one before ended.
        // polyline() begins a new subpath every time, so the pieces meet with round caps instead
        // of joins; moving one end point means moving the start of the next piece too.
        polyline(p, {{20.6, 6.6}, {17.6, 7.2}, {16.8, 9.8}, {18.9, 11.3}});
        p.moveTo(18.9, 11.3);
        p.cubicTo(16.8, 12.8, 14.5, 12.4, 13.4, 11.4);
        polyline(p, {{13.4, 11.4}, {5.6, 19.2}});
        p.moveTo(5.6, 19.2);
        p.cubicTo(4.6, 20.2, 3, 18.6, 4, 17.6);
        polyline(p, {{4, 17.6}, {11.8, 9.8}});
        p.moveTo(11.8, 9.8);
        p.cubicTo(11.2, 8, 12.2, 5.6, 14.2, 4.2);
        // a screwdriver from the upper left to the lower right
        polyline(p, {{4.2, 4.2}, {6.6, 3.2}, {9.4, 6}, {8.4, 8.4}, {6, 9.4}, {3.2, 6.6}, {4.2, 4.2}});
        line(p, 8.8, 8.8, 13.6, 13.6);
        roundRect(p, 14.4, 13.2, 3.2, 7.5, 1.4);
        break;
    case AppIcon::homeWork:
        // a house on the left, an office block on the right
        polyline(p, {{2.5, 13}, {8, 8}, {13.5, 13}});
        polyline(p, {{4.5, 11.5}, {4.5, 20.5}, {11.5, 20.5}, {11.5, 11.5}});
        polyline(p, {{7, 20.5}, {7, 16.5}, {9, 16.5}, {9, 20.5}});
        // The block's outline is left open on the left, where the house stands in front of it: it
        // starts above the roof and ends at the foot of the house's right wall.
        polyline(p, {{10, 8.5}, {10, 3.5}, {21, 3.5}, {21, 20.5}, {11.5, 20.5}});
        circle(s.fill, 14.5, 7, 0.9);
        circle(s.fill, 17.8, 7, 0.9);
        circle(s.fill, 17.8, 10.5, 0.9);
        circle(s.fill, 17.8, 14, 0.9);
        circle(s.fill, 17.8, 17.5, 0.9);
        break;
    case AppIcon::shoppingBag:
        polyline(p, {{5, 7.5}, {19, 7.5}, {20, 20.5}, {4, 20.5}, {5, 7.5}});
        p.moveTo(8.5, 10.5);
        p.lineTo(8.5, 7);
        p.cubicTo(8.5, 2.4, 15.5, 2.4, 15.5, 7);
        p.lineTo(15.5, 10.5);
        break;
    case AppIcon::block:
        circle(p, 12, 12, 9);
        // The ends lie on the ring: at 45 degrees a radius of 9 reaches about 6.4 to each side,
        // and 12 - 6.4 = 5.6.
        line(p, 5.6, 5.6, 18.4, 18.4);
        break;
    case AppIcon::history:
        p.moveTo(4, 12);
        // Clockwise again, from the left over the top for 300 degrees; the gap of 60 degrees is at
        // the lower left. The box starts at x = 4, so the arc begins exactly at the point set
        // above.
        p.arcTo(QRectF(4, 4, 16, 16), 180, -300);
        polyline(p, {{1.8, 9.5}, {4.1, 12.5}, {6.9, 10}});
        polyline(p, {{12, 7.5}, {12, 12}, {15, 14}});
        break;
    case AppIcon::deleteSweep:
        // a bin with the sweep lines beside it
        polyline(p, {{3, 7}, {13, 7}});
        polyline(p, {{6, 7}, {6.5, 4.5}, {9.5, 4.5}, {10, 7}});
        polyline(p, {{4, 7}, {5, 19.5}, {11, 19.5}, {12, 7}});
        line(p, 15, 8, 21, 8);
        line(p, 15, 12.5, 20, 12.5);
        line(p, 15, 17, 18.5, 17);
        break;
    case AppIcon::chat:
        p.moveTo(12, 3.5);
        p.cubicTo(6.8, 3.5, 3, 7, 3, 11.5);
        p.cubicTo(3, 13.5, 3.7, 15.2, 5, 16.6);
        p.lineTo(4, 20.5);
        p.lineTo(8.4, 19);
        p.cubicTo(9.5, 19.4, 10.7, 19.5, 12, 19.5);
        p.cubicTo(17.2, 19.5, 21, 16, 21, 11.5);
        p.cubicTo(21, 7, 17.2, 3.5, 12, 3.5);
        circle(s.fill, 8, 11.5, 1.2);
        circle(s.fill, 12, 11.5, 1.2);
        circle(s.fill, 16, 11.5, 1.2);
        break;
    case AppIcon::adminPanel:
        // a shield with a person in it
        p.moveTo(12, 2.8);
        p.lineTo(19.5, 5.8);
        p.lineTo(19.5, 11);
        p.cubicTo(19.5, 15.8, 16.4, 19.6, 12, 21.2);
        p.cubicTo(7.6, 19.6, 4.5, 15.8, 4.5, 11);
        p.lineTo(4.5, 5.8);
        p.closeSubpath();
        circle(p, 12, 10, 2.3);
        p.moveTo(8.2, 16.2);
        p.cubicTo(9, 13.4, 15, 13.4, 15.8, 16.2);
        break;
    }
    return s;
}

// Only these icons follow the layout direction; the others look the same in both, arrows such as
// the one of `logout` included.
bool isDirectional(AppIcon icon)
{
    return icon == AppIcon::arrowBack || icon == AppIcon::arrowForward || icon == AppIcon::chevronStart
        || icon == AppIcon::chevronEnd;
}

// True when the icon, drawn pointing left, must be mirrored to point right.
bool pointsRight(AppIcon icon, Qt::LayoutDirection direction)
{
    // Back in a right-to-left layout and forward in a left-to-right one point right; the other two
    // cases keep the drawing as it is. Icons that are not directional would count as forward here,
    // so isDirectional() has to be asked first.
    const bool towardsStart = icon == AppIcon::arrowBack || icon == AppIcon::chevronStart;
    // the start side is the right in a right-to-left layout
    return towardsStart == (direction == Qt::RightToLeft);
}

// Gives QIcon an engine that draws the icon afresh for each requested size instead of scaling one
// picture. It holds nothing but the icon, the colour and the direction, so copies are cheap and
// independent.
class VectorIconEngine : public QIconEngine
{
public:
    VectorIconEngine(AppIcon icon, QColor color, Qt::LayoutDirection direction)
        : m_icon(icon), m_color(std::move(color)), m_direction(direction)
    {}

    // The state is ignored, so a checked icon looks like an unchecked one. Disabled multiplies the
    // opacity already set (0.5 becomes 0.2), and an opacity below 1 leads past the picture cache
    // to the vector drawing.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * 0.4);
        AppIcons::paint(painter, rect, m_icon, m_color, m_direction);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap has `size * scale` real pixels while the painter goes on working in `size`:
        // 24 at a scale of 2 gives 48 pixels with a drawing rectangle of 24. The ratio has to be
        // set before the painter is opened on the pixmap.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        // A new pixmap's content is undefined, so it is cleared before the icon is drawn over it.
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // QIcon calls this when a shared icon has to get an engine of its own; the caller owns the
    // result.
    QIconEngine *clone() const override { return new VectorIconEngine(m_icon, m_color, m_direction); }

private:
    AppIcon m_icon;
    QColor m_color;
    Qt::LayoutDirection m_direction;
};

} // namespace

namespace {

// The vector drawing in a box of `side` whose top left corner is the painter's origin.
void drawShape(QPainter *painter, double side, AppIcon icon, const QColor &color, bool mirrored)
{
    // Leaves its transform, pen, brush and render hint on the painter. A caller that goes on using
    // the painter has to save and restore it, as AppIcons::paint() does.
    const Shape shape = shapeFor(icon);
    painter->setRenderHint(QPainter::Antialiasing);
    // The scale applies to the pen as well, so line widths keep their proportion to the icon.
    painter->scale(side / 24.0, side / 24.0);
    if (mirrored) {
        // The two steps together turn x into 24 - x: the tip of the back arrow moves from 5 to 19
        // and the icon stays inside its box.
        painter->translate(24, 0);
        painter->scale(-1, 1);
    }
    QPen pen(color, shape.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    // The painter may come with a brush of its own, which would fill the closed outlines.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(shape.stroke);
    if (!shape.fill.isEmpty()) {
        // With the pen still set, the filled parts would grow by half its width on all sides.
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawPath(shape.fill);
    }
}

// Icons drawn on screen are kept as pictures, by icon, size, colour, direction and where they
// fall between two pixels (in sixteenths): an icon is drawn again at every paint of its row,
// button or rail, and its outline stroked and filled each time (antialiased fills of that many
// spans are also handed out to worker threads, whose wake-ups cost more than the fill) where the
// picture is copied. Only for the user-interface thread's drawing on an image or a window without
// scaling; anything else (a PDF, a scaled or translucent painter) gets the vector drawing.
constexpr int kSubpixel = 16;
// In device pixels. Larger icons are drawn as vectors each time, so no single picture takes much
// of the cache: at 128 it is 163 pixels square, about 106 kB.
constexpr int kMaxCachedSide = 128;
// 4 MiB, the unit being the byte cost given at the insertion. A 24 pixel icon takes 33 x 33 x 4 =
// 4356 bytes, so about 960 of them fit before the least recently used are dropped.
constexpr qsizetype kCacheBytes = 4 << 20;

struct CachedIcon
{
    QImage image;
    // Pixels between the picture's edge and the icon's box; the copy has to start that much
    // further up and left.
    int margin = 0;
};

QCache<quint64, CachedIcon> &iconCache()
{
    // Created at the first use and kept until the program ends. QCache does no locking, so each
    // access must come after the thread check in drawnFromCache().
    static QCache<quint64, CachedIcon> cache(kCacheBytes);
    return cache;
}

// Copies the icon from a picture, making that first if needed, and returns true. On false nothing
// has been drawn and the painter is unchanged, so the caller can go on with the vector drawing.
bool drawnFromCache(QPainter *painter, const QRectF &box, double side, AppIcon icon, const QColor &color, bool mirrored)
{
    QPaintEngine *engine = painter->paintEngine();
    const QTransform device = painter->deviceTransform();
    // The key holds no scale, rotation or opacity, so only a translated, opaque painter qualifies.
    // A device pixel ratio other than 1 counts as a scale here.
    if (!engine || engine->type() != QPaintEngine::Raster || device.type() > QTransform::TxTranslate
        || painter->opacity() < 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver
        || side > kMaxCachedSide || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    // the box's corner on the device, split into a whole pixel and the sixteenths beyond it
    const QPointF corner = device.map(box.topLeft());
    // 10.5 gives the whole pixel 10 and part 8. 10.98 rounds to 16 sixteenths, which is carried
    // over to pixel 11 and part 0, so that `part` stays within 0 to 15. Rounding down also suits
    // negative positions: -0.25 gives -1 and 12.
    const auto split = [](double at, int &whole) {
        int part = qRound((at - std::floor(at)) * kSubpixel);
        whole = int(std::floor(at));
        if (part == kSubpixel) {
            part = 0;
            ++whole;
        }
        return part;
    };
    int x = 0, y = 0;
    const int partX = split(corner.x(), x);
    const int partY = split(corner.y(), y);
    // Sizes that round to the same quarter share one picture, drawn at the size asked for first:
    // 20.05 and 20.1 both give 80. The largest side, 128, gives 512 and fits the 11 bits kept in
    // the key.
    const int sideKey = qRound(side * 4);  // quarters of a pixel
    // The fields must not overlap: the colour takes the upper 32 bits, the icon bits 24 to 31, the
    // side 13 to 23, the mirroring bit 12, and the two parts 6 to 9 and 1 to 4. The icon has 8
    // bits, so beyond 256 icons two of them would share pictures.
    const quint64 key = (quint64(color.rgba()) << 32) | (quint64(int(icon) & 0xff) << 24)
                        | (quint64(sideKey & 0x7ff) << 13) | (quint64(mirrored) << 12) | (quint64(partX) << 6)
                        | (quint64(partY) << 1);
    CachedIcon *cached = iconCache().object(key);
    if (!cached) {
        auto made = std::make_unique<CachedIcon>();
        // room for the stroke's round caps beyond the 24-unit box
        made->margin = int(std::ceil(side / 8.0)) + 1;
        // The extra pixel leaves room for the shift by a fraction. A side of 24 has a margin of 4
        // and gives 24 + 8 + 1 = 33.
        const int extent = int(std::ceil(side)) + 2 * made->margin + 1;
        made->image = QImage(extent, extent, QImage::Format_ARGB32_Premultiplied);
        made->image.fill(Qt::transparent);
        {
            // The block ends the painter before the image is measured and handed to the cache.
            QPainter picture(&made->image);
            // The fraction of a pixel is drawn into the picture itself, which lets the copy land
            // on whole pixels without being smoothed again.
            picture.translate(made->margin + double(partX) / kSubpixel, made->margin + double(partY) / kSubpixel);
            drawShape(&picture, side, icon, color, mirrored);
        }
        // Taken before release() empties `made`. The pointer is used only within this call,
        // because a later insertion may drop the picture.
        cached = made.get();
        const qsizetype cost = made->image.sizeInBytes();
        if (!iconCache().insert(key, made.release(), cost))
            return false;  // larger than the whole cache: never kept (and already freed)
    }
    // copied to whole device pixels: the painter's own translation is taken back out
    const QPointF target(x - cached->margin - device.dx(), y - cached->margin - device.dy());
    // drawImage() adds the painter's translation again. For a box at 10.5 with a margin of 4, the
    // picture lands on device pixel 6 and the icon inside it starts at 4.5, which is 10.5 again.
    painter->drawImage(target, cached->image);
    return true;
}

} // namespace

// Uses the largest square that fits, centred: a rectangle of 40 x 24 gives a side of 24 that
// starts 8 from the left. An empty rectangle draws nothing.
void AppIcons::paint(QPainter *painter, const QRectF &rect, AppIcon icon, const QColor &color,
                     Qt::LayoutDirection direction)
{
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const bool mirrored = isDirectional(icon) && pointsRight(icon, direction);
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    if (drawnFromCache(painter, box, side, icon, color, mirrored))
        return;
    // drawShape() expects the box's corner at the origin and leaves its settings behind, hence the
    // translation and the saved state around it.
    painter->save();
    painter->translate(box.topLeft());
    drawShape(painter, side, icon, color, mirrored);
    painter->restore();
}

QIcon AppIcons::icon(AppIcon icon, const QColor &color, Qt::LayoutDirection direction)
{
    // QIcon takes ownership of the engine. Colour and direction are fixed from here on, so a
    // change of either needs a new icon.
    return QIcon(new VectorIconEngine(icon, color, direction));
}
