#pragma once

#include <QAccessible>
#include <QRect>
#include <QStringList>

#include <functional>

class QWidget;

// Gives a widget that paints a run of items itself (the lines of an invoice, the bars of a chart)
// one accessible child per item, so a screen reader walks and reads them one by one as it walks the
// rows of a list. Call it in the widget's constructor, and again whenever the items change.
struct AccessibleItems
{
    QAccessible::Role role = QAccessible::List;          // the widget's own
    QAccessible::Role itemRole = QAccessible::ListItem;
    QStringList names;                                    // what each item says, in order
    std::function<QRect(int)> where;                      // item i's box, in the widget's coordinates
};

void setAccessibleItems(QWidget *widget, AccessibleItems items);
