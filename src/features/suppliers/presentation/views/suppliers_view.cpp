/*
 * Shows the supplier accounts and turns taps, scrolling, searches and panel buttons into events
 * for one state holder. Data then comes back one way: the holder publishes a SuppliersState,
 * render() puts it on screen and react() handles its one-time effects. The tile callbacks index
 * into m_suppliers, so that copy of the rows changes before the list is told its new length.
 * m_selected is a separate copy of the supplier in the desktop panel and outlives a change of
 * rows. Pages and dialogs are awaited in coroutines, which check through a QPointer that the view
 * still exists after the wait.
 */
#include "features/suppliers/presentation/views/suppliers_view.h"

#include "core/di/service_locator.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/form_page.h"
#include "core/widgets/form_scaffold.h"
#include "core/widgets/list_content_area.h"
#include "core/widgets/ui_helpers.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "features/suppliers/presentation/views/supplier_details_view.h"
#include "features/suppliers/presentation/views/supplier_form_view.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/lazy_list_view.h"

#include <QPointer>

namespace {

const QColor kPurple(0x7C, 0x3A, 0xED);
const QColor kPurpleDeep(0x5B, 0x21, 0xB6);

// Fills what rows and cards share and leaves the label fields at their defaults; only rowContent()
// sets those.
AccountTileContent common(const SupplierModel &supplier)
{
    AccountTileContent content;
    content.title = supplier.name;
    // The placeholder stands in only for an absent phone; a phone that is present but empty is
    // shown as it is.
    content.subtitle = supplier.phone.value_or(QStringLiteral("بدون رقم"));
    content.avatarIcon = AppIcon::truck;
    content.avatarFill = QColor(0xED, 0xE9, 0xFE);
    content.avatarInk = kPurple;
    content.amount = AccountTile::wholeAmount(supplier.balance);
    // below 0 the shop owes the supplier; otherwise the account is settled or in the shop's favour
    const bool owed = supplier.balance < 0;
    content.amountColor = owed ? AppColors::red : AppColors::green;
    content.amountTint = owed ? AppColors::redTint : AppColors::greenTint;
    return content;
}

} // namespace

// Adds the status label to the shared content. A balance of -120 gives "مطلوب منا" in red, 50
// gives "لنا رصيد" in green and exactly 0 gives "خالص", also in green because the label reuses the
// amount's colours. The sign is taken from the balance itself, not from the whole amount
// displayed, so -0.4 still counts as owed.
AccountTileContent SuppliersView::rowContent(const SupplierModel &supplier)
{
    AccountTileContent content = common(supplier);
    content.label = supplier.balance < 0   ? QStringLiteral("مطلوب منا")
                    : supplier.balance > 0 ? QStringLiteral("لنا رصيد")
                                           : QStringLiteral("خالص");
    content.labelColor = content.amountColor;
    content.labelTint = content.amountTint;
    return content;
}

AccountTileContent SuppliersView::cardContent(const SupplierModel &supplier)
{
    return common(supplier);
}

SuppliersView::SuppliersView(QWidget *parent)
    : AccountListScaffold(Setup{QStringLiteral("الموردون والشركات"), true, kPurple,
                                FormScaffold::gradient(kPurple, kPurpleDeep), QStringLiteral("ابحث عن شركة أو مورد..."),
                                Qt::white, QStringLiteral("إضافة مورد"), QStringLiteral("تفاصيل المورد"),
                                QStringLiteral("suppliers")},
                          parent)
{
    setObjectName(QStringLiteral("suppliers"));
    m_bloc = new SuppliersBloc(sl.get<SuppliersRepository>(), this);
    provideBloc<SuppliersBloc>(this, m_bloc);

    setTiles([] { return new AccountTile(AccountTile::Shape::row, kPurple); },
             [this](AccountTile *tile, int index) {
                 // The index is only valid against the m_suppliers of this moment, so the supplier
                 // is looked up at each call instead of being captured.
                 const SupplierModel &supplier = m_suppliers.at(std::size_t(index));
                 tile->setContent(tile->shape() == AccountTile::Shape::row ? rowContent(supplier) : cardContent(supplier));
                 // Compared by id, because after a reload the row may hold newer values than the
                 // copy in m_selected.
                 tile->setSelected(m_selected && m_selected->id == supplier.id);
             },
             [this](int index) { return QStringLiteral("supplier_%1").arg(m_suppliers.at(std::size_t(index)).id); });
    connect(this, &AccountListScaffold::tileClicked, this, &SuppliersView::onTileClicked);
    // every change is searched at once; the state holder drops superseded answers
    connect(this, &AccountListScaffold::searchChanged, this, [this](const QString &text) { reload(text); });
    // The two add buttons differ in one point: the app bar's reloads the list even when the form
    // closes unsaved, the floating one only after a save.
    connect(this, &AccountListScaffold::appBarAddPressed, this, [this] { addFromPage(true); });
    connect(this, &AccountListScaffold::floatingAddPressed, this, [this] { addFromPage(false); });
    connect(this, &AccountListScaffold::desktopAddPressed, this, [this] { addFromDesktop(); });
    connect(list(), &LazyListView::nearEnd, this, &SuppliersView::onNearEnd);
    // a pull reloads the list on show with its own search text
    connect(content(), &ListContentArea::refreshRequested, this, [this] {
        if (const auto *loaded = std::get_if<SuppliersLoaded>(&m_bloc->state()))
            reload(loaded->searchQuery);
    });
    connect(panelFrame(), &DetailsPanelFrame::closeRequested, this, [this] { select(std::nullopt); });
    connect(panelFrame(), &DetailsPanelFrame::editRequested, this, [this] { editSelected(); });
    connect(panelFrame(), &DetailsPanelFrame::deleteRequested, this, [this] { deleteSelected(); });

    // Must stand before the first event: listenTo() does not replay the current state, and add()
    // starts the handler at once, so a state published straight away would be missed.
    listenTo(m_bloc, this, [this](const SuppliersState &state) {
        render(state);
        react(state);
    });
    m_bloc->add(LoadSuppliers{});
}

SuppliersView::~SuppliersView()
{
    // Closing here stops further states while the view's own members still exist. The connection
    // to this view lasts until the QObject base is destroyed, so a state published after
    // m_suppliers is gone would make render() use a dead member.
    m_bloc->close();
}

void SuppliersView::reload(const QString &search)
{
    m_bloc->add(LoadSuppliers{search});
}

void SuppliersView::onNearEnd()
{
    // the state holder ignores a next page asked for while one is loading
    const auto *loaded = std::get_if<SuppliersLoaded>(&m_bloc->state());
    // Any state other than SuppliersLoaded asks for nothing, so scrolling during a first load or
    // after a failure adds no event.
    if (loaded && loaded->hasMore)
        m_bloc->add(LoadMoreSuppliers{});
}

void SuppliersView::render(const SuppliersState &state)
{
    // m_suppliers is kept while loading, so freshestSelected() can still search the last rows and
    // the next loaded list can be compared with them.
    if (std::holds_alternative<SuppliersLoading>(state)) {
        content()->showLoading();
    } else if (const auto *loaded = std::get_if<SuppliersLoaded>(&state)) {
        if (loaded->suppliers.empty()) {
            m_suppliers.clear();
            list()->reset(0);
            content()->showEmpty(loaded->searchQuery.isEmpty() ? QStringLiteral("لا يوجد موردين حالياً")
                                                               : QStringLiteral("لا توجد نتائج مطابقة"),
                                 AppIcon::truck);
        } else {
            // Has to be worked out before the assignment below, which overwrites the old rows it
            // compares with. For example, 10 rows followed by the same 10 plus 10 new ones is an
            // append, while a new search normally is not.
            const bool appended = isAppendedTo(loaded->suppliers, m_suppliers);
            m_suppliers = loaded->suppliers;
            showRows(int(m_suppliers.size()), appended);
        }
        // the loader stands at the end while more pages may follow
        list()->setFooterVisible(loaded->hasMore);
    } else {
        // a failure leaves the content area empty, with the notice alone (a failed next page is
        // followed at once by the list again)
        content()->showNothing();
    }
}

// Runs after render() for the same state. The argument refers to the holder's own current state,
// not to a copy, so nothing may be read from it once an event has been added: the reload below
// starts its handler at once and may replace that state. That is why the message is shown first.
void SuppliersView::react(const SuppliersState &state)
{
    if (const auto *loaded = std::get_if<SuppliersLoaded>(&state))
        m_savedCopy.update(this, loaded->fromCache);
    if (const auto *error = std::get_if<SuppliersError>(&state)) {
        showAppSnackBar(this, error->message, true);
    } else if (const auto *success = std::get_if<SupplierActionSuccess>(&state)) {
        showAppSnackBar(this, success->message);
        // the state holder does not reload after a delete by itself
        reload(QString());
    }
}

void SuppliersView::onTileClicked(int index)
{
    // Guards against an index that no longer matches the rows, such as any click when m_suppliers
    // is empty.
    if (index < 0 || std::size_t(index) >= m_suppliers.size())
        return;
    openSupplierDetails(m_suppliers.at(std::size_t(index)));
}

// The one place that changes m_selected; nullopt closes the panel. The supplier is taken by value,
// so the caller may pass a row that a later reload replaces.
void SuppliersView::select(std::optional<SupplierModel> supplier)
{
    m_selected = std::move(supplier);
    if (m_selected)
        panelFrame()->setBody(new SupplierDetailsView(*m_selected, true, [] {}));
    setPanelOpen(m_selected.has_value());
    // The selection mark is set only in the tile callback, so the list is reset to have its tiles
    // filled again with the new m_selected.
    list()->reset(int(m_suppliers.size()));
}

// Needs m_selected to be set, which editSelected() checks first. The fallback applies when the
// selected supplier is not among the current rows, for instance after a search that leaves it out.
SupplierModel SuppliersView::freshestSelected() const
{
    for (const SupplierModel &supplier : m_suppliers) {
        if (supplier.id == m_selected->id)
            return supplier;
    }
    return *m_selected;
}

QCoro::Task<> SuppliersView::openSupplierDetails(SupplierModel supplier)
{
    QPointer<SuppliersView> self(this);
    if (isDesktopLayout()) {
        select(std::move(supplier));
        co_return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    const QVariant result = co_await navigator->push(new SupplierDetailsView(std::move(supplier), false));
    // A page closed without a result gives an invalid QVariant, which toBool() reads as false, so
    // the list is left alone.
    if (!self || !result.toBool())
        co_return;
    // The query is read after the page has closed, so the reload follows the search in force now,
    // not the one at the time of the tap.
    if (const auto *loaded = std::get_if<SuppliersLoaded>(&self->m_bloc->state()))
        self->reload(loaded->searchQuery);
}

// (Tasks are named before they are awaited: g++ 12 mishandles temporaries inside co_await.)
QCoro::Task<> SuppliersView::addFromPage(bool reloadAlways)
{
    QPointer<SuppliersView> self(this);
    QCoro::Task<bool> form = pushFormPage(this, new SupplierFormView);
    const bool saved = co_await form;
    if (self && (saved || reloadAlways))
        self->reload(QString());
}

// Unlike addFromPage(), a cancelled dialog never reloads.
QCoro::Task<> SuppliersView::addFromDesktop()
{
    QPointer<SuppliersView> self(this);
    QCoro::Task<bool> form = showFormDialog(this, new SupplierFormView);
    const bool saved = co_await form;
    if (self && saved)
        self->reload(QString());
}

QCoro::Task<> SuppliersView::editSelected()
{
    if (!m_selected)
        co_return;
    QPointer<SuppliersView> self(this);
    // the balance the form sends back is the freshest one known here
    QCoro::Task<bool> form = showFormDialog(this, new SupplierFormView(freshestSelected()));
    const bool saved = co_await form;
    if (!self || !saved)
        co_return;
    self->reload(QString());
    // m_selected still holds the values from before the edit, so the panel is closed rather than
    // left showing them.
    self->select(std::nullopt);
}

QCoro::Task<> SuppliersView::deleteSelected()
{
    if (!m_selected)
        co_return;
    QPointer<SuppliersView> self(this);
    // The id is copied before the wait because the selection can change or be cleared while the
    // dialog is open; the supplier deleted is the one selected when the question was asked.
    const qint64 id = m_selected->id;
    auto *dialog = new ConfirmDialog(QStringLiteral("تأكيد الحذف"), QStringLiteral("هل أنت متأكد من حذف هذا المورد؟"),
                                     QStringLiteral("حذف"), AppColors::red);
    dialog->setObjectName(QStringLiteral("supplier_delete_dialog"));
    QCoro::Task<int> asking = showDialogFrom(this, dialog);
    const int answer = co_await asking;
    if (!self || answer != QDialog::Accepted)
        co_return;
    // Only adds the event. The list is refreshed when react() receives SupplierActionSuccess,
    // while the panel closes whatever the outcome.
    self->m_bloc->add(DeleteSupplier{id});
    self->select(std::nullopt);
}
