#pragma once

#include "core/widgets/saved_copy_notice.h"
#include "features/invoices/data/models/invoice_model.h"
#include "features/suppliers/data/models/supplier_model.h"
#include "features/suppliers/presentation/bloc/suppliers_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class AccountDetailsBody;
class AppGradientBar;
class IconButton;
class QMenu;
class SuppliersBloc;

// One supplier's account: who the supplier is, the signed balance (below 0: what the shop owes
// the supplier), and the purchase invoices and purchase returns with their payments; the account
// statement saved to the desktop or printed, and a payment to the supplier recorded against the
// account. It reads the supplier anew through a SuppliersBloc of its own.
// - `embedded` false: a page with a title bar, whose menu also edits and deletes the supplier;
//   it closes with true after a delete.
// - `embedded` true: inside the desktop side panel, whose own buttons edit and delete; a toolbar
//   over the details offers the statement. `onDeleted` is kept for the opener's sake only.
class SupplierDetailsView : public QWidget
{
    Q_OBJECT
public:
    SupplierDetailsView(SupplierModel supplier, bool embedded, std::function<void()> onDeleted = {},
                        QWidget *parent = nullptr);
    ~SupplierDetailsView() override;

    // The supplier as the opener gave it; its id drives every request.
    const SupplierModel &supplier() const { return m_supplier; }
    // The loaded supplier when the details are loaded, else the one given.
    SupplierModel currentSupplier() const;
    bool isEmbedded() const { return m_embedded; }

    SuppliersBloc *bloc() const { return m_bloc; }
    AccountDetailsBody *body() const { return m_body; }
    AppGradientBar *appBar() const { return m_appBar; }
    IconButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }

    QCoro::Task<> shareStatement(bool fromMenu);
    QCoro::Task<> printStatement(bool fromMenu);
    QCoro::Task<> recordPayment();
    // The invoice's own page; the account is read again when it closes.
    QCoro::Task<> openInvoice(InvoiceModel invoice);
    QCoro::Task<> editSupplier();
    QCoro::Task<> confirmDelete();

private:
    void render(const SuppliersState &state);
    void react(const SuppliersState &state);

    SupplierModel m_supplier;
    bool m_embedded;
    std::function<void()> m_onDeleted;
    SuppliersBloc *m_bloc;
    AccountDetailsBody *m_body;
    AppGradientBar *m_appBar = nullptr;
    IconButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    // tells once that the screen shows the copy saved on this device
    SavedCopyNotice m_savedCopy{QStringLiteral("بيانات المورد")};
};
