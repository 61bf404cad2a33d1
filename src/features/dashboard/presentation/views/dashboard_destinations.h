#pragma once

#include "core/widgets/app_icons.h"

#include <QList>
#include <QString>

class QWidget;

// The areas of the shop the shell leads to, in the order of the desktop rail (the enum's value is
// the rail index, which is the state holder's tabIndex).
enum class Destination { home, products, invoices, customers, expenses, suppliers, categories, reports, settings };

struct DestinationEntry
{
    Destination destination;
    QString label;
    AppIcon icon;
    // "home", "products", ...: the suffix of the widgets' object names
    QString key;
};

// The nine rail destinations, index 0 to 8.
const QList<DestinationEntry> &railDestinations();
const DestinationEntry &destinationEntry(Destination destination);

// The five entries of the narrow bottom bar: the first four destinations and "المزيد" (index 4),
// which opens the more menu.
inline constexpr int bottomBarMoreIndex = 4;

// Makes the screen of a destination, new each time. The rail, the bottom bar and the more menu all
// ask here, so a feature that lands swaps its placeholder for its screen on one line in the .cpp.
QWidget *createDestinationScreen(Destination destination);
