#pragma once

#include "core/widgets/app_icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>

// A round button floating over the bottom end corner of its parent (bottom left in a
// right-to-left window), 56 units across with a soft shadow; it follows the parent's resizes.
// The parent's lists scroll their last row clear of it, and it rises above a snack bar that
// would stand over it.
// `name` is its tooltip and accessible name.
class FloatingActionButton : public QAbstractButton
{
    Q_OBJECT
public:
    FloatingActionButton(AppIcon icon, const QColor &color, const QString &name, QWidget *parent);

    // Several buttons stand in one column: a button `designDiameter` units across (a small one
    // is 40) is lifted `designLift` units above the corner's margin and stays centred on the
    // column of a regular button.
    void setDiameter(double designDiameter);
    void setLift(double designLift);

    // Places every floating button of `window` again (a snack bar came or went).
    static void placeAll(QWidget *window);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    void applyScale();

    AppIcon m_icon;
    QColor m_color;
    double m_diameter = 56;
    double m_lift = 0;
    QImage m_face;  // the disc and its shadow, as last drawn, for this fill and focus
    QColor m_faceFill;
    bool m_faceFocused = false;
};
