#pragma once

#include "core/widgets/saved_copy_notice.h"
#include "features/customers/data/models/customer_model.h"
#include "features/customers/presentation/bloc/customers_state.h"
#include "features/invoices/data/models/invoice_model.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class AccountDetailsBody;
class AppGradientBar;
class CustomersBloc;
class IconButton;
class QMenu;

// One customer's account: who the customer is, the debt, and the invoices and sale returns with
// their payments; the account statement saved to the desktop or printed, and a payment recorded
// against the account. It reads the customer anew through a CustomersBloc of its own.
// - `embedded` false: a page with a title bar, whose menu also edits and deletes the customer;
//   after a delete it calls `onDeleted`, or closes with true when there is none.
// - `embedded` true: inside the desktop side panel, whose own buttons edit and delete; a toolbar
//   over the details offers the statement.
class CustomerDetailsView : public QWidget
{
    Q_OBJECT
public:
    CustomerDetailsView(CustomerModel customer, bool embedded, std::function<void()> onDeleted = {},
                        QWidget *parent = nullptr);
    ~CustomerDetailsView() override;

    // The customer as the opener gave it; its id drives every request.
    const CustomerModel &customer() const { return m_customer; }
    // The loaded customer when the details are loaded, else the one given.
    CustomerModel currentCustomer() const;
    bool isEmbedded() const { return m_embedded; }
    // The debt the page shows and the statement prints.
    double shownDebt() const { return m_shownDebt; }

    CustomersBloc *bloc() const { return m_bloc; }
    AccountDetailsBody *body() const { return m_body; }
    AppGradientBar *appBar() const { return m_appBar; }
    IconButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }

    // The record's debt; when it is exactly 0, what its invoices leave open (returns count
    // against it), exact to the cent.
    static double _recalculateDebt(const CustomerModel &record);

    QCoro::Task<> shareStatement(bool fromMenu);
    QCoro::Task<> printStatement(bool fromMenu);
    QCoro::Task<> recordPayment();
    // The invoice's own page; the account is read again when it closes.
    QCoro::Task<> openInvoice(InvoiceModel invoice);
    QCoro::Task<> editCustomer();
    QCoro::Task<> confirmDelete();

private:
    void render(const CustomersState &state);
    void react(const CustomersState &state);
    void showDebt();
    void _showSnackBar(const QString &message, bool isError);

    CustomerModel m_customer;
    bool m_embedded;
    std::function<void()> m_onDeleted;
    double m_shownDebt = 0;
    CustomersBloc *m_bloc;
    AccountDetailsBody *m_body;
    AppGradientBar *m_appBar = nullptr;
    IconButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    // tells once that the screen shows the copy saved on this device
    SavedCopyNotice m_savedCopy{QStringLiteral("بيانات الزبون")};
};
