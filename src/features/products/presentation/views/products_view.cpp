/*
 * Shows a searchable, category-filtered product screen in two layouts and drives it from one
 * ProductsBloc. User actions add events to the bloc; each state change then goes to render, which
 * picks the body page, and to react, which shows the passing messages. The narrow layout uses a
 * list, a title bar and a floating button, the desktop layout a grid, an add button in the header
 * and a side panel. Both lists read the same m_shown by index, so it has to be replaced before a
 * list gets its new count. Pages and dialogs are awaited in coroutines that check whether the view
 * still exists before touching it.
 */
#include "features/products/presentation/views/products_view.h"

#include "core/di/service_locator.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_search_bar.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/delete_confirmation.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/layout_class_switch.h"
#include "core/widgets/page_route.h"
#include "core/widgets/pagination_loader.h"
#include "core/widgets/responsive_layout.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/plain_text.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/products/data/models/product_map.h"
#include "features/products/presentation/bloc/products_bloc.h"
#include "features/products/presentation/views/product_details_view.h"
#include "features/products/presentation/views/product_form_view.h"
#include "features/products/presentation/widgets/product_card.h"
#include "features/products/presentation/widgets/product_side_panel.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/check_tap.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/linear_progress_bar.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/side_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The values are indexes into m_body, so their order must match the order in which the constructor
// adds the pages and the order of the names in bodyName.
enum BodyPage { loadingPage, emptyPage, listPage, gridPage, errorPage, blankPage };

// A white bar with a hairline under it.
class HeaderBar : public QWidget
{
public:
    // painted white edge to edge: the screen below is not filled first at every repaint
    explicit HeaderBar(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    // WA_OpaquePaintEvent promises Qt that every pixel is painted here, so the fill must cover the
    // whole rect. The hairline goes on the last pixel row, height() - 1, since a line at height()
    // would fall outside the widget.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(AppColors::hairline);
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

// Callers put the returned wrapper, not the bare scroll area, into the body stack.
PullToRefresh *pullable(QAbstractScrollArea *area)
{
    auto *pull = new PullToRefresh(area);
    pull->setIndicatorColor(AppColors::amber);
    return pull;
}

// Products are matched by this text, since a reload can bring the same product with other data. A
// map without a readable id gives an empty string, so callers need no case for a missing one.
QString idText(const ProductRef &product)
{
    return ProductMap::text(product.map(), "id").value_or(QString());
}
} // namespace

// Builds everything in dependency order: the bloc before the widgets whose callbacks add events to
// it, and the lists, chips and bars before the scale callback that sizes them.
ProductsView::ProductsView(QWidget *parent) : QWidget(parent)
{
    // the bars of each layout are made below; they are switched at the first show or resize
    m_layoutClass = new LayoutClassSwitch(this, [this](bool desktop) { applyLayoutClass(desktop); });
    setObjectName(QStringLiteral("products_view"));
    setWindowTitle(QStringLiteral("المنتجات"));
    // This fill is the backdrop of the whole screen. The list, chip and empty-page viewports turn
    // their own fill off so that what lies behind them shows through.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    m_bloc = new ProductsBloc(sl.get<CategoriesRepository>(), sl.get<ProductsRepository>(), this);
    provideBloc<ProductsBloc>(this, m_bloc);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // narrow windows: a white title bar with an add pill
    m_appBar = new HeaderBar(this);
    m_appBar->setObjectName(QStringLiteral("products_app_bar"));
    auto *barRow = new QHBoxLayout(m_appBar);
    auto *title = new QLabel(QStringLiteral("المنتجات"), m_appBar);
    title->setObjectName(QStringLiteral("products_title"));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    barRow->addWidget(title, 1);
    m_appBarAdd = new QPushButton(AppIcons::icon(AppIcon::add, Qt::white), QStringLiteral("إضافة"), m_appBar);
    m_appBarAdd->setObjectName(QStringLiteral("products_bar_add"));
    m_appBarAdd->setCursor(Qt::PointingHandCursor);
    connect(m_appBarAdd, &QPushButton::clicked, this, [this] { _navigateToAdd(); });
    barRow->addWidget(m_appBarAdd);
    root->addWidget(m_appBar);

    // The main column takes all the stretch, and the side panel joins this row later without any,
    // so the panel's width is taken from the column.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    root->addLayout(row, 1);
    auto *main = new QWidget(this);
    auto *mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    row->addWidget(main, 1);

    // the header: search, the desktop add button, the chips or a progress line
    m_header = new HeaderBar(main);
    auto *headerColumn = new QVBoxLayout(m_header);
    auto *searchRow = new QHBoxLayout;
    // The callback carries the field's text, while the pull, retry and after-save reloads send
    // LoadProducts without it.
    m_search = new AppSearchBar(QStringLiteral("ابحث عن منتج بالاسم..."),
                                [this](const QString &text) { m_bloc->add(LoadProducts{text}); });
    m_search->setObjectName(QStringLiteral("products_search"));
    m_search->lineEdit()->setAccessibleName(QStringLiteral("ابحث عن منتج بالاسم..."));
    searchRow->addWidget(m_search, 1);
    m_desktopAdd = new IconButton(AppIcon::addCircleOutline, AppColors::amber, m_header);
    m_desktopAdd->setObjectName(QStringLiteral("products_add"));
    m_desktopAdd->setToolTip(QStringLiteral("إضافة منتج"));
    m_desktopAdd->setAccessibleName(QStringLiteral("إضافة منتج"));
    connect(m_desktopAdd, &QAbstractButton::clicked, this, [this] { _navigateToAdd(); });
    searchRow->addWidget(m_desktopAdd);
    headerColumn->addLayout(searchRow);

    // Page 0 holds the chips and page 1 the progress line. render shows page 0 only for
    // ProductsLoaded, so the order of the two addWidget calls matters.
    m_chipStack = new QStackedWidget(m_header);
    m_chipLine = new QWidget;
    auto *chipRow = new QHBoxLayout(m_chipLine);
    chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipsForward = new IconButton(AppIcon::chevronStart, AppColors::muted, m_chipLine);
    m_chipsForward->setObjectName(QStringLiteral("chips_forward"));
    m_chipsForward->setToolTip(QStringLiteral("التصنيفات التالية"));
    m_chipsForward->setAccessibleName(QStringLiteral("التصنيفات التالية"));
    connect(m_chipsForward, &QAbstractButton::clicked, this, [this] { scrollChips(150); });
    m_chipScroll = new QScrollArea(m_chipLine);
    m_chipScroll->setObjectName(QStringLiteral("chip_scroll"));
    m_chipScroll->setFocusPolicy(Qt::NoFocus);  // the chips are the stops; a focused chip is scrolled into view
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With few chips the row grows to the viewport's width and its trailing stretch takes up the
    // spare room; with many it keeps its minimum width and scrolls.
    m_chipScroll->setWidgetResizable(true);
    m_chips = new QWidget;
    m_chips->setObjectName(QStringLiteral("chip_row"));
    m_chipsLayout = new QHBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chipScroll->setWidget(m_chips);
    // a chip the keyboard reaches is scrolled into view; after the area's own try, which scrolls
    // a right-to-left row the wrong way
    connect(qApp, &QApplication::focusChanged, m_chipScroll, [this](QWidget *, QWidget *now) {
        // The signal reports focus changes of the whole application, so all but those landing
        // inside the chip row are dropped. A null widget means that no widget has the focus now.
        if (!now || !m_chips->isAncestorOf(now))
            return;
        // The call is queued, so by the time it runs rebuildChips may have deleted the chip or the
        // focus may have moved on; the guarded pointer and the focus check cover both.
        QMetaObject::invokeMethod(m_chipScroll, [this, chip = QPointer<QWidget>(now)] {
            if (!chip || !chip->hasFocus())
                return;
            QWidget *viewport = m_chipScroll->viewport();
            // A chip counts as shown only when both its edges lie inside the viewport. This is
            // measured afresh after each step, because scrolling moves the chip.
            const auto shown = [&] {
                const int x = chip->mapTo(viewport, QPoint()).x();
                return x >= 0 && x + chip->width() <= viewport->width();
            };
            // Nothing moves when the chip is already in view. Otherwise the search starts at the
            // minimum: with a range of 0 to 20 it tries 0, 8, 16 and 20. The stop at the maximum
            // also ends the loop for a chip wider than the viewport, which can never be fully
            // shown.
            QScrollBar *bar = m_chipScroll->horizontalScrollBar();
            // in steps, the last one landing on the end itself, which a step may overshoot
            for (int value = bar->minimum(); !shown(); value = std::min(value + 8, bar->maximum())) {
                bar->setValue(value);
                if (value == bar->maximum())
                    break;
            }
        }, Qt::QueuedConnection);
    });
    m_chipScroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns this fill on for the widget it is given, so switching it off
    // has to come after that call.
    m_chips->setAutoFillBackground(false);
    m_chipsBack = new IconButton(AppIcon::chevronEnd, AppColors::muted, m_chipLine);
    m_chipsBack->setObjectName(QStringLiteral("chips_back"));
    m_chipsBack->setToolTip(QStringLiteral("التصنيفات السابقة"));
    m_chipsBack->setAccessibleName(QStringLiteral("التصنيفات السابقة"));
    connect(m_chipsBack, &QAbstractButton::clicked, this, [this] { scrollChips(-150); });
    chipRow->addWidget(m_chipsForward);
    chipRow->addWidget(m_chipScroll, 1);
    chipRow->addWidget(m_chipsBack);
    m_chipStack->addWidget(m_chipLine);
    auto *progressHolder = new QWidget;
    auto *progressColumn = new QVBoxLayout(progressHolder);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    m_progress = new LinearProgressBar(AppColors::amber, progressHolder);
    m_progress->setObjectName(QStringLiteral("products_progress"));
    progressColumn->addStretch(1);
    progressColumn->addWidget(m_progress);
    progressColumn->addStretch(1);
    m_chipStack->addWidget(progressHolder);
    headerColumn->addWidget(m_chipStack);
    mainColumn->addWidget(m_header);

    m_body = new QStackedWidget(main);
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new ProgressSpinner(AppColors::amber, 3, loading);
    spinner->setFixedSize(36, 36);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    // The empty message sits in a scroll area because the pull gesture wraps one; this way an
    // empty result can be refreshed like a full one.
    auto *emptyScroll = new QScrollArea;
    emptyScroll->setFrameShape(QFrame::NoFrame);
    emptyScroll->setWidgetResizable(true);
    emptyScroll->setWidget(new EmptyState(QStringLiteral("لا توجد منتجات حالياً"), AppIcon::inventory));
    emptyScroll->widget()->setAutoFillBackground(false);
    emptyScroll->viewport()->setAutoFillBackground(false);
    m_emptyPull = pullable(emptyScroll);
    m_body->addWidget(m_emptyPull);

    // List and grid both live as long as the view, but showProducts fills only the one of the
    // current layout and empties the other.
    m_list = makeProductList(false);
    m_listPull = pullable(m_list);
    m_body->addWidget(m_listPull);
    m_grid = makeProductList(true);
    m_gridPull = pullable(m_grid);
    m_body->addWidget(m_gridPull);

    m_error = new ErrorState(QString(), [this] { m_bloc->add(LoadProducts{}); });
    m_body->addWidget(m_error);
    // A bare widget serves as blankPage, the last index of the enum.
    m_body->addWidget(new QWidget);
    mainColumn->addWidget(m_body, 1);

    // a pull reloads page 1 without a search and ends at once; the field keeps its text
    for (PullToRefresh *pull : {m_listPull, m_gridPull, m_emptyPull}) {
        connect(pull, &PullToRefresh::refreshRequested, this, [this, pull] {
            m_bloc->add(LoadProducts{});
            pull->finishRefresh();
        });
    }

    // the desktop side panel, at the left edge in a right-to-left window
    m_panel = new SidePanel(SidePanel::defaultWidth, this);
    m_panel->setObjectName(QStringLiteral("products_side_panel"));
    // The panel only reports what was asked for. Closing, editing and deleting are done by this
    // view, which owns the selection.
    m_panelContent = new ProductSidePanel;
    m_panel->setContent(m_panelContent);
    connect(m_panelContent, &ProductSidePanel::closeRequested, this, [this] { select(std::nullopt); });
    connect(m_panelContent, &ProductSidePanel::editRequested, this, [this](const ProductRef &p) { editSelected(p); });
    connect(m_panelContent, &ProductSidePanel::deleteRequested, this,
            [this](const ProductRef &p) { deleteSelected(p); });
    row->addWidget(m_panel);

    m_fab = new FloatingActionButton(AppIcon::add, AppColors::amber, QStringLiteral("إضافة منتج"), this);
    m_fab->setObjectName(QStringLiteral("products_add_fab"));
    connect(m_fab, &QAbstractButton::clicked, this, [this] { _navigateToAdd(); });

    // The callback touches the bar, header, chips and both lists, so it may only be bound once all
    // of them exist.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    m_bloc->add(LoadProducts{});
    // Draws whatever state the bloc is in by now. The connection follows afterwards, so react does
    // not run for this first drawing and only later changes can raise a message.
    render(m_bloc->state());
    connect(m_bloc, &BlocBase::stateChanged, this, [this] {
        render(m_bloc->state());
        react(m_bloc->state());
    });
}

// As a child object the bloc is deleted later, in the base class destructor; it is closed here
// while the members of this view are still intact.
ProductsView::~ProductsView()
{
    m_bloc->close();
}

// Makes a list or grid whose rows are product cards. One callback creates a card without a
// product, the other binds it to an index of m_shown, so a card may be bound again to a different
// product.
LazyListView *ProductsView::makeProductList(bool grid)
{
    auto *view = new LazyListView;
    view->setObjectName(grid ? QStringLiteral("products_grid") : QStringLiteral("products_list"));
    view->setAccessibleName(QStringLiteral("المنتجات"));
    view->viewport()->setAutoFillBackground(false);
    const ProductCard::Style style = grid ? ProductCard::Style::grid : ProductCard::Style::list;
    view->setRowFactory(
        [this, style]() -> QWidget * {
            auto *card = new ProductCard(style);
            // The card itself is passed along because onCardActivated decides by the card's style,
            // not only by its product.
            connect(card, &ProductCard::activated, this,
                    [this, card](const ProductRef &product) { onCardActivated(card, product); });
            return card;
        },
        [this](QWidget *row, int index) {
            // at() throws for an index past the end, so the list's count must not run ahead of
            // m_shown. The cast below holds because the factory above makes nothing but
            // ProductCard rows.
            const ProductRef &product = m_shown.at(std::size_t(index));
            const bool selected = m_selected && idText(*m_selected) == idText(product);
            static_cast<ProductCard *>(row)->setProduct(product, selected);
        });
    // Keys come from the id and not from the index, so a product with id 7 has the key product_7
    // wherever it stands.
    view->setKeyFunction([this](int index) { return QStringLiteral("product_") + idText(m_shown.at(std::size_t(index))); });
    view->setFooter(new PaginationLoader(AppColors::amber));
    // The grid works out its columns from the width it is given, so it is set up once. The list
    // needs a scaled card height instead, which applyScale sets.
    if (grid)
        view->setGridMode([](int width) { return ResponsiveLayout::gridColumnsForWidth(width); }, 1.1);
    connect(view, &LazyListView::nearEnd, this, &ProductsView::_onScroll);
    return view;
}

// Names the page on show by its BodyPage index, for example 3 gives grid. The index is valid
// because the constructor has filled the stack.
QString ProductsView::bodyName() const
{
    static const char *names[] = {"loading", "empty", "list", "grid", "error", "blank"};
    return QString::fromLatin1(names[m_body->currentIndex()]);
}

// Sets again every size that depends on the window scale. Fonts and style sheets hold plain pixel
// values, so they do not follow a scale change by themselves.
void ProductsView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    const int pad = s.wi(16);
    m_appBar->layout()->setContentsMargins(pad, s.hi(8), pad, s.hi(8));
    // The bar never gets lower than 48 pixels: a scaled height of 42 is raised to 48, one of 60
    // stays.
    m_appBar->setFixedHeight(std::max(48, s.hi(56)));
    for (QLabel *label : m_appBar->findChildren<QLabel *>())
        label->setFont(AppTheme::font(17, QFont::Bold));
    m_appBarAdd->setFont(AppTheme::font(12, QFont::Bold));
    // Each arg fills the lowest marker still open, so the calls must keep this order: fill colour,
    // radius, vertical padding, horizontal padding, focus colour.
    m_appBarAdd->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                              " border-radius: %2px; padding: %3px %4px; }"
                                              "QPushButton:focus { border: 2px solid %5; }")
                                   .arg(AppColors::amber.name())
                                   .arg(s.ri(16))
                                   .arg(s.hi(5))
                                   .arg(s.wi(14))
                                   .arg(AppColors::ink.name()));
    m_header->layout()->setContentsMargins(pad, s.hi(12), pad, s.hi(10));
    static_cast<QVBoxLayout *>(m_header->layout())->setSpacing(s.hi(10));
    m_desktopAdd->setFixedSize(s.wi(40), s.wi(40));
    m_chipsLayout->setSpacing(s.wi(8));
    fitChipRow();
    for (IconButton *arrow : {m_chipsForward, m_chipsBack})
        arrow->setFixedSize(s.wi(28), s.wi(28));
    m_list->setListMode(ProductCard::listCardHeight());
    m_list->setSpacing(s.hi(8));
    m_list->setContentMargins(QMargins(pad, s.hi(12), pad, s.hi(12) + 72));  // clear of the floating button
    m_grid->setSpacing(s.wi(12));
    m_grid->setContentMargins(QMargins(pad, s.hi(12), pad, s.hi(12)));
    // Chips get their font and padding when they are made, so a new scale needs new chips.
    // Forgetting the remembered values defeats the early return in rebuildChips; the -1 does so
    // even when there are no categories and the selected id is 0.
    m_chipCategories.clear();
    m_chipSelected = -1;
    if (const auto *loaded = std::get_if<ProductsLoaded>(&m_bloc->state()))
        rebuildChips(*loaded);
}

// Switches the controls that belong to one layout only, then moves the products to the other list.
void ProductsView::applyLayoutClass(bool desktop)
{
    m_appBar->setVisible(!desktop);
    m_fab->setVisible(!desktop);
    m_desktopAdd->setVisible(desktop);
    m_chipsForward->setVisible(desktop);
    m_chipsBack->setVisible(desktop);
    // the panel belongs to the desktop layout; the selection stays for when it comes back
    m_panel->setVisible(desktop);
    m_panel->setOpen(desktop && m_selected.has_value(), false);
    m_fab->raise();
    // The body still shows the old layout's page, so showProducts finds neither an append nor an
    // unchanged list and fills the new one from scratch.
    render(m_bloc->state());
}

// Uses the class the layout was last switched to, so it agrees with the bars on show;
// onCardActivated asks the window itself instead.
LazyListView *ProductsView::activeList() const
{
    return m_layoutClass->isDesktop() ? m_grid : m_list;
}

// Maps a state to one body page. Each page other than a filled list sets m_shownPage to 0, which
// makes the next loaded state reset the list instead of appending to it. m_shown is kept while
// loading or on an error, since the covered rows still read from it.
void ProductsView::render(const ProductsState &state)
{
    const auto *loaded = std::get_if<ProductsLoaded>(&state);
    m_chipStack->setCurrentIndex(loaded ? 0 : 1);
    if (loaded)
        rebuildChips(*loaded);
    if (std::holds_alternative<ProductsLoading>(state)) {
        m_shownPage = 0;
        m_body->setCurrentIndex(loadingPage);
    } else if (loaded) {
        if (loaded->products.empty()) {
            // Both lists are set to zero rows together with the data, so no row is left pointing
            // at an index that no longer exists.
            m_shown.clear();
            m_shownPage = 0;
            m_list->reset(0);
            m_grid->reset(0);
            m_body->setCurrentIndex(emptyPage);
        } else {
            showProducts(*loaded);
        }
    } else if (const auto *error = std::get_if<ProductsError>(&state)) {
        m_shownPage = 0;
        m_error->setMessage(error->message);
        m_body->setCurrentIndex(errorPage);
    } else {
        // States without a page of their own end here, ProductDeleteSuccess among them; react
        // supplies its message.
        m_shownPage = 0;
        m_body->setCurrentIndex(blankPage);
    }
}

// Chooses the gentlest update. With page 1 and 20 products on show, page 2 with 40 only raises the
// count, so scroll position and cards survive. Page 2 with 40 arriving again changes no rows.
// Anything else, such as a new first page after loading, resets the list.
void ProductsView::showProducts(const ProductsLoaded &loaded)
{
    LazyListView *active = activeList();
    LazyListView *other = m_layoutClass->isDesktop() ? m_list : m_grid;
    const int targetPage = m_layoutClass->isDesktop() ? gridPage : listPage;
    // a next page only appends: the cards on show keep their pictures and bindings
    const bool appended = m_shownPage > 0 && loaded.currentPage > m_shownPage
                          && loaded.products.size() > m_shown.size() && m_body->currentIndex() == targetPage
                          && active->count() == int(m_shown.size());
    const bool unchanged = m_shownPage > 0 && loaded.currentPage == m_shownPage
                           && loaded.products.size() == m_shown.size() && m_body->currentIndex() == targetPage
                           && active->count() == int(m_shown.size());
    // Must stand after the two comparisons, which need the old size and page, and before setCount
    // or reset, which make the list read the new products.
    m_shown = loaded.products;
    m_shownPage = loaded.currentPage;
    m_hasMore = loaded.hasMore;
    if (appended)
        active->setCount(int(m_shown.size()));
    else if (!unchanged)
        active->reset(int(m_shown.size()));
    active->setFooterVisible(loaded.hasMore);
    // The hidden list holds no rows, so its count no longer fits when the layout switches back and
    // it is filled anew.
    if (other->count() != 0)
        other->reset(0);
    m_body->setCurrentIndex(targetPage);
}

// Rebuilds the chips only when the categories or the selection changed. Otherwise each further
// page of products would replace them and take the keyboard focus from the chip holding it.
void ProductsView::rebuildChips(const ProductsLoaded &loaded)
{
    if (loaded.categories == m_chipCategories && loaded.selectedCategoryId == m_chipSelected)
        return;
    m_chipCategories = loaded.categories;
    m_chipSelected = loaded.selectedCategoryId;
    // takeAt hands over the layout item but not its button, so both are deleted. The trailing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_chipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ScreenScale &s = ScreenScale::instance();
    const auto chip = [&](const QString &label, qint64 id) {
        // "&" in a name is a letter here, not a shortcut mark
        auto *button = new QPushButton(literalButtonText(label), m_chips);
        button->setAccessibleName(label);
        if (id != 0)
            button->setObjectName(QStringLiteral("cat_filter_%1").arg(id));
        const bool selected = id == loaded.selectedCategoryId;
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        button->setChecked(selected);
        button->setFont(AppTheme::font(12, selected ? QFont::Bold : QFont::Normal));
        // The first arg call fills the two colours in one go; the chained ones after it fill
        // radius, paddings and focus colour in marker order.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                             " border-radius: %3px; padding: %4px %5px; }"
                                             "QPushButton:focus { border: 2px solid %6; }")
                                  .arg(selected ? AppColors::ink.name() : QStringLiteral("#F0F1F5"),
                                       selected ? QStringLiteral("white") : AppColors::muted.darker(140).name())
                                  .arg(s.ri(16))
                                  .arg(s.hi(4))
                                  .arg(s.wi(14))
                                  .arg(AppColors::amber.name()));
        // the selected one as well: a tap always filters; the chip shows the state's choice, not
        // its own toggling
        onCheckTap(button, this, [this, id] { m_bloc->add(FilterProductsByCategory{id}); });
        m_chipsLayout->addWidget(button);
    };
    // Id 0 marks the chip for all products; it is the selected one when the state's
    // selectedCategoryId is 0.
    chip(QStringLiteral("الكل"), 0);
    for (const CategoryModel &category : loaded.categories)
        chip(category.name, category.id);
    m_chipsLayout->addStretch(1);
    fitChipRow();
}

void ProductsView::fitChipRow()
{
    // the row is as tall as its chips: their text grows with the window's width, the row's
    // height with its height, and a chip taller than the row was cut along its edges
    int tallest = 0;
    // Only direct children are measured. rebuildChips deletes the old chips at once and not with
    // deleteLater, so they no longer count here.
    for (const QPushButton *chip : m_chips->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        tallest = std::max(tallest, chip->sizeHint().height());
    // The largest of the three wins: with a scaled height of 36 and a tallest chip of 44 the row
    // is 44 high, and without chips it is still at least 32.
    m_chipStack->setFixedHeight(std::max({32, ScreenScale::instance().hi(40), tallest}));
}

void ProductsView::scrollChips(int delta)
{
    QScrollBar *bar = m_chipScroll->horizontalScrollBar();
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    // The target is clamped to the bar's range, so from 100 with a maximum of 180 a step of 150
    // ends at 180. The animation then deletes itself.
    animation->setEndValue(std::clamp(bar->value() + delta, bar->minimum(), bar->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Handles what happens once per state change and must not be repeated when render runs again for a
// layout switch. At most one message is shown for a state.
void ProductsView::react(const ProductsState &state)
{
    // Only a loaded state says whether its data came from the cache, so other states leave the
    // saved-copy notice as it was.
    if (const auto *loaded = std::get_if<ProductsLoaded>(&state))
        m_savedCopy.update(this, loaded->fromCache);
    if (std::holds_alternative<ProductDeleteSuccess>(state))
        showAppSnackBar(this, deletedMessage(), false);
    else if (const auto *error = std::get_if<ProductsError>(&state))
        showAppSnackBar(this, error->message, true);
    else if (const auto *loaded = std::get_if<ProductsLoaded>(&state); loaded && loaded->loadMoreError)
        showAppSnackBar(this, *loaded->loadMoreError, true);
}

// Asks for the next page when a list nears its end, and only while the current state is loaded and
// reports more.
void ProductsView::_onScroll()
{
    const auto *loaded = std::get_if<ProductsLoaded>(&m_bloc->state());
    if (loaded && loaded->hasMore)
        m_bloc->add(LoadMoreProducts{});
}

// Sets or clears the selection and opens the panel on desktop only. Clearing leaves the last
// product in the panel's content. Cards not visible now need no update, as the row binder compares
// with m_selected when it binds them.
void ProductsView::select(const std::optional<ProductRef> &product)
{
    m_selected = product;
    if (product)
        m_panelContent->setProduct(*product);
    m_panel->setOpen(m_layoutClass->isDesktop() && product.has_value());
    // only the marks of the cards change
    for (QWidget *widget : m_grid->visibleRowWidgets()) {
        auto *card = static_cast<ProductCard *>(widget);
        card->setProduct(card->product(), m_selected && idText(*m_selected) == idText(card->product()));
    }
}

// A card whose style does not fit the window's class, as can happen around a resize, opens the
// dialog. Tapping the selected product again does nothing unless its data differs, in which case
// the panel is filled anew.
void ProductsView::onCardActivated(ProductCard *card, const ProductRef &product)
{
    // the window's class at the moment of the tap decides
    const bool desktop = ResponsiveLayout::isDesktop(this);
    if (card->style() == ProductCard::Style::grid && desktop) {
        if (!m_selected || !(idText(*m_selected) == idText(product) && *m_selected == product))
            select(product);
    } else if (card->style() == ProductCard::Style::list && !desktop) {
        openDetailsPage(product);
    } else {
        openDetailsDialog(product);
    }
}

// The product is taken by value because a reference into m_shown could dangle while the page is
// open. Callers drop the returned task; a QCoro coroutine starts at once and runs on without it.
QCoro::Task<> ProductsView::openDetailsPage(ProductRef product)
{
    QPointer<ProductsView> self(this);
    QCoro::Task<QVariant> shown = PageRoute::push(this, new ProductDetailsView(product, false));
    const QVariant result = co_await shown;
    // The view may have been destroyed during the wait, and the guarded pointer is then null; no
    // member may be used before this check.
    if (!self)
        co_return;
    if (result.toString() == ProductDetailsView::deletedResult())
        showAppSnackBar(self, deletedMessage(), false);
    // A null result means the page was just closed. Any other result reloads the products, a
    // deletion included.
    if (!result.isNull())
        self->m_bloc->add(LoadProducts{});
}

QCoro::Task<> ProductsView::openDetailsDialog(ProductRef product)
{
    // content only: it closes by Escape or its window's close, and nothing follows
    QCoro::Task<QVariant> shown =
        PageRoute::showInDialog(this, new ProductDetailsView(product, true), DialogBox{0.6, 0.8, true, false});
    // Nothing of this view is used after the wait, so no guarded pointer is needed here.
    co_await shown;
}

QCoro::Task<> ProductsView::_navigateToAdd()
{
    QPointer<ProductsView> self(this);
    auto *form = new ProductFormView;
    QVariant result;
    if (ResponsiveLayout::isDesktop(this)) {
        QCoro::Task<QVariant> shown = PageRoute::showInDialog(this, form, DialogBox{0.5, 0.9, false, false});
        result = co_await shown;
    } else {
        QCoro::Task<QVariant> shown = PageRoute::push(this, form);
        result = co_await shown;
    }
    // An empty result converts to false, so a form closed without saving causes no reload. self is
    // tested first because the view may be gone.
    if (self && result.toBool())
        self->m_bloc->add(LoadProducts{});
}

QCoro::Task<> ProductsView::editSelected(ProductRef product)
{
    QPointer<ProductsView> self(this);
    // a copy of the map that was shown
    ProductRef copy(product.map());
    QCoro::Task<QVariant> shown =
        PageRoute::showInDialog(this, new ProductFormView(copy), DialogBox{0.5, 0.9, false, false});
    const QVariant result = co_await shown;
    if (!self || !result.toBool())
        co_return;
    self->m_bloc->add(LoadProducts{});
    // The panel still holds the product as it was before the edit, so the selection is dropped
    // instead of showing outdated values beside the reloaded grid.
    self->select(std::nullopt);
}

// Asks first, then sends the deletion and closes the panel without waiting for the outcome.
// Success or failure comes back as a bloc state, which react reports.
QCoro::Task<> ProductsView::deleteSelected(ProductRef product)
{
    QPointer<ProductsView> self(this);
    QCoro::Task<bool> asked = confirmDeletion(this, QStringLiteral("تأكيد الحذف"),
                                              QStringLiteral("هل أنت متأكد من حذف هذا المنتج؟"));
    const bool yes = co_await asked;
    if (!self || !yes)
        co_return;
    // without a real id there is nothing to delete: the panel stays open
    const std::optional<qint64> id = ProductDetailsView::deletableId(product.map());
    if (!id)
        co_return;
    self->m_bloc->add(DeleteProduct{*id});
    self->select(std::nullopt);
}
