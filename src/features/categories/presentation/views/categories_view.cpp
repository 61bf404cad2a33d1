/*
 * Shows the category list and keeps it in step with a bloc of its own. A state change goes first
 * to render, which picks the page of the stacked body, then to react, which shows the notices. The
 * rows are copied into m_rows, which the list's callbacks read by index, so m_rows and the list's
 * row count have to change together. Input travels the other way as events: pulling, retrying and
 * closing the form reload page 1, nearing the end asks for the next page, and a row can ask for
 * its own deletion.
 */
#include "features/categories/presentation/views/categories_view.h"

#include "core/di/service_locator.h"
#include "core/widgets/app_bar_add_button.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/delete_confirmation.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/layout_class_switch.h"
#include "core/widgets/page_route.h"
#include "core/widgets/pagination_loader.h"
#include "core/widgets/responsive_layout.h"
#include "core/widgets/ui_helpers.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/categories/presentation/bloc/categories_bloc.h"
#include "features/categories/presentation/views/category_form_view.h"
#include "features/categories/presentation/widgets/category_list_item.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The values are indices into m_body and into the names in bodyName, so this order, the order in
// which the constructor adds the pages and the order of the names must stay the same.
enum BodyPage { loadingPage, listPage, emptyPage, errorPage, blankPage };

// The white box with rounded corners and a hairline border that holds the list; it asks for the
// list's own height, so a short list's box ends with its rows.
class ListBox : public QWidget
{
public:
    using QWidget::QWidget;

    // updateGeometry makes the parent layout ask for the size hint again; without it the box would
    // keep its old height.
    void setContentHeight(int height)
    {
        m_height = height;
        updateGeometry();
    }
    QSize sizeHint() const override { return QSize(200, m_height); }
    // Capped at 120 so that a long list can be squeezed and scrolled instead of forcing the window
    // taller: a height of 700 gives a minimum of 120, one of 58 gives 58.
    QSize minimumSizeHint() const override { return QSize(100, std::min(m_height, 120)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double radius = ScreenScale::instance().r(12);
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(Qt::white);
        // The half-pixel inset puts the middle of the one-pixel pen on pixel centres, so the
        // border stays sharp and is not cut off at the widget's edge.
        drawRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius);
    }

private:
    int m_height = 200;
};

// Wraps the area; the wrapper returned is what has to go into the layout or the stack.
PullToRefresh *pullable(QAbstractScrollArea *area)
{
    auto *pull = new PullToRefresh(area);
    pull->setIndicatorColor(AppColors::ink);
    return pull;
}
} // namespace

CategoriesView::CategoriesView(QWidget *parent) : QWidget(parent)
{
    // the bars of each layout are made below; they are switched at the first show or resize
    m_layoutClass = new LayoutClassSwitch(this, [this](bool desktop) { applyLayoutClass(desktop); });
    setObjectName(QStringLiteral("categories_view"));
    setWindowTitle(QStringLiteral("التصنيفات"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    // The bloc is a child of this view but keeps only a reference to the repository, which
    // therefore has to outlive it.
    m_bloc = new CategoriesBloc(sl.get<CategoriesRepository>(), this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_appBar = new AppGradientBar(QStringLiteral("التصنيفات"), true, AppGradientBar::darkGradient(), this);
    auto *barAdd = new AppBarAddButton([this] { _goToForm(); });
    barAdd->setObjectName(QStringLiteral("categories_bar_add"));
    barAdd->setAccessibleName(QStringLiteral("إضافة تصنيف"));
    m_appBar->addActionWidget(barAdd);
    root->addWidget(m_appBar);

    m_desktopHeader = new QWidget(this);
    auto *headerRow = new QHBoxLayout(m_desktopHeader);
    headerRow->addStretch(1);
    m_desktopAdd = new QPushButton(AppIcons::icon(AppIcon::add, Qt::white), QStringLiteral("إضافة"), m_desktopHeader);
    m_desktopAdd->setObjectName(QStringLiteral("categories_add"));
    m_desktopAdd->setCursor(Qt::PointingHandCursor);
    connect(m_desktopAdd, &QPushButton::clicked, this, [this] { _goToForm(); });
    headerRow->addWidget(m_desktopAdd);
    root->addWidget(m_desktopHeader);

    m_body = new QStackedWidget(this);
    root->addWidget(m_body, 1);

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new ProgressSpinner(AppColors::ink, 3, loading);
    spinner->setFixedSize(36, 36);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    // the list, in its box
    auto *listPageWidget = new QWidget;
    auto *listPageLayout = new QVBoxLayout(listPageWidget);
    m_listBox = new ListBox(listPageWidget);
    auto *boxLayout = new QVBoxLayout(m_listBox);
    // This pixel on each side keeps the list off the painted border, and is the 2 added to the
    // content height wherever the box is sized.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    m_list = new LazyListView;
    m_list->setObjectName(QStringLiteral("categories_list"));
    m_list->setAccessibleName(QStringLiteral("التصنيفات"));
    // Left unfilled so that the white of the box shows behind the rows.
    m_list->viewport()->setAutoFillBackground(false);
    // The first function builds a row without a category and the second gives it one, so whatever
    // depends on the index belongs in the second. Its cast relies on the first making nothing but
    // CategoryListItem.
    m_list->setRowFactory(
        [this]() -> QWidget * {
            return new CategoryListItem([this](const CategoryModel &c) { _goToForm(c); },
                                        [this]() { return _confirmDelete(); },
                                        [this](const CategoryModel &c) { m_bloc->add(DeleteCategory{c.id}); });
        },
        [this](QWidget *row, int index) {
            // The last loaded row counts as the end only when no page follows: with ten rows and
            // more to come, row 9 is not last; once four more arrive and nothing follows, row 13
            // is.
            const bool last = index == int(m_rows.size()) - 1 && !m_hasMore;
            static_cast<CategoryListItem *>(row)->setCategory(m_rows.at(std::size_t(index)), last, index);
        });
    // Keyed by id rather than position, so a category has the same key after the rows around it
    // change.
    m_list->setKeyFunction([this](int index) { return QStringLiteral("category_%1").arg(m_rows.at(std::size_t(index)).id); });
    m_footer = new PaginationLoader(AppColors::ink);
    m_list->setFooter(m_footer);
    connect(m_list, &LazyListView::nearEnd, this, &CategoriesView::onNearEnd);
    m_listPull = pullable(m_list);
    boxLayout->addWidget(m_listPull);
    listPageLayout->addWidget(m_listBox);
    listPageLayout->addStretch(1);  // a short list's box ends with its rows
    m_body->addWidget(listPageWidget);

    // nothing yet, still pullable
    auto *emptyScroll = new QScrollArea;
    emptyScroll->setFrameShape(QFrame::NoFrame);
    emptyScroll->setWidgetResizable(true);
    emptyScroll->setWidget(new EmptyState(QStringLiteral("لا توجد تصنيفات"), AppIcon::category));
    emptyScroll->widget()->setAutoFillBackground(false);
    emptyScroll->viewport()->setAutoFillBackground(false);
    m_emptyPull = pullable(emptyScroll);
    m_body->addWidget(m_emptyPull);

    m_error = new ErrorState(QString(), [this] { m_bloc->add(LoadCategories{}); });
    m_body->addWidget(m_error);
    // The blank page, shown for the initial state and for the outcome of an action.
    m_body->addWidget(new QWidget);

    // a pull reloads at once and ends at once
    for (PullToRefresh *pull : {m_listPull, m_emptyPull}) {
        // The handler captures its own wrapper, so the pull that was made is the one that ends, on
        // the list or on the empty page.
        connect(pull, &PullToRefresh::refreshRequested, this, [this, pull] {
            m_bloc->add(LoadCategories{});
            pull->finishRefresh();
        });
    }

    m_fab = new FloatingActionButton(AppIcon::add, AppColors::ink, QStringLiteral("إضافة تصنيف"), this);
    m_fab->setObjectName(QStringLiteral("categories_add_btn"));
    connect(m_fab, &QAbstractButton::clicked, this, [this] { _goToForm(); });

    ScreenScale::instance().bind(this, [this] { applyScale(); });
    m_bloc->add(LoadCategories{});
    // The signal is connected only below, so the state the bloc has reached by now is drawn by
    // hand.
    render(m_bloc->state());
    connect(m_bloc, &BlocBase::stateChanged, this, [this] {
        render(m_bloc->state());
        react(m_bloc->state());
    });
}

CategoriesView::~CategoriesView()
{
    // Closed while this view's members still exist, since state changes draw into them; the bloc
    // itself is deleted later, with the children of the base class.
    m_bloc->close();
}

QString CategoriesView::bodyName() const
{
    static const char *names[] = {"loading", "list", "empty", "error", "blank"};
    return QString::fromLatin1(names[m_body->currentIndex()]);
}

void CategoriesView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    const int pad = s.wi(16);
    m_desktopHeader->layout()->setContentsMargins(pad, s.hi(12), pad, 0);
    m_body->widget(listPage)->layout()->setContentsMargins(pad, s.hi(12), pad, s.hi(12));
    // The scaled height is held at 44 or more: 39 becomes 44, while 60 stays 60.
    m_list->setListMode(std::max(44, s.hi(56)));
    m_list->setContentMargins(QMargins(0, s.ri(6), 0, s.ri(6)));
    // Measured after the list mode and margins are set, so the box takes the height that belongs
    // to the new scale.
    static_cast<ListBox *>(m_listBox)->setContentHeight(m_list->contentHeight() + 2);
    m_desktopAdd->setFont(AppTheme::font(12, QFont::Bold));
    // Each arg() fills the lowest-numbered marker still left, so the calls must stay in the order
    // of %1 to %5.
    m_desktopAdd->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                               " border-radius: %2px; padding: %3px %4px; }"
                                               "QPushButton:focus { border: 2px solid %5; }")
                                    .arg(AppColors::ink.name())
                                    .arg(s.ri(8))
                                    .arg(s.hi(6))
                                    .arg(s.wi(14))
                                    .arg(AppColors::amber.name()));
    m_listBox->update();
}

void CategoriesView::applyLayoutClass(bool desktop)
{
    m_appBar->setVisible(!desktop);
    m_fab->setVisible(!desktop);
    m_desktopHeader->setVisible(desktop);
    // The floating button is in no layout and overlaps its siblings, so it is raised to be drawn
    // above them.
    m_fab->raise();
}

void CategoriesView::render(const CategoriesState &state)
{
    if (std::holds_alternative<CategoriesLoading>(state)) {
        // a first page is on its way: the list starts over with it, so a reload that brings as
        // many rows as before (a full page again) still asks for the page after it
        m_rows.clear();
        m_hasMore = false;
        m_list->reset(0);
        m_body->setCurrentIndex(loadingPage);
    } else if (const auto *loaded = std::get_if<CategoriesLoaded>(&state)) {
        // The list is emptied along with m_rows, so no row stays bound to an index that m_rows no
        // longer has.
        if (loaded->categories.empty()) {
            m_rows.clear();
            m_list->reset(0);
            m_body->setCurrentIndex(emptyPage);
        } else {
            showList(*loaded);
            m_body->setCurrentIndex(listPage);
        }
    } else if (const auto *error = std::get_if<CategoriesError>(&state)) {
        m_error->setMessage(error->message);
        // an error while the rows are on show is a failed next page: its notice tells of it and
        // the rows come back at once, so they stay (hidden and shown again, a short list would
        // ask for the failed page again by itself, and again)
        if (m_body->currentIndex() != listPage)
            m_body->setCurrentIndex(errorPage);
    } else {
        // After a delete the list gives way to this page until the reload publishes its loading
        // state.
        m_body->setCurrentIndex(blankPage);
    }
}

// Either extends the list on show or binds it afresh. With ten rows held and fourteen arriving
// that begin with the same ten, the count grows to fourteen and only rows 9 and 13 are refreshed
// by name. If one of the first ten differs, or no more rows arrive than are held, the list is
// reset.
void CategoriesView::showList(const CategoriesLoaded &loaded)
{
    // Kept from before the update, to tell below whether the old last row's look has to change.
    const bool hadMore = m_hasMore;
    // a page appended keeps the rows on show; anything else (a reload, even of the same rows:
    // a row swiped away by a failed delete comes back) binds them again
    const bool extends = loaded.categories.size() > m_rows.size() && !m_rows.empty()
                         && std::equal(m_rows.begin(), m_rows.end(), loaded.categories.begin());
    // m_hasMore and m_rows are both set before the list is touched, because binding a row reads
    // them; a row count ahead of m_rows would make at() throw.
    m_hasMore = loaded.hasMore;
    const int previous = int(m_rows.size());
    m_rows = loaded.categories;
    if (extends) {
        // a page appended: the rows on show stay as they are, save the old last row's divider
        m_list->setCount(int(m_rows.size()));
        if (previous > 0 && (previous != int(m_rows.size()) || hadMore != m_hasMore))
            m_list->refreshRow(previous - 1);
        m_list->refreshRow(int(m_rows.size()) - 1);
    } else {
        m_list->reset(int(m_rows.size()));
    }
    m_list->setFooterVisible(loaded.isLoadingMore);
    // Measured last, once the row count and the footer are settled.
    static_cast<ListBox *>(m_listBox)->setContentHeight(m_list->contentHeight() + 2);
}

// Only shows notices and leaves the body alone. The cache notice is updated for each loaded state,
// cached or not. A failed next page is told here, while render keeps its rows on show.
void CategoriesView::react(const CategoriesState &state)
{
    if (const auto *loaded = std::get_if<CategoriesLoaded>(&state))
        m_savedCopy.update(this, loaded->fromCache);
    if (const auto *error = std::get_if<CategoriesError>(&state))
        showAppSnackBar(this, error->message, true);
    else if (const auto *failure = std::get_if<CategoryActionFailure>(&state))
        showAppSnackBar(this, failure->message, true);
    else if (const auto *success = std::get_if<CategoryActionSuccess>(&state))
        showAppSnackBar(this, success->message, false);
}

void CategoriesView::onNearEnd()
{
    const auto *loaded = std::get_if<CategoriesLoaded>(&m_bloc->state());
    // The end can be neared again while a page is on its way; the loading flag keeps that from
    // asking for another.
    if (loaded && loaded->hasMore && !loaded->isLoadingMore)
        m_bloc->add(LoadMoreCategories{});
}

QCoro::Task<> CategoriesView::_goToForm(std::optional<CategoryModel> category)
{
    // The view can be destroyed while the form is open, and the coroutine would then resume with a
    // dangling this; the guarded pointer turns null instead.
    QPointer<CategoriesView> self(this);
    auto *form = new CategoryFormView(category);
    // The layout is judged once, at opening: a window resized afterwards does not move the form
    // between dialog and page.
    if (ResponsiveLayout::isDesktop(this)) {
        QCoro::Task<QVariant> shown = PageRoute::showInDialog(this, form, DialogBox{0.7, 0.9});
        co_await shown;
    } else {
        QCoro::Task<QVariant> shown = PageRoute::push(this, form);
        co_await shown;
    }
    // whatever the form gave back
    if (self)
        self->m_bloc->add(LoadCategories{});
}

// Only answers the question. The DeleteCategory event is sent by a separate callback given to the
// row in the constructor.
QCoro::Task<bool> CategoriesView::_confirmDelete()
{
    QCoro::Task<bool> asked = confirmDeletion(this, QStringLiteral("تأكيد الحذف"),
                                              QStringLiteral("هل أنت متأكد من حذف هذا التصنيف؟"));
    const bool yes = co_await asked;
    co_return yes;
}
