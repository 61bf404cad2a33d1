/*
 * Shows one customer's account, either as a full page with its own bar and menu or embedded as a
 * side panel. The constructor builds the body, draws the bloc's present state, starts listening
 * and only then asks for the details. Later states pass through render, and on the full page also
 * through react, which shows notices and leaves after a deletion. Opening an invoice, paying and
 * editing run as coroutines that add another LoadCustomerDetails when they are done, so new
 * figures arrive by the same path.
 */
#include "features/customers/presentation/views/customer_details_view.h"

#include "core/di/service_locator.h"
#include "core/utils/json_fields.h"
#include "core/utils/money.h"
#include "core/utils/number_parse.h"
#include "core/utils/typed_amount.h"
#include "core/widgets/account_details_actions.h"
#include "core/widgets/account_details_body.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/form_page.h"
#include "core/widgets/form_scaffold.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "features/customers/presentation/views/customer_form_view.h"
#include "features/customers/utils/customer_pdf_helper.h"
#include "features/invoices/presentation/views/invoice_details_view.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "kit/ui/bloc_provider.h"

#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QColor kBlueDeep(0x1E, 0x40, 0xAF);

// A field of an invoice entry in cents: its text form parsed, nullopt when absent, null or not
// a number.
std::optional<qint64> centsOf(const nlohmann::json &entry, std::string_view key)
{
    // Invoice entries are kept raw and may be something other than an object, so the kind is
    // checked before a field is looked up.
    const nlohmann::json *value = entry.is_object() ? jsonField(entry, key) : nullptr;
    const std::optional<double> dollars = value ? jsonToDouble(*value) : std::nullopt;
    // The conversion to cents can fail as well, so even a readable number may end as nullopt.
    return dollars ? toCents(*dollars) : std::nullopt;
}

} // namespace

CustomerDetailsView::CustomerDetailsView(CustomerModel customer, bool embedded, std::function<void()> onDeleted,
                                         QWidget *parent)
    : QWidget(parent), m_customer(std::move(customer)), m_embedded(embedded), m_onDeleted(std::move(onDeleted))
{
    setObjectName(QStringLiteral("customer_details_%1").arg(m_customer.id));
    // The view makes a bloc of its own, so its loading and deleting states do not disturb a list
    // shown by another one.
    m_bloc = new CustomersBloc(sl.get<CustomersRepository>(), this);
    provideBloc<CustomersBloc>(this, m_bloc);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Only the full page gets a bar, a button and a menu, which is why later code tests
    // m_menuButton before using it.
    if (!m_embedded) {
        m_appBar = new AppGradientBar(QStringLiteral("ملف الزبون"), true,
                                      FormScaffold::gradient(AppColors::blue, kBlueDeep), this);
        m_menuButton = new IconButton(AppIcon::moreHoriz, Qt::white, m_appBar);
        m_menuButton->setObjectName(QStringLiteral("customer_details_menu"));
        m_menuButton->setToolTip(QStringLiteral("خيارات"));
        m_menuButton->setAccessibleName(QStringLiteral("خيارات"));
        m_menuButton->setFixedSize(40, 40);
        m_appBar->addActionWidget(m_menuButton);
        column->addWidget(m_appBar);

        // Share and print are reached from this menu with true and from the body's own signals
        // with false; the flag is passed on to the helper that reports the result.
        m_menu = AccountDetailsActions::makeMenu(
            this, {QStringLiteral("customer_menu_"), AppColors::blue, QStringLiteral("حذف الزبون"),
                   [this] { editCustomer(); }, [this] { shareStatement(true); }, [this] { printStatement(true); },
                   [this] { confirmDelete(); }});
        connect(m_menuButton, &IconButton::clicked, this, [this] {
            // The point is the button's lower left corner in screen coordinates, so the menu opens
            // right below it.
            m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
        });
    }

    AccountDetailsBody::Setup setup;
    setup.accent = AppColors::blue;
    setup.toolbarIcon = AppIcon::person;
    setup.avatarFill = QColor(0xDB, 0xEA, 0xFE);
    setup.avatarInk = kBlueDeep;
    setup.historyEmptyText = QStringLiteral("لا يوجد سجل فواتير لهذا الزبون حالياً");
    setup.cardKeyPrefix = QStringLiteral("customer_invoice_");
    setup.returnType = InvoiceModel::typeSaleReturn;
    setup.personKey = "customer";
    setup.paymentText = QStringLiteral("تسجيل دفعة من الزبون");
    // The body brings a toolbar just where the page's bar is absent.
    setup.withToolbar = m_embedded;
    m_body = new AccountDetailsBody(setup, this);
    column->addWidget(m_body, 1);
    connect(m_body, &AccountDetailsBody::refreshRequested, this, [this] { m_bloc->add(LoadCustomerDetails{m_customer.id}); });
    connect(m_body, &AccountDetailsBody::shareRequested, this, [this] { shareStatement(false); });
    connect(m_body, &AccountDetailsBody::printRequested, this, [this] { printStatement(false); });
    connect(m_body, &AccountDetailsBody::paymentRequested, this, [this] { recordPayment(); });
    connect(m_body, &AccountDetailsBody::invoiceActivated, this, [this](const InvoiceModel &invoice) { openInvoice(invoice); });

    // Worked out from the record passed in, so a statement shared before the first reply already
    // has a figure.
    m_shownDebt = _recalculateDebt(m_customer);
    render(m_bloc->state());
    listenTo(m_bloc, this, [this](const CustomersState &state) {
        // the delete's outcome ends its busy look
        if (m_menuButton && (std::holds_alternative<CustomerActionFailure>(state)
                             || std::holds_alternative<CustomerActionSuccess>(state)))
            m_menuButton->setBusy(false);
        // Drawn before react runs, since react may close the page.
        render(state);
        // the panel as well as the page says it shows the saved copy
        if (const auto *loaded = std::get_if<CustomerDetailsLoaded>(&state))
            m_savedCopy.update(this, loaded->fromCache);
        // notices and the delete's outcome belong to the page; the side panel's opener has its own
        if (!m_embedded)
            react(state);
    });
    // Added last, so the listener is in place for the states this brings.
    m_bloc->add(LoadCustomerDetails{m_customer.id});
}

CustomerDetailsView::~CustomerDetailsView()
{
    // The bloc is a child and is deleted only after the view's own members are gone, so it is
    // closed here while they still exist.
    m_bloc->close();
}

CustomerModel CustomerDetailsView::currentCustomer() const
{
    if (const auto *loaded = std::get_if<CustomerDetailsLoaded>(&m_bloc->state()))
        return loaded->customer;
    // The record the view was opened with serves while details are loading, after an error and
    // after a deletion's outcome.
    return m_customer;
}

double CustomerDetailsView::_recalculateDebt(const CustomerModel &record)
{
    // A debt other than 0 is taken as it is; the invoices are added up only when it is 0 and there
    // are some. A sale with 30.00 remaining and a return with 10.00 then give 3000 - 1000 = 2000
    // cents, shown as 20.00.
    if (record.debt != 0.0 || record.invoices.empty())
        return record.debt;
    // Summed in whole cents, so that a long history does not gather the rounding errors of
    // doubles.
    qint64 debt = 0;
    for (const nlohmann::json &entry : record.invoices) {
        const qint64 total = centsOf(entry, "total").value_or(0);
        const qint64 paid = centsOf(entry, "paid").value_or(0);
        // an absent remaining counts as nothing open; one that is no number as total less paid
        // (sums that overflow 64 bits count as amounts that cannot be read: nothing)
        qint64 remaining = 0;
        const nlohmann::json *value = entry.is_object() ? jsonField(entry, "remaining") : nullptr;
        if (value) {
            const std::optional<qint64> given = centsOf(entry, "remaining");
            // With a total of 50, 20 paid and a remaining of "abc", this gives 5000 - 2000 = 3000
            // cents.
            remaining = given ? *given : subtractCents(total, paid).value_or(0);
        }
        const nlohmann::json *type = entry.is_object() ? jsonField(entry, "type") : nullptr;
        // Only this exact text lowers the debt; an entry with no type, or with one that is not a
        // text, is added.
        const bool isReturn = type && type->is_string() && type->get<std::string>() == "sale_return";
        const std::optional<qint64> next = isReturn ? subtractCents(debt, remaining) : addCents(debt, remaining);
        debt = next.value_or(debt);
    }
    return centsToDollars(debt);
}

void CustomerDetailsView::showDebt()
{
    // A debt that cannot be turned into cents is shown as 0.
    m_body->setFigure({QStringLiteral("إجمالي الديون المستحقة"),
                       centsText(toCents(m_shownDebt).value_or(0)) + QStringLiteral(" $"), AppColors::redTint,
                       QColor(0x99, 0x1B, 0x1B), AppColors::red});
}

void CustomerDetailsView::render(const CustomersState &state)
{
    // A deletion emits no loading state, so the account stays on view while it runs.
    if (std::holds_alternative<CustomersInitial>(state) || std::holds_alternative<CustomersLoading>(state)) {
        m_body->showLoading();
    } else if (const auto *error = std::get_if<CustomersError>(&state)) {
        m_body->showError(error->message);
    } else if (const auto *loaded = std::get_if<CustomerDetailsLoaded>(&state)) {
        // the debt follows the record read last, in the page and in the side panel alike
        m_shownDebt = _recalculateDebt(loaded->customer);
        AccountDetailsBody::Account account;
        account.name = loaded->customer.name;
        account.phone = loaded->customer.phone;
        account.address = loaded->customer.address;
        account.invoices = loaded->customer.invoices;
        m_body->showAccount(std::move(account));
        showDebt();
    } else {
        // Reached by a deletion's outcome and by a loaded list. After a failed deletion the bloc
        // emits the earlier details once more, if they were shown, and that brings the account
        // back.
        m_body->showNothing();
    }
}

void CustomerDetailsView::react(const CustomersState &state)
{
    if (const auto *error = std::get_if<CustomersError>(&state)) {
        _showSnackBar(error->message, true);
    } else if (const auto *failure = std::get_if<CustomerActionFailure>(&state)) {
        _showSnackBar(failure->message, true);
    } else if (const auto *success = std::get_if<CustomerActionSuccess>(&state)) {
        _showSnackBar(success->message, false);
        // Of the events this view adds, only a deletion ends in success, so the page has nothing
        // left to show. A given callback decides what happens next; without one the page closes
        // itself with true.
        if (m_onDeleted)
            m_onDeleted();
        else
            closeForm(this, true);
    }
}

void CustomerDetailsView::_showSnackBar(const QString &message, bool isError)
{
    showAppSnackBar(this, message, isError);
}

QCoro::Task<> CustomerDetailsView::shareStatement(bool fromMenu)
{
    // Passes the debt shown instead of the record's own, so the statement agrees with the page
    // even when the figure was added up from invoices.
    QCoro::Task<QString> saving = CustomerPdfHelper::sharePdfDirectly(currentCustomer(), m_shownDebt);
    QCoro::Task<> reported = AccountDetailsActions::reportSaved(QPointer<QWidget>(this), std::move(saving), fromMenu);
    co_await reported;
}

QCoro::Task<> CustomerDetailsView::printStatement(bool fromMenu)
{
    if (m_body->isPrintPreparing())
        co_return;  // one preview at a time
    // The print helper gets this function and it is called once more at the end, so it has to bear
    // running twice.
    const std::function<void()> prepared = AccountDetailsActions::markPrintPreparing(m_body);
    QCoro::Task<void> printing =
        CustomerPdfHelper::previewAndPrintPdf(currentCustomer(), m_shownDebt, QPointer<QWidget>(this), prepared);
    QCoro::Task<> reported = AccountDetailsActions::reportPrinted(QPointer<QWidget>(this), std::move(printing), fromMenu);
    co_await reported;
    // Only the local function is used here, no member, because the view may be gone after the
    // wait.
    prepared();  // a preview that failed before its dialog opened
}

QCoro::Task<> CustomerDetailsView::openInvoice(InvoiceModel invoice)
{
    // The view can be destroyed while the invoice page is open; the pointer is then null, and
    // nothing of the view may be touched after the wait except through it.
    QPointer<CustomerDetailsView> self(this);
    QCoro::Task<bool> shown = pushFormPage(this, new InvoiceDetailsView(std::move(invoice), false));
    // The answer is not used: the account is read again however the invoice page was left.
    co_await shown;
    // a payment or a deletion there changes this account's figures
    if (self)
        self->m_bloc->add(LoadCustomerDetails{self->m_customer.id});
}

QCoro::Task<> CustomerDetailsView::recordPayment()
{
    QPointer<CustomerDetailsView> self(this);
    const CustomerModel customer = currentCustomer();
    auto *form = new PaymentFormView;
    form->chooseKind(true);
    form->choosePerson(customer.id, customer.name);
    QCoro::Task<bool> shown = openForm(this, form);
    // Unlike after an invoice, the account is read again only when the form answers true; a form
    // left without a payment changes nothing here.
    const bool paid = co_await shown;
    if (self && paid)
        self->m_bloc->add(LoadCustomerDetails{self->m_customer.id});
}

QCoro::Task<> CustomerDetailsView::editCustomer()
{
    QPointer<CustomerDetailsView> self(this);
    // With details loaded, the form starts from the record read last, so a second edit builds on
    // the first and not on the values the page was opened with.
    QCoro::Task<bool> form = pushFormPage(this, new CustomerFormView(currentCustomer()));
    const bool saved = co_await form;
    if (self && saved)
        self->m_bloc->add(LoadCustomerDetails{self->currentCustomer().id});
}

QCoro::Task<> CustomerDetailsView::confirmDelete()
{
    QPointer<CustomerDetailsView> self(this);
    QCoro::Task<bool> asked = AccountDetailsActions::confirmDelete(this, QStringLiteral("حذف الزبون؟"),
                                                                   QStringLiteral("هل تريد حذف هذا الزبون؟ يمكن استعادته من سلة المهملات"),
                                                                   QStringLiteral("customer_delete_dialog"));
    const bool confirmed = co_await asked;
    if (!self || !confirmed)
        co_return;
    // the menu's button shows that the deletion runs, and takes no second one
    if (self->m_menuButton)
        self->m_menuButton->setBusy(true);
    // Nothing is awaited here. The outcome returns as a state to the listener set up in the
    // constructor, which ends the busy look and lets react show the message or leave the page.
    self->m_bloc->add(DeleteCustomer{self->m_customer.id});
}
