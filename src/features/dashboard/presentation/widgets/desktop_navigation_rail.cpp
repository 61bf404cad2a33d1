/*
 * Builds a vertical rail with a logo disc, a name and one item for each rail destination, over a
 * painted gradient. Clicks go out by index through a callback, while the marked item changes only
 * through setSelectedIndex. The constructor creates the widgets once; applyScale then sizes the
 * disc, margins and name whenever ScreenScale calls it.
 */
#include "features/dashboard/presentation/widgets/desktop_navigation_rail.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/asset_image_loader.h"
#include "features/dashboard/presentation/views/dashboard_destinations.h"
#include "features/dashboard/presentation/widgets/navigation_item.h"
#include "kit/ui/arrow_key_navigation.h"
#include "kit/ui/screen_scale.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Not scaled, unlike the margins and the logo inside it, which must fit within this width at every
// scale.
constexpr int kRailWidth = 72;
}

DesktopNavigationRail::DesktopNavigationRail(int selectedIndex, std::function<void(int)> onDestinationSelected,
                                             QWidget *parent)
    : QWidget(parent), m_onSelected(std::move(onDestinationSelected))
{
    setObjectName(QStringLiteral("navigation_rail"));
    // notices stand beside the navigation, never over it
    keepNoticesOff(this);
    // its gradient covers every pixel: the shell below is not filled first at every repaint
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedWidth(kRailWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    m_logoDisc = new QWidget(this);
    // The style sheet in applyScale selects the disc by this name, so the two must change
    // together; the selector also keeps the white background off the logo inside.
    m_logoDisc->setObjectName(QStringLiteral("navigation_rail_logo"));
    m_logoDisc->setAttribute(Qt::WA_StyledBackground);
    m_logo = new AssetImageLoader(QStringLiteral("assets/images/logo.png"), 32.0, 32.0, BoxFit::cover, m_logoDisc);
    auto *discLayout = new QVBoxLayout(m_logoDisc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    discLayout->addWidget(m_logo, 0, Qt::AlignCenter);
    column->addWidget(m_logoDisc, 0, Qt::AlignHCenter);

    m_name = new QLabel(QStringLiteral("VORTELAN"), this);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.7);"));
    column->addWidget(m_name);

    NavigationItem::Style style;
    style.color = QColor(255, 255, 255, 138);       // icons: white at 54 %
    style.labelColor = QColor(255, 255, 255, 179);  // labels: white at 70 %
    style.selectedColor = AppColors::amber;
    // The amber tone at 64 of 255, about 25 % opaque, so the gradient shows through.
    style.mark = QColor(0xF5, 0x9E, 0x0B, 64);
    style.iconSize = 20;
    style.selectedIconSize = 22;
    style.labelSize = 8;
    style.selectedLabelSize = 9;

    auto *keys = new ArrowKeyNavigation(ArrowKeyNavigation::Axis::vertical, this);
    const auto &entries = railDestinations();
    // The position in railDestinations() is the index given to the callback and the one
    // setSelectedIndex expects, so reordering that list changes what both mean.
    for (int i = 0; i < entries.size(); ++i) {
        auto *item = new NavigationItem(entries[i].icon, entries[i].label, style, this);
        item->setObjectName(QStringLiteral("nav_rail_") + entries[i].key);
        connect(item, &QAbstractButton::clicked, this, [this, i] {
            if (m_onSelected)
                m_onSelected(i);
        });
        m_items.append(item);
        keys->add(item);
        column->addWidget(item);
    }
    // Has to stay the column's last entry, because applyScale finds it by that position.
    column->addStretch(1);
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    setSelectedIndex(selectedIndex);
}

// Goes through all items, so the earlier mark is cleared in the same pass; an index outside the
// list leaves none marked.
void DesktopNavigationRail::setSelectedIndex(int index)
{
    m_selected = index;
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(i == index);
}

void DesktopNavigationRail::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    // The cast is unchecked and relies on the constructor having installed a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->setContentsMargins(s.wi(4), s.hi(16), s.wi(4), s.hi(12));
    column->setSpacing(s.hi(2));
    // One value drives disc, logo and both roundings, which keeps them concentric circles. With 32
    // the radius is 16 for both; with an odd 33 the style sheet gets 16 by whole-number division
    // and the logo 16.5.
    const int disc = s.wi(32);
    m_logoDisc->setFixedSize(disc, disc);
    m_logoDisc->setStyleSheet(QStringLiteral("#navigation_rail_logo { background: white; border-radius: %1px; }").arg(disc / 2));
    m_logo->setBoxSize(disc, disc);
    m_logo->setFixedSize(disc, disc);
    m_logo->setCornerRadius(disc / 2.0);
    m_name->setFont(AppTheme::font(7, QFont::Bold));
    // Index count() - 1 is the stretch behind the items, which takes the spare height and holds
    // them at the top.
    column->setStretch(column->count() - 1, 1);
}

// The gradient is made anew at each paint from the current height, so its end colour meets the
// bottom edge after a resize.
void DesktopNavigationRail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, AppColors::ink);
    gradient.setColorAt(1, AppColors::inkDeep);
    p.fillRect(rect(), gradient);
}
