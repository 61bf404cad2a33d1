/*
 * Joins the list scaffold to a CustomersBloc: clicks, searches and scrolling become bloc events,
 * and each state comes back through render() for the content and react() for the messages.
 * m_customers backs the rows and m_selected the highlighted tile and side panel, so both must be
 * up to date before the list is refreshed. The coroutines that open pages or dialogs hold a
 * QPointer to the view, because it may be destroyed while they wait.
 */
#include "features/customers/presentation/views/customers_view.h"

#include "core/di/service_locator.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/form_page.h"
#include "core/widgets/form_scaffold.h"
#include "core/widgets/list_content_area.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "features/customers/presentation/views/customer_details_view.h"
#include "features/customers/presentation/views/customer_form_view.h"
#include "features/customers/presentation/widgets/customer_list_item.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/lazy_list_view.h"

#include <QTimer>

namespace {

// One value shared by every CustomersView. It is read at each keystroke, so a change applies from
// the next one.
std::chrono::milliseconds g_searchDelay{500};
const QColor kBlueDeep(0x1E, 0x40, 0xAF);

} // namespace

void CustomersView::setSearchDelay(std::chrono::milliseconds delay)
{
    g_searchDelay = delay;
}

CustomersView::CustomersView(QWidget *parent)
    : AccountListScaffold(Setup{QStringLiteral("الزبائن"), false, AppColors::blue,
                                FormScaffold::gradient(AppColors::blue, kBlueDeep),
                                QStringLiteral("ابحث عن زبون باسمه..."), Qt::white, QStringLiteral("إضافة زبون"),
                                QStringLiteral("تفاصيل الزبون"), QStringLiteral("customers")},
                          parent)
{
    setObjectName(QStringLiteral("customers"));
    m_bloc = new CustomersBloc(sl.get<CustomersRepository>(), this);
    provideBloc<CustomersBloc>(this, m_bloc);

    // The cast holds because the first callback creates nothing but CustomerListItem. The other
    // two look up m_customers when called, so an index must fit the vector as it is then. Rows are
    // named by id, not position: id 42 gives "customer_42" wherever it stands.
    setTiles([] { return new CustomerListItem; },
             [this](AccountTile *tile, int index) {
                 const CustomerModel &customer = m_customers.at(std::size_t(index));
                 static_cast<CustomerListItem *>(tile)->setCustomer(customer);
                 tile->setSelected(m_selected && m_selected->id == customer.id);
             },
             [this](int index) { return QStringLiteral("customer_%1").arg(m_customers.at(std::size_t(index)).id); });
    connect(this, &AccountListScaffold::tileClicked, this, &CustomersView::onTileClicked);
    connect(this, &AccountListScaffold::searchChanged, this, &CustomersView::onSearchChanged);
    // The add, edit and delete slots are coroutines. A QCoro task starts at once and runs on after
    // its Task object is dropped, so these lambdas can discard it.
    connect(this, &AccountListScaffold::appBarAddPressed, this, [this] { addFromAppBar(); });
    connect(this, &AccountListScaffold::floatingAddPressed, this, [this] { addFromFloatingButton(); });
    connect(this, &AccountListScaffold::desktopAddPressed, this, [this] { addFromDesktop(); });
    connect(list(), &LazyListView::nearEnd, this, &CustomersView::onNearEnd);
    // refresh and retry load the whole first page, whatever the search field shows
    connect(content(), &ListContentArea::refreshRequested, this, &CustomersView::reload);
    connect(content(), &ListContentArea::retryRequested, this, &CustomersView::reload);
    connect(panelFrame(), &DetailsPanelFrame::closeRequested, this, [this] { select(std::nullopt); });
    connect(panelFrame(), &DetailsPanelFrame::editRequested, this, [this] { editSelected(); });
    connect(panelFrame(), &DetailsPanelFrame::deleteRequested, this, [this] { deleteSelected(); });

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    // The text is read when the timer fires, not when it was started.
    connect(m_searchTimer, &QTimer::timeout, this, [this] { m_bloc->add(LoadCustomers{m_pendingSearch}); });

    // Listening starts before the first LoadCustomers is added, so no state that request produces
    // is missed.
    listenTo(m_bloc, this, [this](const CustomersState &state) {
        render(state);
        react(state);
    });
    // the first page is asked for before the screen is first drawn
    m_bloc->add(LoadCustomers{});
}

CustomersView::~CustomersView()
{
    // no search reaches a closed state holder
    m_searchTimer->stop();
    m_bloc->close();
}

void CustomersView::onSearchChanged(const QString &text)
{
    // only the text standing after the pause is searched; an emptied field loads everybody
    m_pendingSearch = text;
    // Starting a running timer restarts it. With 500 ms, keystrokes at 0, 200 and 400 ms give a
    // single search at 900 ms.
    m_searchTimer->start(g_searchDelay);
}

void CustomersView::onNearEnd()
{
    // Asks for a further page only from a loaded state that has more and is not already fetching;
    // otherwise scrolling near the end could request the same page again.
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
        content()->showLoading();
    } else if (const auto *loaded = std::get_if<CustomersLoaded>(&state)) {
        if (loaded->customers.empty()) {
            // The rows are emptied together with the list's count, so no tile callback is left
            // with an index beyond the vector.
            m_customers.clear();
            list()->reset(0);
            content()->showEmpty(QStringLiteral("لا يوجد زبائن مطابقين للبحث"), AppIcon::personSearch);
        } else {
            // The comparison needs the rows still on screen, so it must come before the
            // assignment; afterwards the list would be compared with itself.
            const bool appended = isAppendedTo(loaded->customers, m_customers);
            m_customers = loaded->customers;
            showRows(int(m_customers.size()), appended);
        }
        list()->setFooterVisible(loaded->isLoadingMore);
    } else if (const auto *error = std::get_if<CustomersError>(&state)) {
        content()->showError(error->message);
    } else {
        content()->showNothing();
    }
}

// A CustomersError appears twice: render() puts it in the content area and this adds a snack bar.
// The saved-copy notice is told about each load, whether it came from the cache or not.
void CustomersView::react(const CustomersState &state)
{
    if (const auto *loaded = std::get_if<CustomersLoaded>(&state))
        m_savedCopy.update(this, loaded->fromCache);
    if (const auto *success = std::get_if<CustomerActionSuccess>(&state))
        showAppSnackBar(this, success->message);
    else if (const auto *error = std::get_if<CustomersError>(&state))
        showAppSnackBar(this, error->message, true);
    else if (const auto *failure = std::get_if<CustomerActionFailure>(&state))
        showAppSnackBar(this, failure->message, true);
}

void CustomersView::onTileClicked(int index)
{
    // An index outside the current rows is ignored; at() would throw on it.
    if (index < 0 || std::size_t(index) >= m_customers.size())
        return;
    const CustomerModel customer = m_customers.at(std::size_t(index));
    openCustomerDetails(customer);
}

// Sets or, with nullopt, clears the selection. m_selected changes first because the tile callback
// compares ids with it; the reset at the end has the rows filled again, which moves the highlight.
void CustomersView::select(std::optional<CustomerModel> customer)
{
    m_selected = std::move(customer);
    if (m_selected) {
        // a new details view for each customer chosen
        panelFrame()->setBody(new CustomerDetailsView(*m_selected, true, [self = QPointer<CustomersView>(this)] {
            if (self)
                self->reload();
        }));
    }
    setPanelOpen(m_selected.has_value());
    list()->reset(int(m_customers.size()));
}

// The customer is taken by value so that it lives in the coroutine's frame: onTileClicked() passes
// a local that is gone once this suspends.
QCoro::Task<> CustomersView::openCustomerDetails(CustomerModel customer)
{
    QPointer<CustomersView> self(this);
    if (isDesktopLayout()) {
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

// Reloads only when the form closed with true, so leaving it by the back arrow keeps the list as
// it is.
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
    // The form gets its own copy of the selection, so a change of selection while it is open does
    // not alter what is being edited.
    if (!m_selected)
        co_return;
    QPointer<CustomersView> self(this);
    QCoro::Task<bool> form = showFormDialog(this, new CustomerFormView(*m_selected));
    const bool saved = co_await form;
    if (!self || !saved)
        co_return;
    self->reload();
    // m_selected and the panel still hold the values from before the edit, so the selection is
    // dropped rather than shown out of date.
    self->select(std::nullopt);
}

QCoro::Task<> CustomersView::deleteSelected()
{
    if (!m_selected)
        co_return;
    QPointer<CustomersView> self(this);
    // The id is copied before the question is asked. The selection may change while the dialog is
    // open, and the delete must hit the customer the user was asked about.
    const qint64 id = m_selected->id;
    auto *dialog = new ConfirmDialog(QStringLiteral("تأكيد الحذف"), QStringLiteral("هل أنت متأكد من حذف هذا الزبون؟"),
                                     QStringLiteral("حذف"), AppColors::red);
    dialog->setObjectName(QStringLiteral("customer_delete_dialog"));
    QCoro::Task<int> asking = showDialogFrom(this, dialog);
    const int answer = co_await asking;
    // Any answer but Accepted deletes nothing.
    if (!self || answer != QDialog::Accepted)
        co_return;
    // the state holder reloads after a success; the panel closes before the outcome is known
    self->m_bloc->add(DeleteCustomer{id});
    self->select(std::nullopt);
}
