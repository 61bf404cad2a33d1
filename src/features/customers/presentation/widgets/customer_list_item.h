#pragma once

#include "core/widgets/account_tile.h"
#include "features/customers/data/models/customer_model.h"

// A customer in the narrow list: the avatar with the name's first character, the name over the
// phone, and the debt, signed with its decimals, over "عليه دين" (a debtor, in red) or "زبون".
class CustomerListItem : public AccountTile
{
    Q_OBJECT
public:
    explicit CustomerListItem(QWidget *parent = nullptr);

    void setCustomer(const CustomerModel &customer);

    // What a customer's narrow row and desktop card show.
    static AccountTileContent rowContent(const CustomerModel &customer);
    static AccountTileContent cardContent(const CustomerModel &customer);
};
