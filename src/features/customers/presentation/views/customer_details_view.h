#pragma once

#include "features/customers/data/models/customer_model.h"

#include <QWidget>

#include <functional>

// One customer's details. For now a plain page with the customer's name, phone, address and
// debt: the invoices and the account statement come with the details screen that replaces this
// class (same name, same constructor), the one place the customers screen opens details from.
// `embedded`: shown inside the desktop side panel (no title bar of its own) rather than as a
// pushed page; `onDeleted` runs after the customer was deleted from here.
class CustomerDetailsView : public QWidget
{
    Q_OBJECT
public:
    CustomerDetailsView(CustomerModel customer, bool embedded, std::function<void()> onDeleted = {},
                        QWidget *parent = nullptr);

    const CustomerModel &customer() const { return m_customer; }
    bool isEmbedded() const { return m_embedded; }

private:
    CustomerModel m_customer;
    bool m_embedded;
    std::function<void()> m_onDeleted;
};
