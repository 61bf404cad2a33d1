#pragma once

#include "core/widgets/account_list_scaffold.h"
#include "core/widgets/saved_copy_notice.h"
#include "features/suppliers/data/models/supplier_model.h"
#include "features/suppliers/presentation/bloc/suppliers_state.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class SuppliersBloc;

// The suppliers destination: the companies and wholesalers the shop buys from, page by page with
// each account's balance, searched at every change of the search text. On narrow windows it has a
// back button (the more menu pushes it) and opens details and the form as pages; on desktop a
// card selects the supplier for the side panel, whose edit opens the form in a dialog.
class SuppliersView : public AccountListScaffold
{
    Q_OBJECT
public:
    explicit SuppliersView(QWidget *parent = nullptr);
    ~SuppliersView() override;

    SuppliersBloc *bloc() const { return m_bloc; }
    const std::optional<SupplierModel> &selectedSupplier() const { return m_selected; }

    // What a supplier's narrow row and desktop card show: the balance rounded to whole dollars,
    // red while the shop owes it, with "مطلوب منا", "لنا رصيد" or "خالص".
    static AccountTileContent rowContent(const SupplierModel &supplier);
    static AccountTileContent cardContent(const SupplierModel &supplier);

    // Where a supplier's details open: a pushed page on narrow windows (the list reloads with its
    // search when it closes with true), the side panel on desktop. The details themselves are
    // SupplierDetailsView.
    QCoro::Task<> openSupplierDetails(SupplierModel supplier);

private:
    void render(const SuppliersState &state);
    void react(const SuppliersState &state);
    void onNearEnd();
    void onTileClicked(int index);
    void select(std::optional<SupplierModel> supplier);
    // The selected supplier as the list on show has it now, else as it was selected.
    SupplierModel freshestSelected() const;
    void reload(const QString &search);
    QCoro::Task<> addFromPage(bool reloadAlways);
    QCoro::Task<> addFromDesktop();
    QCoro::Task<> editSelected();
    QCoro::Task<> deleteSelected();

    SuppliersBloc *m_bloc;
    std::vector<SupplierModel> m_suppliers;
    std::optional<SupplierModel> m_selected;
    // tells once that the screen shows the copy saved on this device
    SavedCopyNotice m_savedCopy{QStringLiteral("الموردين")};
};
