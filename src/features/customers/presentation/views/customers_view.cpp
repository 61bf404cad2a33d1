#include "features/customers/presentation/views/customers_view.h"

#include "core/di/service_locator.h"
#include "core/widgets/app_bar_add_button.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_search_bar.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/form_page.h"
#include "core/widgets/form_scaffold.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/list_content_area.h"
#include "core/widgets/pagination_loader.h"
#include "core/widgets/responsive_layout.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "features/customers/presentation/views/customer_details_view.h"
#include "features/customers/presentation/views/customer_form_view.h"
#include "features/customers/presentation/widgets/customer_list_item.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/side_panel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

std::chrono::milliseconds g_searchDelay{500};
const QColor kBlueDeep(0x1E, 0x40, 0xAF);

bool sameIds(const std::vector<CustomerModel> &a, const std::vector<CustomerModel> &b, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

} // namespace

void CustomersView::setSearchDelay(std::chrono::milliseconds delay)
{
    g_searchDelay = delay;
}

CustomersView::CustomersView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("customers"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    m_bloc = new CustomersBloc(sl.get<CustomersRepository>(), this);
    provideBloc<CustomersBloc>(this, m_bloc);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *main = new QWidget(this);
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addWidget(main, 1);

    // narrow: the title bar with its add button
    m_appBar = new AppGradientBar(QStringLiteral("الزبائن"), false, FormScaffold::gradient(AppColors::blue, kBlueDeep), main);
    m_appBarAdd = new AppBarAddButton([this] { addFromAppBar(); }, m_appBar);
    m_appBarAdd->setObjectName(QStringLiteral("customers_app_bar_add"));
    m_appBarAdd->setAccessibleName(QStringLiteral("إضافة زبون"));
    m_appBar->addActionWidget(m_appBarAdd);
    column->addWidget(m_appBar);

    m_searchRow = new QWidget(main);
    auto *searchLayout = new QHBoxLayout(m_searchRow);
    m_search = new AppSearchBar(QStringLiteral("ابحث عن زبون باسمه..."), [this](const QString &text) { onSearchChanged(text); },
                                Qt::white, m_searchRow);
    m_search->setObjectName(QStringLiteral("customers_search"));
    m_search->lineEdit()->setAccessibleName(QStringLiteral("بحث الزبائن"));
    m_desktopAdd = new IconButton(AppIcon::addCircleOutline, AppColors::blue, m_searchRow);
    m_desktopAdd->setObjectName(QStringLiteral("customers_add"));
    m_desktopAdd->setToolTip(QStringLiteral("إضافة زبون"));
    m_desktopAdd->setAccessibleName(QStringLiteral("إضافة زبون"));
    connect(m_desktopAdd, &QAbstractButton::clicked, this, [this] { addFromDesktop(); });
    searchLayout->addWidget(m_search, 1);
    searchLayout->addWidget(m_desktopAdd);
    column->addWidget(m_searchRow);

    m_content = new ListContentArea(AppColors::blue, main);
    m_content->setObjectName(QStringLiteral("customers_content"));
    column->addWidget(m_content, 1);
    LazyListView *rows = m_content->list();
    rows->setRowFactory(
        [this]() -> QWidget * {
            auto *tile = new CustomerListItem;
            connect(tile, &AccountTile::clicked, this, [this, tile] { onTileClicked(list()->indexOfWidget(tile)); });
            return tile;
        },
        [this](QWidget *widget, int index) {
            auto *tile = static_cast<CustomerListItem *>(widget);
            const CustomerModel &customer = m_customers.at(std::size_t(index));
            tile->setShape(m_desktop ? AccountTile::Shape::card : AccountTile::Shape::row);
            tile->setCustomer(customer);
            tile->setSelected(m_selected && m_selected->id == customer.id);
        });
    rows->setKeyFunction([this](int index) { return QStringLiteral("customer_%1").arg(m_customers.at(std::size_t(index)).id); });
    rows->setFooter(new PaginationLoader(AppColors::blue));
    connect(rows, &LazyListView::nearEnd, this, &CustomersView::onNearEnd);
    // refresh and retry load the whole first page, whatever the search field shows
    connect(m_content, &ListContentArea::refreshRequested, this, &CustomersView::reload);
    connect(m_content, &ListContentArea::retryRequested, this, &CustomersView::reload);

    // desktop: the details of the selected customer beside the grid
    m_panel = new SidePanel(SidePanel::defaultWidth, this);
    m_panel->setObjectName(QStringLiteral("customers_panel"));
    m_panelFrame = new DetailsPanelFrame(QStringLiteral("تفاصيل الزبون"));
    m_panel->setContent(m_panelFrame);
    connect(m_panelFrame, &DetailsPanelFrame::closeRequested, this, [this] { select(std::nullopt); });
    connect(m_panelFrame, &DetailsPanelFrame::editRequested, this, [this] { editSelected(); });
    connect(m_panelFrame, &DetailsPanelFrame::deleteRequested, this, [this] { deleteSelected(); });
    row->addWidget(m_panel);

    m_fab = new FloatingActionButton(AppIcon::add, AppColors::blue, QStringLiteral("إضافة زبون"), main);
    m_fab->setObjectName(QStringLiteral("customers_add_btn"));
    connect(m_fab, &QAbstractButton::clicked, this, [this] { addFromFloatingButton(); });

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { m_bloc->add(LoadCustomers{m_pendingSearch}); });

    listenTo(m_bloc, this, [this](const CustomersState &state) {
        render(state);
        react(state);
    });
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    m_desktop = ResponsiveLayout::isDesktop(this);
    applyLayout();
    // the first page is asked for before the screen is first drawn
    m_bloc->add(LoadCustomers{});
}

CustomersView::~CustomersView()
{
    // no search reaches a closed state holder
    m_searchTimer->stop();
    m_bloc->close();
}

LazyListView *CustomersView::list() const
{
    return m_content->list();
}

void CustomersView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (ResponsiveLayout::isDesktop(this) != m_desktop) {
        m_desktop = !m_desktop;
        applyLayout();
    }
}

void CustomersView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (ResponsiveLayout::isDesktop(this) != m_desktop) {
        m_desktop = !m_desktop;
        applyLayout();
    }
}

void CustomersView::applyLayout()
{
    m_appBar->setVisible(!m_desktop);
    m_fab->setVisible(!m_desktop);
    m_desktopAdd->setVisible(m_desktop);
    LazyListView *rows = list();
    const ScreenScale &s = ScreenScale::instance();
    if (m_desktop)
        rows->setGridMode(ResponsiveLayout::gridColumnsForWidth, 2.2);
    else
        rows->setListMode(s.hi(76));
    // the selection is kept across layouts; the panel only shows on desktop
    m_panel->setVisible(m_desktop);
    m_panel->setOpen(m_desktop && m_selected.has_value(), false);
    rows->reset(int(m_customers.size()));
}

void CustomersView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_searchRow->layout()->setContentsMargins(s.wi(16), s.hi(12), s.wi(16), s.hi(8));
    m_searchRow->layout()->setSpacing(s.wi(8));
    const int addSize = s.wi(40);
    m_desktopAdd->setFixedSize(addSize, addSize);
    m_search->setFixedHeight(s.hi(48));
    LazyListView *rows = list();
    rows->setSpacing(s.wi(10));
    rows->setContentMargins(QMargins(s.wi(16), s.hi(4), s.wi(16), s.hi(16)));
    if (!m_desktop)
        rows->setListMode(s.hi(76));
}

void CustomersView::onSearchChanged(const QString &text)
{
    // only the text standing after the pause is searched; an emptied field loads everybody
    m_pendingSearch = text;
    m_searchTimer->start(g_searchDelay);
}

void CustomersView::onNearEnd()
{
    const auto *loaded = std::get_if<CustomersLoaded>(&m_bloc->state());
    if (loaded && loaded->hasMore && !loaded->isLoadingMore)
        m_bloc->add(LoadMoreCustomers{});
}

void CustomersView::reload()
{
    m_bloc->add(LoadCustomers{});
}

void CustomersView::render(const CustomersState &state)
{
    if (std::holds_alternative<CustomersLoading>(state)) {
        m_content->showLoading();
    } else if (const auto *loaded = std::get_if<CustomersLoaded>(&state)) {
        if (loaded->customers.empty()) {
            m_customers.clear();
            list()->reset(0);
            m_content->showEmpty(QStringLiteral("لا يوجد زبائن مطابقين للبحث"), AppIcon::personSearch);
        } else {
            // a page appended keeps the rows on show; anything else binds them anew
            const bool appended = loaded->customers.size() >= m_customers.size() && !m_customers.empty()
                                  && sameIds(loaded->customers, m_customers, m_customers.size())
                                  && m_content->shown() == ListContentArea::Shown::list;
            const std::size_t before = m_customers.size();
            m_customers = loaded->customers;
            if (appended && before != m_customers.size())
                list()->setCount(int(m_customers.size()));
            else if (!appended)
                list()->reset(int(m_customers.size()));
            m_content->showList();
        }
        list()->setFooterVisible(loaded->isLoadingMore);
    } else if (const auto *error = std::get_if<CustomersError>(&state)) {
        m_content->showError(error->message);
    } else {
        m_content->showNothing();
    }
}

void CustomersView::react(const CustomersState &state)
{
    if (const auto *success = std::get_if<CustomerActionSuccess>(&state))
        showAppSnackBar(this, success->message);
    else if (const auto *error = std::get_if<CustomersError>(&state))
        showAppSnackBar(this, error->message, true);
    else if (const auto *failure = std::get_if<CustomerActionFailure>(&state))
        showAppSnackBar(this, failure->message, true);
}

void CustomersView::onTileClicked(int index)
{
    if (index < 0 || std::size_t(index) >= m_customers.size())
        return;
    const CustomerModel customer = m_customers.at(std::size_t(index));
    if (m_desktop)
        select(customer);
    else
        openCustomerDetails(customer);
}

void CustomersView::select(std::optional<CustomerModel> customer)
{
    m_selected = std::move(customer);
    if (m_selected) {
        // a new details view for each customer chosen
        m_panelFrame->setBody(new CustomerDetailsView(*m_selected, true, [self = QPointer<CustomersView>(this)] {
            if (self)
                self->reload();
        }));
    }
    m_panel->setOpen(m_desktop && m_selected.has_value());
    if (!m_selected)
        m_panelFrame->setBody(nullptr);
    list()->reset(int(m_customers.size()));
}

QCoro::Task<> CustomersView::openCustomerDetails(CustomerModel customer)
{
    QPointer<CustomersView> self(this);
    if (m_desktop) {
        select(std::move(customer));
        co_return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->push(new CustomerDetailsView(std::move(customer), false));
    // whatever the details page did, the first page is read again
    if (self)
        self->reload();
}

// (Tasks are named before they are awaited: g++ 12 mishandles temporaries inside co_await.)
QCoro::Task<> CustomersView::addFromAppBar()
{
    QPointer<CustomersView> self(this);
    QCoro::Task<bool> form = pushFormPage(this, new CustomerFormView);
    co_await form;
    // the title bar's add reloads whatever the form's result
    if (self)
        self->reload();
}

QCoro::Task<> CustomersView::addFromFloatingButton()
{
    QPointer<CustomersView> self(this);
    QCoro::Task<bool> form = pushFormPage(this, new CustomerFormView);
    const bool saved = co_await form;
    if (self && saved)
        self->reload();
}

QCoro::Task<> CustomersView::addFromDesktop()
{
    QPointer<CustomersView> self(this);
    QCoro::Task<bool> form = showFormDialog(this, new CustomerFormView);
    const bool saved = co_await form;
    if (self && saved)
        self->reload();
}

QCoro::Task<> CustomersView::editSelected()
{
    if (!m_selected)
        co_return;
    QPointer<CustomersView> self(this);
    QCoro::Task<bool> form = showFormDialog(this, new CustomerFormView(*m_selected));
    const bool saved = co_await form;
    if (!self || !saved)
        co_return;
    self->reload();
    self->select(std::nullopt);
}

QCoro::Task<> CustomersView::deleteSelected()
{
    if (!m_selected)
        co_return;
    QPointer<CustomersView> self(this);
    const qint64 id = m_selected->id;
    auto *dialog = new ConfirmDialog(QStringLiteral("تأكيد الحذف"), QStringLiteral("هل أنت متأكد من حذف هذا الزبون؟"),
                                     QStringLiteral("حذف"), AppColors::red);
    dialog->setObjectName(QStringLiteral("customer_delete_dialog"));
    QCoro::Task<int> asking = showDialogFrom(this, dialog);
    const int answer = co_await asking;
    if (!self || answer != QDialog::Accepted)
        co_return;
    // the state holder reloads after a success; the panel closes before the outcome is known
    self->m_bloc->add(DeleteCustomer{id});
    self->select(std::nullopt);
}
