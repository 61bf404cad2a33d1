#pragma once

#include "features/suppliers/data/models/supplier_model.h"

#include <QWidget>

#include <functional>

// One supplier's details. For now a plain page with the supplier's name, representative, phone,
// address and balance: the invoices and the account statement come with the details screen that
// replaces this class (same name, same constructor), the one place the suppliers screen opens
// details from. `embedded`: inside the desktop side panel rather than a pushed page;
// `onDeleted` runs after the supplier was deleted from here.
class SupplierDetailsView : public QWidget
{
    Q_OBJECT
public:
    SupplierDetailsView(SupplierModel supplier, bool embedded, std::function<void()> onDeleted = {},
                        QWidget *parent = nullptr);

    const SupplierModel &supplier() const { return m_supplier; }
    bool isEmbedded() const { return m_embedded; }

private:
    SupplierModel m_supplier;
    bool m_embedded;
    std::function<void()> m_onDeleted;
};
