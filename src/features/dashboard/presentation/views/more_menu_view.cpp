/*
 * Builds a scrolling page of tiles from one static table of destinations. The constructor walks
 * the rows in order, puts a heading where the section text changes, and gives each row a tile
 * whose click pushes that destination's screen onto the navigator. Sizes that follow the screen
 * are kept apart in applyScale, which is bound to ScreenScale and works on the column and headings
 * the constructor stored.
 */
#include "features/dashboard/presentation/views/more_menu_view.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/menu_tile.h"
#include "kit/ui/slim_scroll_bar.h"
#include "features/dashboard/presentation/views/dashboard_destinations.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/arrow_key_navigation.h"
#include "kit/ui/screen_scale.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One row of the menu. Rows carry their section's text themselves, and equal text in neighbouring
// rows is what groups them.
struct MoreEntry
{
    QString section;
    QString title;
    QString subtitle;
    Destination destination;
    QColor color;
    QColor tint;
};

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Keep rows of one section together: a section that came up again further down would
// get a second heading.
const QList<MoreEntry> &moreEntries()
{
    static const QList<MoreEntry> entries = {
        {QStringLiteral("إدارة المتجر"), QStringLiteral("التصنيفات وأقسام المنتجات"),
         QStringLiteral("إدارة الفئات وتصنيف بضاعة المحل"), Destination::categories, QColor(0xD9, 0x77, 0x06),
         QColor(0xFE, 0xF3, 0xC7)},
        {QStringLiteral("إدارة المتجر"), QStringLiteral("المصاريف والمدفوعات"),
         QStringLiteral("سجل مصاريف المحل، الرواتب والفواتير"), Destination::expenses, QColor(0xEF, 0x44, 0x44),
         QColor(0xFE, 0xE2, 0xE2)},
        {QStringLiteral("إدارة المتجر"), QStringLiteral("الموردون (تجار الجملة)"),
         QStringLiteral("سجل الدفعات وحسابات الشركات"), Destination::suppliers, QColor(0x7C, 0x3A, 0xED),
         QColor(0xED, 0xE9, 0xFE)},
        {QStringLiteral("النظام والإحصائيات"), QStringLiteral("التقارير والجرد"),
         QStringLiteral("أرباح، خسائر، جرد المخزون وحركة الصندوق"), Destination::reports, QColor(0x05, 0x96, 0x69),
         QColor(0xD1, 0xFA, 0xE5)},
        {QStringLiteral("النظام والإحصائيات"), QStringLiteral("إعدادات التطبيق"),
         QStringLiteral("سلة المهملات، المعلومات الشخصية، الدعم الفني"), Destination::settings, QColor(0x1A, 0x1A, 0x2E),
         QColor(0xE0, 0xE7, 0xFF)},
    };
    return entries;
}

} // namespace

MoreMenuView::MoreMenuView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("more_menu"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *bar = new AppGradientBar(QStringLiteral("المزيد"), false, AppGradientBar::darkGradient(), this);
    bar->setTitleSize(18);
    page->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    scroll->setFrameShape(QFrame::NoFrame);
    applySlimScrollBars(scroll);
    // Lets the content follow the viewport's width; otherwise it would keep its own size, and with
    // the horizontal bar off a wider part could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("more_menu_content"));
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    content->setPalette(pal);
    m_column = new QVBoxLayout(content);

    auto *keys = new ArrowKeyNavigation(ArrowKeyNavigation::Axis::vertical, this);
    // Holds the text of the latest heading. The five rows give two headings, one before the first
    // row and one before the fourth, where the text changes.
    QString section;
    for (const MoreEntry &entry : moreEntries()) {
        if (entry.section != section) {
            section = entry.section;
            auto *title = new QLabel(section, content);
            title->setObjectName(QStringLiteral("more_menu_section"));
            title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
            m_sectionTitles.append(title);
            m_column->addWidget(title);
        }
        MenuTile::Style style;
        style.iconColor = entry.color;
        style.iconTint = entry.tint;
        auto *tile = new MenuTile(destinationEntry(entry.destination).icon, entry.title, entry.subtitle, style, content);
        tile->setObjectName(QStringLiteral("more_tile_") + destinationEntry(entry.destination).key);
        // Copied by value because the click handler runs long after this loop has ended.
        const Destination destination = entry.destination;
        // The navigator is looked up at the click, not kept from construction; with none found,
        // the click does nothing and no screen is created.
        connect(tile, &QAbstractButton::clicked, this, [this, destination] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->push(createDestinationScreen(destination));
        });
        m_tiles.append(tile);
        keys->add(tile);
        m_column->addWidget(tile);
    }
    // Takes up the spare height on a tall window, so the tiles stay together at the top.
    m_column->addStretch(1);
    // Passes ownership of the parentless content to the scroll area, once its layout is in place.
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
    // Bound last, since applyScale uses m_column and the headings.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

// Sets every size afresh from the current scale, so repeated calls do not add up.
void MoreMenuView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_column->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(20));
    m_column->setSpacing(s.hi(10));
    for (QLabel *title : std::as_const(m_sectionTitles)) {
        title->setFont(AppTheme::font(12, QFont::Bold));
        // The top margin adds to the column's spacing: before scaling, the second heading's text
        // area starts 10 + 8 = 18 below the tile above it, but ends 10 above its own first tile.
        title->setContentsMargins(s.wi(4), s.hi(8), s.wi(4), 0);
    }
}
