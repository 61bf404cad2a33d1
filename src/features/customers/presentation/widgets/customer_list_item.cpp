/*
 * Turns a customer into the content of an account tile. common() fills in the name, phone and
 * avatar for both shapes, rowContent() and cardContent() add the debt in their own form, and
 * setCustomer() picks between them by the tile's shape.
 */
#include "features/customers/presentation/widgets/customer_list_item.h"

#include "core/utils/json_text.h"
#include "core/widgets/app_colors.h"

namespace {

AccountTileContent common(const CustomerModel &customer)
{
    AccountTileContent content;
    content.title = customer.name;
    content.subtitle = customer.phone.value_or(QStringLiteral("لا يوجد رقم"));
    // The empty test must come first, as front() needs a character. A character outside the basic
    // plane, such as an emoji, takes two UTF-16 units, so left(1) would cut it in half.
    content.avatarText = customer.name.isEmpty() ? QStringLiteral("؟")
                                                 : customer.name.left(customer.name.front().isHighSurrogate() ? 2 : 1);
    content.avatarFill = QColor(0xDB, 0xEA, 0xFE);
    content.avatarInk = QColor(0x1E, 0x40, 0xAF);
    return content;
}

} // namespace

CustomerListItem::CustomerListItem(QWidget *parent) : AccountTile(Shape::row, AppColors::blue, parent) {}

void CustomerListItem::setCustomer(const CustomerModel &customer)
{
    setContent(shape() == Shape::row ? rowContent(customer) : cardContent(customer));
}

AccountTileContent CustomerListItem::rowContent(const CustomerModel &customer)
{
    AccountTileContent content = common(customer);
    // Only a debt above zero counts: 12.5 gives "$ 12.5" in red, while 0 and -3.25 are green.
    const bool debtor = customer.debt > 0;
    // signed, in the shortest form that reads back the same, whole values with ".0"
    content.amount = QStringLiteral("$ ") + jsonTextForm(nlohmann::json(customer.debt));
    content.amountColor = debtor ? AppColors::red : AppColors::green;
    content.label = debtor ? QStringLiteral("عليه دين") : QStringLiteral("زبون");
    content.labelColor = debtor ? AppColors::red : AppColors::muted;
    return content;
}

AccountTileContent CustomerListItem::cardContent(const CustomerModel &customer)
{
    AccountTileContent content = common(customer);
    const bool debtor = customer.debt > 0;
    // The colours test the debt itself, not this text, so 0.4 is still red.
    content.amount = wholeAmount(customer.debt);
    content.amountColor = debtor ? AppColors::red : AppColors::green;
    content.amountTint = debtor ? AppColors::redTint : AppColors::greenTint;
    return content;
}
