/*
 * Shows the expenses page by page with their total, and leads to adding, editing and deleting
 * them. Clicks, scrolling and refreshes add events to the bloc; each state that comes back goes
 * through render(), which fills the list and the totals, and then react(), which shows notices.
 * The list's callbacks read m_items by index, so m_items has to change before the list learns a
 * new count. One set of widgets serves two layouts: in a desktop window a grid with a side panel
 * for m_selected, otherwise rows, a title bar and a floating button, with the form opened as a
 * page.
 */
#include "features/expenses/presentation/views/expenses_view.h"

#include "core/di/service_locator.h"
#include "core/widgets/app_bar_add_button.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/delete_confirmation.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/form_scaffold.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/list_content_area.h"
#include "core/widgets/pagination_loader.h"
#include "core/widgets/responsive_layout.h"
#include "core/widgets/ui_helpers.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/presentation/bloc/expenses_bloc.h"
#include "features/expenses/presentation/views/expense_form_view.h"
#include "features/expenses/presentation/widgets/expense_card.h"
#include "features/expenses/presentation/widgets/expense_display.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/side_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QColor kAccent = AppColors::red;
const QColor kAccentDeep(0xB9, 0x1C, 0x1C);
const QColor kAccentTint(0xFF, 0xF1, 0xF2);
// Both places that set list mode scale this with hi() and hold it at 56 or more: if hi(76) comes
// to 38, the rows are still 56 high.
constexpr int kRowHeight = 76;  // design units

QLabel *plainLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Expense titles and categories are data. With QLabel's automatic format, a title such as
    // <b>x</b> would appear as a bold x; as plain text it appears as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ExpensesView::ExpensesView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("expenses"));
    setWindowTitle(QStringLiteral("المصاريف"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    // The page's own bloc. The form creates another one for itself, so what is saved there reaches
    // this list only through a new LoadExpenses.
    m_bloc = new ExpensesBloc(sl.get<ExpensesRepository>(), this);
    provideBloc<ExpensesBloc>(this, m_bloc);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // narrow windows: the title bar with back and add
    m_appBar = new AppGradientBar(QStringLiteral("المصاريف"), true, FormScaffold::gradient(kAccent, kAccentDeep), this);
    m_appBar->setObjectName(QStringLiteral("expenses_app_bar"));
    m_appBarAdd = new AppBarAddButton([this] { openAddForm(); });
    m_appBarAdd->setObjectName(QStringLiteral("expenses_bar_add"));
    m_appBarAdd->setAccessibleName(QStringLiteral("إضافة مصروف"));
    m_appBar->addActionWidget(m_appBarAdd);
    root->addWidget(m_appBar);

    // desktop: the total of what is loaded at the start, "إضافة" at the end
    m_desktopHeader = new QWidget(this);
    m_desktopHeader->setObjectName(QStringLiteral("expenses_header"));
    auto *headerRow = new QHBoxLayout(m_desktopHeader);
    m_desktopTotal = plainLabel(m_desktopHeader, QStringLiteral("expenses_header_total"));
    m_desktopTotal->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    headerRow->addWidget(m_desktopTotal);
    headerRow->addStretch(1);
    m_desktopAdd = new QPushButton(AppIcons::icon(AppIcon::add, Qt::white), QStringLiteral("إضافة"), m_desktopHeader);
    m_desktopAdd->setObjectName(QStringLiteral("expenses_add"));
    m_desktopAdd->setAccessibleName(QStringLiteral("إضافة مصروف"));
    m_desktopAdd->setCursor(Qt::PointingHandCursor);
    connect(m_desktopAdd, &QPushButton::clicked, this, [this] { openAddForm(); });
    headerRow->addWidget(m_desktopAdd);
    root->addWidget(m_desktopHeader);

    // narrow windows: the total card above the rows
    m_totalCard = new QWidget;
    m_totalCard->setObjectName(QStringLiteral("expenses_total_card"));
    m_totalCard->setAttribute(Qt::WA_StyledBackground);
    auto *totalColumn = new QVBoxLayout(m_totalCard);
    m_totalCaption = plainLabel(m_totalCard, QStringLiteral("expenses_total_caption"));
    m_totalCaption->setText(QStringLiteral("إجمالي المصاريف المسجّلة"));
    m_totalValue = plainLabel(m_totalCard, QStringLiteral("expenses_total"));
    for (QLabel *label : {m_totalCaption, m_totalValue}) {
        label->setAlignment(Qt::AlignCenter);
        totalColumn->addWidget(label);
    }
    // The holder carries the outer margins, so the card's gradient keeps clear of the window's
    // edges. render() shows and hides the holder, and the card goes with it.
    m_totalHolder = new QWidget(this);
    auto *totalHolderLayout = new QVBoxLayout(m_totalHolder);
    totalHolderLayout->addWidget(m_totalCard);
    root->addWidget(m_totalHolder);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    root->addLayout(row, 1);
    m_content = new ListContentArea(kAccent, this);
    row->addWidget(m_content, 1);

    LazyListView *view = list();
    view->setObjectName(QStringLiteral("expenses_list"));
    view->setAccessibleName(QStringLiteral("المصاريف"));
    // The first callback makes a card, the second fills it for an index. Cards can be filled again
    // for another expense, so what depends on the expense, the layout or the selection belongs in
    // the second.
    view->setRowFactory(
        [this]() -> QWidget * {
            auto *card = new ExpenseCard(m_desktop ? ExpenseCard::Shape::grid : ExpenseCard::Shape::row);
            // The handler captures the card and not an index, so a click acts on the expense the
            // card holds at that moment, even after it has been filled with another one.
            connect(card, &QAbstractButton::clicked, this, [this, card] { onCardPressed(card); });
            return card;
        },
        [this](QWidget *widget, int index) {
            auto *card = static_cast<ExpenseCard *>(widget);
            const nlohmann::json &item = m_items.at(std::size_t(index));
            // Set again at each filling, because a card made in one layout may be filled after the
            // window has changed to the other.
            card->setShape(m_desktop ? ExpenseCard::Shape::grid : ExpenseCard::Shape::row);
            // The selection is compared by expense and not by position, so the mark stays with the
            // right card when rows move after a reload.
            card->setExpense(item, m_selected && ExpenseDisplay::sameExpense(*m_selected, item));
        });
    view->setKeyFunction([this](int index) { return ExpenseDisplay::key(m_items.at(std::size_t(index))); });
    view->setFooter(new PaginationLoader(kAccent));
    view->setEndFraction(0.9);
    connect(view, &LazyListView::nearEnd, this, &ExpensesView::_onScroll);
    // Refreshing and retrying after an error are the same request: the list is loaded from its
    // start.
    connect(m_content, &ListContentArea::refreshRequested, this, [this] { m_bloc->add(LoadExpenses{}); });
    connect(m_content, &ListContentArea::retryRequested, this, [this] { m_bloc->add(LoadExpenses{}); });

    // the desktop side panel, at the left edge in a right-to-left window
    m_panel = new SidePanel(SidePanel::defaultWidth, this);
    m_panel->setObjectName(QStringLiteral("expenses_side_panel"));
    m_panelFrame = new DetailsPanelFrame(QStringLiteral("تفاصيل المصروف"));
    m_panelFrame->setObjectName(QStringLiteral("expense_panel"));
    m_panelBody = new QWidget;
    auto *panelColumn = new QVBoxLayout(m_panelBody);
    m_panelIcon = new QWidget(m_panelBody);
    m_panelIcon->setObjectName(QStringLiteral("expense_panel_icon"));
    m_panelIcon->setAttribute(Qt::WA_StyledBackground);
    auto *iconLayout = new QVBoxLayout(m_panelIcon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    // A starting icon. fillPanel() finds this IconView among the children and gives it the icon of
    // the selected expense's category.
    iconLayout->addWidget(new IconView(AppIcon::shoppingBag, kAccent, 34, m_panelIcon), 0, Qt::AlignCenter);
    panelColumn->addWidget(m_panelIcon, 0, Qt::AlignHCenter);
    m_panelTitle = plainLabel(m_panelBody, QStringLiteral("expense_panel_title"));
    m_panelSubtitle = plainLabel(m_panelBody, QStringLiteral("expense_panel_subtitle"));
    for (QLabel *label : {m_panelTitle, m_panelSubtitle}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        panelColumn->addWidget(label);
    }
    m_panelTitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    m_panelSubtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    m_amountBox = new QWidget(m_panelBody);
    m_amountBox->setObjectName(QStringLiteral("expense_panel_amount_box"));
    m_amountBox->setAttribute(Qt::WA_StyledBackground);
    auto *amountColumn = new QVBoxLayout(m_amountBox);
    m_amountCaption = plainLabel(m_amountBox, QStringLiteral("expense_panel_amount_caption"));
    m_amountCaption->setText(QStringLiteral("المبلغ"));
    m_panelAmount = plainLabel(m_amountBox, QStringLiteral("expense_panel_amount"));
    for (QLabel *label : {m_amountCaption, m_panelAmount}) {
        label->setAlignment(Qt::AlignCenter);
        amountColumn->addWidget(label);
    }
    panelColumn->addWidget(m_amountBox);
    panelColumn->addStretch(1);
    m_panelFrame->setBody(m_panelBody);
    m_panel->setContent(m_panelFrame);
    // Closing the panel means selecting nothing, so the mark on the card goes together with the
    // panel.
    connect(m_panelFrame, &DetailsPanelFrame::closeRequested, this, [this] { select(std::nullopt); });
    connect(m_panelFrame, &DetailsPanelFrame::editRequested, this, [this] { editSelected(); });
    connect(m_panelFrame, &DetailsPanelFrame::deleteRequested, this, [this] { deleteSelected(); });
    row->addWidget(m_panel);

    m_fab = new FloatingActionButton(AppIcon::add, kAccent, QStringLiteral("إضافة مصروف"), this);
    m_fab->setObjectName(QStringLiteral("add_expense_btn"));
    connect(m_fab, &QAbstractButton::clicked, this, [this] { openAddForm(); });

    // render() comes first, so the page already shows the new state when react() puts a notice on
    // it.
    listenTo(m_bloc, this, [this](const ExpensesState &state) {
        render(state);
        react(state);
    });
    // every failure gets its notice, also one that repeats the error on show
    connect(m_bloc, &ExpensesBloc::failed, this, [this](const QString &message) { showAppSnackBar(this, message, true); });
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    // Sets up the list's mode for m_desktop as it stands now. The window itself is first measured
    // in followWindowClass(), when a resize or show event arrives.
    applyLayout();
    m_bloc->add(LoadExpenses{});
    // Draws the state the bloc holds at this moment, so the page has its look without waiting for
    // the listener's first call.
    render(m_bloc->state());
}

ExpensesView::~ExpensesView()
{
    // Told to close here because this body still runs before the child objects are deleted.
    m_bloc->close();
}

LazyListView *ExpensesView::list() const
{
    return m_content->list();
}

namespace {
// A label's text without the isolation marks around its amount.
QString withoutIsolates(QString text)
{
    // render() and fillPanel() put amounts between U+2066, which starts a left-to-right isolate,
    // and U+2069, which ends it. Both are invisible but part of the text, so a comparison with the
    // bare amount would fail if they stayed in.
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}
} // namespace

QString ExpensesView::totalText() const
{
    return withoutIsolates(m_totalValue->text());
}

QString ExpensesView::panelTitle() const
{
    return m_panelTitle->text();
}

QString ExpensesView::panelSubtitle() const
{
    return m_panelSubtitle->text();
}

QString ExpensesView::panelAmount() const
{
    return withoutIsolates(m_panelAmount->text());
}

ExpenseCard *ExpensesView::cardAt(int index) const
{
    // The cast holds because the row factory creates nothing but ExpenseCard widgets. A null
    // pointer would stay null through it.
    return static_cast<ExpenseCard *>(list()->widgetForIndex(index));
}

void ExpensesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followWindowClass();
}

void ExpensesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindowClass();
}

// Runs on each resize and show event, but goes on only when the window crosses between the two
// classes, which spares the list a full reset at every step of a resize. m_layoutKnown lets the
// first call through even when the answer equals the starting value of m_desktop.
void ExpensesView::followWindowClass()
{
    const bool desktop = ResponsiveLayout::isDesktop(this);
    if (m_layoutKnown && desktop == m_desktop)
        return;
    m_layoutKnown = true;
    m_desktop = desktop;
    applyLayout();
}

// Switches every part that differs between the two layouts. m_desktop must be set beforehand,
// since render() and the list's callbacks read it too.
void ExpensesView::applyLayout()
{
    const ScreenScale &s = ScreenScale::instance();
    m_appBar->setVisible(!m_desktop);
    m_fab->setVisible(!m_desktop);
    // The floating button belongs to no layout and lies over the content, so it has to be on top
    // of its sibling widgets.
    m_fab->raise();
    if (m_desktop)
        list()->setGridMode([](int width) { return ResponsiveLayout::gridColumnsForWidth(width); }, 2.0);
    else
        list()->setListMode(std::max(56, s.hi(kRowHeight)));
    // the panel belongs to the desktop; the selection stays for when the window is wide again
    m_panel->setVisible(m_desktop);
    // Open only on the desktop and with an expense selected. m_selected itself is left alone, so a
    // window made narrow and then wide again shows the same expense.
    m_panel->setOpen(m_desktop && m_selected.has_value(), false);
    // Which of the two totals is visible depends on m_desktop as well as on the state, so the
    // current state is drawn again.
    render(m_bloc->state());
    // rows become cards and back
    list()->reset(list()->count());
}

// Sets the sizes, margins and fonts that follow the screen scale. They are gathered here and not
// in the constructor, so that the same code can run again when the scale changes.
void ExpensesView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    const int pad = s.wi(16);
    m_desktopHeader->layout()->setContentsMargins(pad, s.hi(12), pad, s.hi(4));
    m_desktopTotal->setFont(AppTheme::font(14, QFont::Bold));
    m_desktopAdd->setFont(AppTheme::font(12, QFont::Bold));
    m_desktopAdd->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                               " border-radius: %2px; padding: %3px %4px; }"
                                               "QPushButton:focus { border: 2px solid %5; }")
                                    .arg(kAccent.name())
                                    .arg(s.ri(8))
                                    .arg(s.hi(6))
                                    .arg(s.wi(14))
                                    .arg(AppColors::ink.name()));
    m_totalHolder->layout()->setContentsMargins(pad, s.hi(12), pad, s.hi(4));
    m_totalCard->setStyleSheet(QStringLiteral("#expenses_total_card { border-radius: %1px; background:"
                                              " qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %2, stop:1 %3); }")
                                   .arg(s.ri(16))
                                   .arg(kAccent.name(), kAccentDeep.name()));
    m_totalCard->layout()->setContentsMargins(pad, s.hi(14), pad, s.hi(14));
    m_totalCard->layout()->setSpacing(s.hi(4));
    m_totalCaption->setFont(AppTheme::font(13));
    m_totalCaption->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 220);"));
    m_totalValue->setFont(AppTheme::font(26, QFont::Bold));
    m_totalValue->setStyleSheet(QStringLiteral("color: white;"));

    LazyListView *view = list();
    view->setSpacing(m_desktop ? s.wi(12) : s.hi(8));
    // The bottom margin in a narrow window is the scaled 12 plus 72 pixels that are not scaled: if
    // hi(12) gives 12, that is 84, and the last row can be scrolled out from under the button.
    view->setContentMargins(m_desktop ? QMargins(pad, s.hi(8), pad, s.hi(12))
                                      : QMargins(pad, s.hi(8), pad, s.hi(12) + 72));  // clear of the floating button
    // The row height depends on the scale, so list mode is set again with the new one. In the grid
    // no such height is passed.
    if (!m_desktop)
        view->setListMode(std::max(56, s.hi(kRowHeight)));

    // One scaled width serves for both sides, which keeps the box square, and half of it as the
    // radius makes it a circle: 72 gives a radius of 36.
    const int circle = s.wi(72);
    m_panelIcon->setFixedSize(circle, circle);
    m_panelIcon->setStyleSheet(QStringLiteral("#expense_panel_icon { background: %1; border-radius: %2px; }")
                                   .arg(kAccentTint.name())
                                   .arg(circle / 2));
    m_panelBody->layout()->setContentsMargins(s.wi(20), s.hi(20), s.wi(20), s.hi(16));
    m_panelBody->layout()->setSpacing(s.hi(8));
    m_panelTitle->setFont(AppTheme::font(17, QFont::Bold));
    m_panelSubtitle->setFont(AppTheme::font(12));
    m_amountBox->setStyleSheet(QStringLiteral("#expense_panel_amount_box { background: %1; border-radius: %2px; }")
                                   .arg(kAccentTint.name())
                                   .arg(s.ri(14)));
    m_amountBox->layout()->setContentsMargins(s.wi(16), s.hi(14), s.wi(16), s.hi(14));
    m_amountCaption->setFont(AppTheme::font(12));
    m_amountCaption->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    m_panelAmount->setFont(AppTheme::font(24, QFont::Bold));
    m_panelAmount->setStyleSheet(QStringLiteral("color: %1;").arg(kAccent.name()));
    static_cast<QVBoxLayout *>(m_panelBody->layout())->setSpacing(s.hi(10));
}

// Draws the page for one state and shows no notices, so it can be repeated for the same state, as
// applyLayout() does. Both totals are hidden unless a list is loaded, since there is no sum to
// show in the other states.
void ExpensesView::render(const ExpensesState &state)
{
    const auto *loaded = std::get_if<ExpensesLoaded>(&state);
    m_desktopHeader->setVisible(m_desktop && loaded);
    m_totalHolder->setVisible(!m_desktop && loaded);
    if (std::holds_alternative<ExpensesLoading>(state)) {
        // Zero means that no rows are on show. The next loaded list is then bound afresh in
        // showItems() and, if it is at page 1, shown from its top.
        m_shownPage = 0;
        m_content->showLoading();
    } else if (loaded) {
        const QString total = ExpenseDisplay::totalLabel(totalOf(loaded->expenses));
        // the amount kept left to right inside the right-to-left line
        const QString shown = QChar(0x2066) + total + QChar(0x2069);
        // a sum of the rows loaded so far is the books' total only once they are all there
        const QString caption = ExpenseDisplay::totalCaption(loaded->expenses.size(), loaded->hasMore,
                                                             loaded->fromCache, loaded->totalCount);
        // The narrow card and the desktop header are both filled, whichever is visible, so neither
        // is out of date when the window changes class.
        m_totalCaption->setText(caption);
        m_totalValue->setText(shown);
        m_desktopTotal->setText(caption + QStringLiteral(": ") + shown);
        if (loaded->expenses.empty()) {
            // Emptied before the list is reset, so that the rows and the items they are read from
            // agree.
            m_items.clear();
            m_shownPage = 0;
            list()->reset(0);
            m_content->showEmpty(QStringLiteral("لا توجد مصاريف مسجلة حالياً"), AppIcon::accountBalance);
        } else {
            showItems(*loaded);
        }
        // The loader below the last row stands for pages still to come, so it goes away with the
        // last of them.
        list()->setFooterVisible(loaded->hasMore);
    } else if (const auto *error = std::get_if<ExpensesError>(&state)) {
        m_shownPage = 0;
        m_content->showError(error->message);
    } else {
        // the initial state, and a success between a deletion and its reload
        m_shownPage = 0;
        m_content->showNothing();
    }
}

// Puts the loaded rows on show, keeping the cards when it can. Say page 1 with 20 items is on show
// and page 2 arrives with 40, the first 20 unchanged: the page is higher, the list longer and its
// start the same, so only the count is raised. A reload of page 1 fails the page test and binds
// all rows again, as does a list whose earlier items differ.
void ExpensesView::showItems(const ExpensesLoaded &loaded)
{
    // a page appended keeps the cards on show; anything else binds them again
    const bool appended = m_shownPage > 0 && loaded.currentPage > m_shownPage && loaded.expenses.size() > m_items.size()
                          && m_content->shown() == ListContentArea::Shown::list && loaded.expenses.startsWith(m_items);
    // a list that starts again at page 1 is shown from its top, where a new expense is (left at
    // the old offset it would ask for page 2 at once); scrolled while the rows it binds are still
    // the ones it counts
    if (loaded.currentPage == 1 && m_shownPage != 1)
        list()->verticalScrollBar()->setValue(0);
    // Replaced after the tests above, which compare with the old items, and before the list gets
    // its new count, since the callbacks look up m_items by index.
    m_items = loaded.expenses;
    m_shownPage = loaded.currentPage;
    if (appended)
        list()->setCount(int(m_items.size()));
    else
        list()->reset(int(m_items.size()));
    // Comes last because the test for an appended page asks what the content area was showing
    // before.
    m_content->showList();
}

// Sums the items without starting over for each page. If 3 items came to 1000 cents and the new
// list has 5 that begin with those 3, only the last two are added to 1000. When the start differs,
// as after an edit or a deletion, all are summed again.
qint64 ExpensesView::totalOf(const PagedItems<nlohmann::json> &items)
{
    const bool goesOn = items.startsWith(m_summed);
    m_sum = goesOn ? ExpenseDisplay::totalCents(items, m_summed.size(), m_sum) : ExpenseDisplay::totalCents(items);
    // Kept together with m_sum: the pair says which items the sum covers, and one must not change
    // without the other.
    m_summed = items;
    return m_sum;
}

// Holds what should happen once per reported state. render() also runs on layout changes, and
// notices shown from there would come up again at each of them.
void ExpensesView::react(const ExpensesState &state)
{
    if (const auto *loaded = std::get_if<ExpensesLoaded>(&state))
        m_savedCopy.update(this, loaded->fromCache);
    // A state is one alternative of the variant, so a success and a failed next page cannot both
    // apply. The failed page gets a notice and no error screen, because the rows loaded before it
    // remain on show.
    if (const auto *success = std::get_if<ExpenseActionSuccess>(&state))
        showAppSnackBar(this, success->message);
    else if (const auto *loaded = std::get_if<ExpensesLoaded>(&state); loaded && loaded->loadMoreError)
        showAppSnackBar(this, *loaded->loadMoreError, true);
}

void ExpensesView::_onScroll()
{
    // Scrolling asks for more only while a list is loaded and says that more may follow. Near the
    // end of the last page, or in another state, nothing is requested.
    const auto *loaded = std::get_if<ExpensesLoaded>(&m_bloc->state());
    if (loaded && loaded->hasMore)
        m_bloc->add(LoadMoreExpenses{});
}

// The one way to change the selection: it updates the panel and the marks on the cards together.
// The expense is held as a copy, so it outlives the row it came from when the list is loaded
// again.
void ExpensesView::select(std::optional<nlohmann::json> item)
{
    m_selected = std::move(item);
    // Filled before the panel opens, so it does not open with the previous expense. When the
    // selection is cleared the old texts are left in place, and the panel is simply closed.
    if (m_selected)
        fillPanel();
    m_panel->setOpen(m_desktop && m_selected.has_value());
    refreshMarks();
}

// Reads *m_selected without a test, so it may be called only while an expense is selected, as
// select() makes sure.
void ExpensesView::fillPanel()
{
    const nlohmann::json &item = *m_selected;
    const QString category = ExpenseDisplay::category(item);
    if (auto *icon = m_panelIcon->findChild<IconView *>())
        icon->setIcon(ExpenseDisplay::categoryIcon(category), kAccent);
    m_panelTitle->setText(ExpenseDisplay::title(item));
    // The second line holds the category, or the date when the expense has no category.
    m_panelSubtitle->setText(category.isEmpty() ? ExpenseDisplay::date(item) : category);
    const QString amount = ExpenseDisplay::panelAmountLabel(item);
    m_panelAmount->setText(QChar(0x2066) + amount + QChar(0x2069));
    // The accessible name uses the amount without the isolation marks, as they are there for the
    // display alone.
    m_panelAmount->setAccessibleName(QStringLiteral("المبلغ ") + amount);
}

// Sets the mark anew on the cards now on screen, giving each the expense it already has. Rows that
// are not on screen need nothing here: the row callback works out the mark when it fills them.
void ExpensesView::refreshMarks()
{
    for (QWidget *widget : list()->visibleRowWidgets()) {
        auto *card = static_cast<ExpenseCard *>(widget);
        card->setExpense(card->expense(), m_selected && ExpenseDisplay::sameExpense(*m_selected, card->expense()));
    }
}

void ExpensesView::onCardPressed(ExpenseCard *card)
{
    // A copy, because both paths go beyond the card's present content: select() fills the visible
    // cards again, and the edit page stays open while cards may be given other expenses.
    const nlohmann::json item = card->expense();
    if (m_desktop)
        select(item);
    else
        openEditPage(item);
}

// Opens an empty form, as a dialog on the desktop and as a page otherwise. The list is loaded
// again after the dialog in any case, but after the page only when it reports a save.
QCoro::Task<> ExpensesView::openAddForm()
{
    // The page may be destroyed while the form is open; the pointer is then null and nothing more
    // is done.
    QPointer<ExpensesView> self(this);
    if (ResponsiveLayout::isDesktop(this)) {
        QCoro::Task<bool> shown = ExpenseFormView::showDialog(this);
        co_await shown;
        // whatever the dialog gave back
        if (self)
            self->m_bloc->add(LoadExpenses{});
        co_return;
    }
    QCoro::Task<bool> shown = ExpenseFormView::pushPage(this);
    const bool saved = co_await shown;
    if (self && saved)
        self->m_bloc->add(LoadExpenses{});
}

// The expense is taken by value, so the coroutine's frame owns it and the caller's copy may go
// away during the wait.
QCoro::Task<> ExpensesView::openEditPage(nlohmann::json item)
{
    QPointer<ExpensesView> self(this);
    QCoro::Task<bool> shown = ExpenseFormView::pushPage(this, std::move(item));
    const bool saved = co_await shown;
    if (self && saved)
        self->m_bloc->add(LoadExpenses{});
}

QCoro::Task<> ExpensesView::editSelected()
{
    if (!m_selected)
        co_return;
    QPointer<ExpensesView> self(this);
    // The form gets its own copy of the expense, so a change of selection while the dialog is open
    // does not reach it.
    QCoro::Task<bool> shown = ExpenseFormView::showDialog(this, *m_selected);
    const bool saved = co_await shown;
    // A dialog closed without saving leaves the panel open on the same expense.
    if (!self || !saved)
        co_return;
    self->m_bloc->add(LoadExpenses{});
    // m_selected still holds the expense as it was before the edit, so the panel is closed rather
    // than left showing old values.
    self->select(std::nullopt);
}

QCoro::Task<> ExpensesView::deleteSelected()
{
    if (!m_selected)
        co_return;
    QPointer<ExpensesView> self(this);
    // Copied before the question is asked, so the answer applies to the expense that was selected
    // then, even if the selection changes in the meantime.
    const nlohmann::json item = *m_selected;
    QCoro::Task<bool> asking = confirmDeletion(this, QStringLiteral("تأكيد الحذف"),
                                               QStringLiteral("هل أنت متأكد من حذف هذا المصروف؟"));
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    // without a whole-number id there is nothing to delete: the panel stays as it is
    const std::optional<qint64> id = ExpenseDisplay::deletableId(item);
    if (!id)
        co_return;
    self->m_bloc->add(DeleteExpense{*id});
    // The panel closes whatever becomes of the deletion; a failure is reported through the bloc's
    // failed signal. No LoadExpenses is added here, unlike after a saved form.
    self->select(std::nullopt);
}
