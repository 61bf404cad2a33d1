/*
 * Lays out an account list screen and switches it between a narrow and a desktop form. The widgets
 * of both forms are built once and kept; applyLayout shows, hides and reconfigures them according
 * to m_layoutClass. A screen supplies its tiles through setTiles, announces rows through showRows,
 * and gets presses and search text back as signals. m_panelWanted holds the wish for an open panel
 * while the window is too narrow to show one. The row height is set in both applyLayout and
 * applyScale, since a change of form or of scale can alter it.
 */
#include "core/widgets/account_list_scaffold.h"

#include "core/widgets/app_bar_add_button.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_search_bar.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/layout_class_switch.h"
#include "core/widgets/list_content_area.h"
#include "core/widgets/pagination_loader.h"
#include "core/widgets/responsive_layout.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/side_panel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Used in list mode alone; the desktop grid is not given this height.
constexpr double kRowHeight = 76;  // design units
}

AccountListScaffold::AccountListScaffold(const Setup &setup, QWidget *parent) : QWidget(parent), m_accent(setup.accent)
{
    // rows and the floating button on narrow windows, cards, the add button and the panel on desktop
    m_layoutClass = new LayoutClassSwitch(this, [this](bool desktop) {
        // The frame is rearranged before the signal goes out, so a listener already finds the new
        // form in place.
        applyLayout();
        Q_EMIT layoutChanged(desktop);
    });
    // Without auto-fill the widget would not paint the palette's window colour set below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *main = new QWidget(this);
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch gives the main column all the width that the side panel leaves.
    row->addWidget(main, 1);

    m_appBar = new AppGradientBar(setup.title, setup.backButton, setup.gradient, main);
    m_appBarAdd = new AppBarAddButton([this] { Q_EMIT appBarAddPressed(); }, m_appBar);
    m_appBarAdd->setObjectName(setup.key + QStringLiteral("_app_bar_add"));
    m_appBarAdd->setAccessibleName(setup.addName);
    m_appBar->addActionWidget(m_appBarAdd);
    column->addWidget(m_appBar);

    m_searchRow = new QWidget(main);
    auto *searchLayout = new QHBoxLayout(m_searchRow);
    m_search = new AppSearchBar(setup.searchHint, [this](const QString &text) { Q_EMIT searchChanged(text); },
                                setup.searchFill.value_or(Qt::white), m_searchRow);
    m_search->setObjectName(setup.key + QStringLiteral("_search"));
    m_search->lineEdit()->setAccessibleName(setup.searchHint);
    m_desktopAdd = new IconButton(AppIcon::addCircleOutline, setup.accent, m_searchRow);
    m_desktopAdd->setObjectName(setup.key + QStringLiteral("_add"));
    m_desktopAdd->setToolTip(setup.addName);
    m_desktopAdd->setAccessibleName(setup.addName);
    // The three add buttons have a signal each, so the screen can tell which one was pressed.
    connect(m_desktopAdd, &QAbstractButton::clicked, this, &AccountListScaffold::desktopAddPressed);
    searchLayout->addWidget(m_search, 1);
    searchLayout->addWidget(m_desktopAdd);
    column->addWidget(m_searchRow);

    m_content = new ListContentArea(setup.accent, main);
    m_content->setObjectName(setup.key + QStringLiteral("_content"));
    // The content area takes the height left under the title bar and the search row.
    column->addWidget(m_content, 1);
    m_content->list()->setFooter(new PaginationLoader(setup.accent));
    m_content->list()->setAccessibleName(setup.title);

    m_panel = new SidePanel(SidePanel::defaultWidth, this);
    m_panel->setObjectName(setup.key + QStringLiteral("_panel"));
    m_panelFrame = new DetailsPanelFrame(setup.panelTitle);
    m_panel->setContent(m_panelFrame);
    row->addWidget(m_panel);

    // Belongs to no layout, so it floats over the list and takes no place in the column. Being
    // created after its siblings, it is stacked above them.
    m_fab = new FloatingActionButton(AppIcon::add, setup.accent, setup.addName, main);
    m_fab->setObjectName(setup.key + QStringLiteral("_add_btn"));
    connect(m_fab, &QAbstractButton::clicked, this, &AccountListScaffold::floatingAddPressed);

    // Comes after all the widgets are built: applyScale and applyLayout reach the search row, the
    // buttons, the list and the panel.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    m_layoutClass->update();  // the window's class now; nobody listens for the change yet
}

LazyListView *AccountListScaffold::list() const
{
    return m_content->list();
}

// Wraps the screen's functions before giving them to the list: creation also connects the click,
// and binding also sets the shape. The screen's own code need not know which form is showing.
void AccountListScaffold::setTiles(std::function<AccountTile *()> create, std::function<void(AccountTile *, int)> bind,
                                   std::function<QString(int)> key)
{
    list()->setRowFactory(
        [this, create = std::move(create)]() -> QWidget * {
            AccountTile *tile = create();
            // The index is looked up at the moment of the click. A tile can be bound to another
            // row later, so an index captured here could point to the wrong account.
            connect(tile, &AccountTile::clicked, this, [this, tile] { Q_EMIT tileClicked(list()->indexOfWidget(tile)); });
            return tile;
        },
        [this, bind = std::move(bind)](QWidget *widget, int index) {
            auto *tile = static_cast<AccountTile *>(widget);
            // Set at each binding and not at creation, so one tile can serve as a row and later as
            // a card. applyLayout resets the list after a switch to have this run again.
            tile->setShape(isDesktopLayout() ? AccountTile::Shape::card : AccountTile::Shape::row);
            bind(tile, index);
        });
    list()->setKeyFunction(std::move(key));
}

void AccountListScaffold::setPanelOpen(bool open)
{
    // The wish is stored even when it can't be met. Asked to open on a narrow window, the panel
    // stays shut, and applyLayout opens it once the window is wide.
    m_panelWanted = open;
    m_panel->setOpen(isDesktopLayout() && open);
}

void AccountListScaffold::showRows(int count, bool appended)
{
    // Asked before showList below changes the answer. If something other than the list was
    // showing, even an appended page goes through a full reset.
    const bool listShown = m_content->shown() == ListContentArea::Shown::list;
    if (appended && listShown)
        list()->setCount(count);
    else
        list()->reset(count);
    m_content->showList();
}

void AccountListScaffold::applyLayout()
{
    m_appBar->setVisible(!isDesktopLayout());
    m_fab->setVisible(!isDesktopLayout());
    m_desktopAdd->setVisible(isDesktopLayout());
    // The function itself is passed, not a column count, so the number of columns can follow the
    // grid's width.
    if (isDesktopLayout())
        list()->setGridMode(ResponsiveLayout::gridColumnsForWidth, 2.2);
    else
        list()->setListMode(ScreenScale::instance().hi(kRowHeight));
    // the panel only shows on desktop; what it shows stays for when the window is wide again
    m_panel->setVisible(isDesktopLayout());
    m_panel->setOpen(isDesktopLayout() && m_panelWanted, false);
    // rows become cards and back
    list()->reset(list()->count());
}

void AccountListScaffold::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_searchRow->layout()->setContentsMargins(s.wi(16), s.hi(12), s.wi(16), s.hi(8));
    m_searchRow->layout()->setSpacing(s.wi(8));
    // One width-scaled number for both sides keeps the button square.
    const int addSize = s.wi(40);
    m_desktopAdd->setFixedSize(addSize, addSize);
    m_search->setFixedHeight(s.hi(48));
    list()->setSpacing(s.wi(10));
    list()->setContentMargins(QMargins(s.wi(16), s.hi(4), s.wi(16), s.hi(16)));
    // Skipped on desktop, where setting list mode would undo the grid chosen in applyLayout.
    if (!isDesktopLayout())
        list()->setListMode(s.hi(kRowHeight));
}
