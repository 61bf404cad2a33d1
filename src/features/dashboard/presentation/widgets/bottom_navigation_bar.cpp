/*
 * Lays out a row of equally wide navigation items and reports clicks by index through a callback.
 * The entries come from the start of the rail's destination list, with the "more" entry added
 * last. A click does not move the selection here; that changes only through setSelectedIndex.
 */
#include "features/dashboard/presentation/widgets/bottom_navigation_bar.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/ui_helpers.h"
#include "features/dashboard/presentation/views/dashboard_destinations.h"
#include "features/dashboard/presentation/widgets/navigation_item.h"
#include "kit/ui/arrow_key_navigation.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QPainter>

BottomNavigationBar::BottomNavigationBar(int selectedIndex, std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("bottom_navigation_bar"));
    // notices stand beside the navigation, never over it
    keepNoticesOff(this);
    // painted white edge to edge: the shell below is not filled first at every repaint
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    NavigationItem::Style style;
    style.color = AppColors::muted;
    style.selectedColor = AppColors::amber;
    style.iconSize = 22;
    style.selectedIconSize = 22;
    style.labelSize = 10;
    style.selectedLabelSize = 10;
    style.selectedLabelBold = false;

    // A common form for both sources, so the "more" entry, which is not taken from the destination
    // list, goes through the same loop as the others.
    struct Entry
    {
        AppIcon icon;
        QString label;
        QString key;
    };
    QList<Entry> entries;
    // Positions below bottomBarMoreIndex are the same in the bar and in railDestinations(), so one
    // index serves both; the "more" entry then lands exactly on bottomBarMoreIndex.
    for (int i = 0; i < bottomBarMoreIndex; ++i) {
        const DestinationEntry &d = railDestinations().at(i);
        entries.append({d.icon, d.label, d.key});
    }
    entries.append({AppIcon::moreHoriz, QStringLiteral("المزيد"), QStringLiteral("more")});

    auto *row = new QHBoxLayout(this);
    // The one pixel on top keeps the items off the line drawn in paintEvent.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    auto *keys = new ArrowKeyNavigation(ArrowKeyNavigation::Axis::horizontal, this);
    for (int i = 0; i < entries.size(); ++i) {
        auto *item = new NavigationItem(entries[i].icon, entries[i].label, style, this);
        item->setObjectName(QStringLiteral("nav_bar_") + entries[i].key);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The index is captured by value. The check matters because calling an empty std::function
        // throws.
        connect(item, &QAbstractButton::clicked, this, [this, i] {
            if (m_onTap)
                m_onTap(i);
        });
        m_items.append(item);
        keys->add(item);
        row->addWidget(item, 1);
    }
    // Comes after the loop, as it can mark only items already in the list.
    setSelectedIndex(selectedIndex);
}

// An index that matches no item, such as -1, is still stored and leaves all items unselected.
void BottomNavigationBar::setSelectedIndex(int index)
{
    m_selected = index;
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(i == index);
}

// Must go on covering the whole rectangle, because the opaque paint attribute means Qt does not
// clear it first. The line is drawn second, or the white would hide it.
void BottomNavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, 0, width(), 1), AppColors::hairline);
}
