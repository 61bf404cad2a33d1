/*
 * Builds the account screen and keeps it in step with a SuppliersBloc of its own. The constructor
 * wires the body's signals and the page's menu to the actions, starts listening, then asks for the
 * details; every state comes back through render, and on a page through react too. Requests use
 * the id in m_supplier, while statements, payments and edits take their data from currentSupplier.
 * The actions are coroutines that wait for a page, dialog or PDF, during which the view can be
 * destroyed, so they hold it by QPointer where they need it afterwards.
 */
#include "features/suppliers/presentation/views/supplier_details_view.h"

#include "core/di/service_locator.h"
#include "core/utils/money.h"
#include "core/widgets/account_details_actions.h"
#include "core/widgets/account_details_body.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/form_page.h"
#include "core/widgets/form_scaffold.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/ui_helpers.h"
#include "features/invoices/presentation/views/invoice_details_view.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "features/suppliers/presentation/views/supplier_form_view.h"
#include "features/suppliers/utils/supplier_pdf_helper.h"
#include "kit/ui/bloc_provider.h"

#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kPurple(0x7C, 0x3A, 0xED);
const QColor kPurpleDeep(0x5B, 0x21, 0xB6);

// The balance card: red for what the shop owes, green for what it is owed, grey when settled;
// the amount is the whole number of dollars nearest the balance's size.
AccountDetailsBody::Figure balanceFigure(double balance)
{
    // Worked in whole cents to round half up: -1234.56 gives 123456 cents, (123456 + 50) / 100 =
    // 1235, shown as "1235 $" in red. A balance that is not finite, or that toCents cannot
    // convert, counts as 0 cents.
    const qint64 cents = std::isfinite(balance) ? toCents(std::fabs(balance)).value_or(0) : 0;
    const QString amount = QString::number((cents + 50) / 100) + QStringLiteral(" $");
    // The colour follows the sign of the raw balance, not the rounded amount: 0.30 is 30 cents,
    // (30 + 50) / 100 = 0, so it shows "0 $" but in green. NaN fails both comparisons and ends up
    // as settled.
    if (balance < 0)
        return {QStringLiteral("إجمالي المطلوب منا"), amount, AppColors::redTint, QColor(0x99, 0x1B, 0x1B), AppColors::red};
    if (balance > 0)
        return {QStringLiteral("إجمالي الرصيد لنا"), amount, AppColors::greenTint, QColor(0x06, 0x5F, 0x46),
                AppColors::green};
    return {QStringLiteral("الرصيد مصفر"), QStringLiteral("0 $"), QColor(0xF3, 0xF4, 0xF6), AppColors::ink, AppColors::ink};
}

} // namespace

SupplierDetailsView::SupplierDetailsView(SupplierModel supplier, bool embedded, std::function<void()> onDeleted,
                                         QWidget *parent)
    : QWidget(parent), m_supplier(std::move(supplier)), m_embedded(embedded), m_onDeleted(std::move(onDeleted))
{
    // Read from the member: the parameter `supplier` has already been moved from.
    setObjectName(QStringLiteral("supplier_details_%1").arg(m_supplier.id));
    m_bloc = new SuppliersBloc(sl.get<SuppliersRepository>(), this);
    provideBloc<SuppliersBloc>(this, m_bloc);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Only a page gets the bar, the button and the menu. In the panel m_appBar, m_menuButton and
    // m_menu stay null, so later code must test them before use.
    if (!m_embedded) {
        m_appBar = new AppGradientBar(QStringLiteral("ملف المورد"), true, FormScaffold::gradient(kPurple, kPurpleDeep),
                                      this);
        m_menuButton = new IconButton(AppIcon::moreHoriz, Qt::white, m_appBar);
        m_menuButton->setObjectName(QStringLiteral("supplier_details_menu"));
        m_menuButton->setToolTip(QStringLiteral("خيارات"));
        m_menuButton->setAccessibleName(QStringLiteral("خيارات"));
        m_menuButton->setFixedSize(40, 40);
        m_appBar->addActionWidget(m_menuButton);
        column->addWidget(m_appBar);
        // The menu's statement actions pass true and the body's own signals pass false; the flag
        // goes on to the reporting helpers as `fromMenu`.
        m_menu = AccountDetailsActions::makeMenu(
            this, {QStringLiteral("supplier_menu_"), kPurple, QStringLiteral("حذف المورد"), [this] { editSupplier(); },
                   [this] { shareStatement(true); }, [this] { printStatement(true); }, [this] { confirmDelete(); }});
        // popup takes global coordinates, hence the mapping of the button's lower left corner; it
        // returns at once, without waiting for a choice.
        connect(m_menuButton, &IconButton::clicked, this, [this] {
            m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
        });
    }

    AccountDetailsBody::Setup setup;
    setup.accent = kPurple;
    setup.toolbarIcon = AppIcon::truck;
    setup.avatarFill = QColor(0xED, 0xE9, 0xFE);
    setup.avatarInk = kPurple;
    setup.historyEmptyText = QStringLiteral("لا يوجد سجل فواتير لهذا المورد حالياً");
    setup.cardKeyPrefix = QStringLiteral("supplier_invoice_");
    setup.returnType = InvoiceModel::typePurchaseReturn;
    setup.personKey = "supplier";
    setup.paymentText = QStringLiteral("تسجيل دفعة للمورد");
    // The toolbar stands in for the missing menu, so the panel can still share and print the
    // statement.
    setup.withToolbar = m_embedded;
    m_body = new AccountDetailsBody(setup, this);
    column->addWidget(m_body, 1);
    connect(m_body, &AccountDetailsBody::refreshRequested, this, [this] { m_bloc->add(LoadSupplierDetails{m_supplier.id}); });
    connect(m_body, &AccountDetailsBody::shareRequested, this, [this] { shareStatement(false); });
    connect(m_body, &AccountDetailsBody::printRequested, this, [this] { printStatement(false); });
    connect(m_body, &AccountDetailsBody::paymentRequested, this, [this] { recordPayment(); });
    connect(m_body, &AccountDetailsBody::invoiceActivated, this, [this](const InvoiceModel &invoice) { openInvoice(invoice); });

    // Draws the state the bloc starts with, so the body is not blank before the first change
    // arrives.
    render(m_bloc->state());
    listenTo(m_bloc, this, [this](const SuppliersState &state) {
        render(state);
        // the panel as well as the page says it shows the saved copy
        if (const auto *loaded = std::get_if<SupplierDetailsLoaded>(&state))
            m_savedCopy.update(this, loaded->fromCache);
        // In the panel an error shows only in the body, through render; the snack bar and the
        // closing belong to the page.
        if (!m_embedded)
            react(state);
    });
    // Tied to the signal and not to the states: a failure equal to the error on show publishes no
    // state, and the button would stay busy.
    connect(m_bloc, &SuppliersBloc::deleteFinished, this, [this] {
        if (m_menuButton)
            m_menuButton->setBusy(false);
    });
    // Added last, when the listener is in place, so no state of this first load is missed.
    m_bloc->add(LoadSupplierDetails{m_supplier.id});
}

SupplierDetailsView::~SupplierDetailsView()
{
    // The bloc is a child object, deleted by the base destructor after this class's members are
    // gone; it is closed here while the view is still whole.
    m_bloc->close();
}

// Returns a copy, so callers may keep it across a wait while the bloc's state changes. In any
// state but loaded details, an error included, it falls back to the opener's record, which may be
// older.
SupplierModel SupplierDetailsView::currentSupplier() const
{
    if (const auto *loaded = std::get_if<SupplierDetailsLoaded>(&m_bloc->state()))
        return loaded->supplier;
    return m_supplier;
}

void SupplierDetailsView::render(const SuppliersState &state)
{
    // Initial counts as loading, because the constructor asks for the details straight after the
    // first drawing.
    if (std::holds_alternative<SuppliersInitial>(state) || std::holds_alternative<SuppliersLoading>(state)) {
        m_body->showLoading();
    } else if (const auto *error = std::get_if<SuppliersError>(&state)) {
        m_body->showError(error->message);
    } else if (const auto *loaded = std::get_if<SupplierDetailsLoaded>(&state)) {
        AccountDetailsBody::Account account;
        account.name = loaded->supplier.name;
        account.phone = loaded->supplier.phone;
        account.address = loaded->supplier.address;
        account.figure = balanceFigure(loaded->supplier.balance);
        account.invoices = loaded->supplier.invoices;
        m_body->showAccount(std::move(account));
    } else {
        // Left for list states and for the success of an action; on a page, react closes the form
        // right after that success.
        m_body->showNothing();
    }
}

void SupplierDetailsView::react(const SuppliersState &state)
{
    // The view itself adds only loads and deletes to this bloc, and edits run in the form's own
    // bloc, so a success here means the supplier was deleted.
    if (const auto *error = std::get_if<SuppliersError>(&state)) {
        showAppSnackBar(this, error->message, true);
    } else if (std::holds_alternative<SupplierActionSuccess>(state)) {
        // the page's own words: the state holder's message speaks of saving as well
        showAppSnackBar(this, QStringLiteral("تم حذف المورد بنجاح 🗑️"));
        closeForm(this, true);
    }
}

QCoro::Task<> SupplierDetailsView::shareStatement(bool fromMenu)
{
    QCoro::Task<QString> saving = SupplierPdfHelper::sharePdfDirectly(currentSupplier());
    // The guarded pointer turns null if the view goes away while the PDF is made; after the wait
    // this coroutine touches no member.
    QCoro::Task<> reported = AccountDetailsActions::reportSaved(QPointer<QWidget>(this), std::move(saving), fromMenu);
    co_await reported;
}

QCoro::Task<> SupplierDetailsView::printStatement(bool fromMenu)
{
    if (m_body->isPrintPreparing())
        co_return;  // one preview at a time
    // Nothing suspends between the check above and this mark, so a second request cannot slip in
    // between them.
    const std::function<void()> prepared = AccountDetailsActions::markPrintPreparing(m_body);
    QCoro::Task<void> printing =
        SupplierPdfHelper::previewAndPrintPdf(currentSupplier(), QPointer<QWidget>(this), prepared);
    QCoro::Task<> reported = AccountDetailsActions::reportPrinted(QPointer<QWidget>(this), std::move(printing), fromMenu);
    co_await reported;
    // `prepared` lives in the coroutine's frame, so calling it does not go through the view, which
    // may be gone by now.
    prepared();  // a preview that failed before its dialog opened
}

QCoro::Task<> SupplierDetailsView::openInvoice(InvoiceModel invoice)
{
    QPointer<SupplierDetailsView> self(this);
    QCoro::Task<bool> shown = pushFormPage(this, new InvoiceDetailsView(std::move(invoice), false));
    // The page's result is ignored: the account is read again however it closes, unlike after a
    // payment or an edit, where only true leads to a new read.
    co_await shown;
    // a payment or a deletion there changes this account's figures
    if (self)
        self->m_bloc->add(LoadSupplierDetails{self->m_supplier.id});
}

QCoro::Task<> SupplierDetailsView::recordPayment()
{
    QPointer<SupplierDetailsView> self(this);
    // The form is preset with this supplier's id and name, from the loaded record if there is one.
    const SupplierModel supplier = currentSupplier();
    auto *form = new PaymentFormView;
    form->chooseKind(false);
    form->choosePerson(supplier.id, supplier.name);
    QCoro::Task<bool> shown = openForm(this, form);
    const bool paid = co_await shown;
    if (self && paid)
        self->m_bloc->add(LoadSupplierDetails{self->m_supplier.id});
}

QCoro::Task<> SupplierDetailsView::editSupplier()
{
    QPointer<SupplierDetailsView> self(this);
    QCoro::Task<bool> form = pushFormPage(this, new SupplierFormView(currentSupplier()));
    const bool saved = co_await form;
    // The form saves through its own bloc, so this view's bloc knows nothing of the change until
    // it loads the details again.
    if (self && saved)
        self->m_bloc->add(LoadSupplierDetails{self->currentSupplier().id});
}

QCoro::Task<> SupplierDetailsView::confirmDelete()
{
    QPointer<SupplierDetailsView> self(this);
    QCoro::Task<bool> asked = AccountDetailsActions::confirmDelete(this, QStringLiteral("حذف المورد؟"),
                                                                   QStringLiteral("هل تريد حذف هذا المورد بشكل نهائي؟"),
                                                                   QStringLiteral("supplier_delete_dialog"));
    const bool confirmed = co_await asked;
    // The view can be destroyed while the question is open, so `self` is tested before any member
    // is used.
    if (!self || !confirmed)
        co_return;
    // the menu's button shows that the deletion runs, and takes no second one
    if (self->m_menuButton)
        self->m_menuButton->setBusy(true);
    // Adding the event does not give the outcome: success or error arrives through the listener,
    // and the end of the deletion through deleteFinished.
    self->m_bloc->add(DeleteSupplier{self->m_supplier.id});
}
