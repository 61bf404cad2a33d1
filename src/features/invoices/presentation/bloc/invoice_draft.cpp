/*
 * Turns cart lines and typed discount and payment texts into whole-cent figures, and those into
 * the fields of one save. Lines are found by key but stock is counted by product, so a change of a
 * quantity or a limit is followed by shareLimit, which rewrites the stock of every line of that
 * product. Totals are computed again at each question; the paid amount is instead kept in
 * m_paidCents and updated by the setters. A caller asks canSave and saveRefusal before submission,
 * which refuses nothing itself.
 */
#include "features/invoices/presentation/bloc/invoice_draft.h"

#include "core/utils/decimal_format.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/money.h"
#include "core/utils/number_parse.h"
#include "core/utils/pounds_entry.h"
#include "core/utils/typed_amount.h"

#include <algorithm>
#include <limits>

namespace {

// A typed number; an unreadable one counts as `fallback`.
TypedAmount typedOr(const QString &text, qint64 fallback)
{
    // Callers pass 0 for an amount but 1 for a rate, so an unreadable rate fails the "above 1"
    // checks instead of dividing by zero.
    return TypedAmount::parse(text).value_or(TypedAmount::whole(fallback));
}

// A JSON value's text form read as a number and cut toward zero; 0 when it does not read.
qint64 wholeOf(const nlohmann::json *value)
{
    const std::optional<QString> text = jsonTextFormOf(value);
    if (!text)
        return 0;
    const std::optional<double> number = tryParseDouble(*text);
    // "7.9" gives 7; a number that truncateToInt cannot turn into an integer gives 0 as well.
    return number ? truncateToInt(*number).value_or(0) : 0;
}

// Adds without wrapping around: a sum past either end of 64 bits stops at that end, so a huge
// stock figure cannot turn into a negative limit.
qint64 clampedSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Two numbers overflow only when they have the same sign, so the sign of b alone tells which
    // end was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace

// Rounding once matters: 3 pieces at 0.335 are 335000 × 3 = 1005000 millionths, 100.5 cents, so
// 101. Rounding the price first would give 34 × 3 = 102.
std::optional<qint64> CartEntry::lineCents() const
{
    // the price to a millionth of a dollar, times the quantity, to the cent; a price too large
    // for millionths in 64 bits (above 9.2 × 10^12, where a double holds nothing below the
    // cent) at the cent
    const std::optional<qint64> micros = toScaled(price, 6);
    const std::optional<qint64> priceCents = micros ? std::nullopt : toCents(price);
    // A cent is 10000 millionths, hence that divisor; a price already in cents is divided by 1.
    const std::optional<qint64> cents = micros       ? mulDivRounded(*micros, quantity, 10000)
                                        : priceCents ? mulDivRounded(*priceCents, quantity, 1)
                                                     : std::nullopt;
    if (!cents || !TypedAmount::holdsCents(*cents))
        return std::nullopt;
    return cents;
}

// Customers and price key go by a part of the type's text, so returns get them too. The stock cap,
// the discount and the in-stock filter need the exact sale type: a sale return has customers but
// none of those three.
InvoiceDraft::TypeRules InvoiceDraft::rulesFor(const QString &type)
{
    TypeRules rules;
    rules.customers = type.contains(QLatin1String("sale"));
    rules.priceKey = type.contains(QLatin1String("purchase")) ? "buy_price" : "sell_price";
    rules.stockCap = type == InvoiceModel::typeSale;
    rules.discount = type == InvoiceModel::typeSale;
    if (type == InvoiceModel::typeSale)
        rules.firstProductsInStock = 1;
    return rules;
}

// The order of the members in the class matters here: m_type reads the invoice before m_invoice
// takes it over, and m_rules is worked out from the finished m_type.
InvoiceDraft::InvoiceDraft(QString type, std::optional<InvoiceModel> invoice)
    : m_type(invoice ? invoice->type : std::move(type)), m_rules(rulesFor(m_type)), m_invoice(std::move(invoice))
{
    if (m_invoice)
        prefill();
}

void InvoiceDraft::prefill()
{
    const InvoiceModel &invoice = *m_invoice;
    m_personId = invoice.customerId;
    m_personName = invoice.customerName;
    // Keys start at 1, so the 0 in an AddOutcome never names a line.
    for (const InvoiceItem &line : invoice.items) {
        CartEntry entry;
        entry.key = m_nextKey++;
        entry.productId = line.productId;
        entry.name = line.productName;
        entry.quantity = line.quantity;  // below 1 it is shown as it is, and the save is refused
        entry.price = line.price;
        m_cart.push_back(std::move(entry));
    }
    // one limit per product, shared by its lines: the stock on hand that the first of its lines
    // with a product object gives (0 without one), plus all the invoice held of it
    std::map<qint64, qint64> onHand;
    for (const InvoiceItem &line : invoice.items) {
        if (line.product && line.product->is_object() && !onHand.contains(line.productId))
            onHand[line.productId] = wholeOf(jsonField(*line.product, "quantity"));
    }
    // Runs after the whole cart is built, since shareLimit adds up all lines of a product. With 5
    // on hand and lines of 2 and 3, the limit is 5 + 5 = 10; the first line may go to 10 - 3 = 7,
    // the second to 10 - 2 = 8.
    for (const InvoiceItem &line : invoice.items) {
        if (m_limits.contains(line.productId))
            continue;
        const auto known = onHand.find(line.productId);
        m_limits[line.productId] = clampedSum(known == onHand.end() ? 0 : known->second, originalQuantity(line.productId));
        shareLimit(line.productId);
    }
    // An amount toCents cannot hold counts as nothing paid, though the field still shows it.
    m_paidCents = toCents(invoice.paid).value_or(0);
    m_paidText = formatDecimal(invoice.paid, 2);
    if (isSale() && invoice.discountType) {
        m_discountType = *invoice.discountType;
        if (invoice.discountValue)
            m_discountText = jsonTextForm(nlohmann::json(*invoice.discountValue));  // 10 shows as 10.0
    }
}

// The pointer leads into the cart's vector: use it at once, as adding or removing a line can make
// it dangle.
const CartEntry *InvoiceDraft::entry(quint64 key) const
{
    const int index = indexOf(key);
    return index < 0 ? nullptr : &m_cart[std::size_t(index)];
}

int InvoiceDraft::indexOf(quint64 key) const
{
    for (std::size_t i = 0; i < m_cart.size(); ++i) {
        if (m_cart[i].key == key)
            return int(i);
    }
    return -1;
}

// Reads the stored invoice, not the cart, so lowering or removing a line in the draft does not
// shrink the product's limit. Lines with a quantity of 0 or less add nothing.
qint64 InvoiceDraft::originalQuantity(qint64 productId) const
{
    if (!m_invoice)
        return 0;
    // all its lines: what the invoice took out is the shop's to sell again
    qint64 held = 0;
    for (const InvoiceItem &line : m_invoice->items) {
        if (line.productId == productId && line.quantity > 0)
            held = clampedSum(held, line.quantity);
    }
    return held;
}

// Sets only the stock of the lines, never their quantities. If a limit of 5 meets lines of 4 and
// 3, their stock becomes 2 and 1 while the quantities stay as they are.
void InvoiceDraft::shareLimit(qint64 productId)
{
    const auto found = m_limits.find(productId);
    if (found == m_limits.end())
        return;
    qint64 inCart = 0;
    for (const CartEntry &e : m_cart) {
        if (e.productId == productId && e.quantity > 0)
            inCart = clampedSum(inCart, e.quantity);
    }
    for (CartEntry &e : m_cart) {
        if (e.productId != productId)
            continue;
        // the limit less what the product's other lines hold
        const qint64 others = inCart - std::max<qint64>(0, e.quantity);
        e.stock = std::max<qint64>(0, found->second - others);
    }
}

void InvoiceDraft::choosePerson(qint64 id, const QString &name)
{
    m_personId = id;
    m_personName = name;
}

// Works out the product's limit anew from the stock in the given object, then either starts a line
// of 1 or raises the first line that holds the product by 1.
InvoiceDraft::AddOutcome InvoiceDraft::addProduct(const nlohmann::json &product)
{
    const double price = productPrice(product, m_type);
    const qint64 id = productId(product);
    const QString name = productName(product);
    const qint64 onHand = productStock(product);
    const qint64 limit = clampedSum(onHand, originalQuantity(id));

    m_limits[id] = limit;

    auto found = std::find_if(m_cart.begin(), m_cart.end(), [id](const CartEntry &e) { return e.productId == id; });
    if (found == m_cart.end()) {
        // a sale asks for what can go out: the stock on hand and what the edited invoice held
        if (limit <= 0 && m_rules.stockCap)
            return {AddOutcome::Kind::refused, 0, noStockMessage()};
        CartEntry entry{m_nextKey++, id, name, 1, price, limit};
        m_cart.push_back(entry);
        // The new line was stored with the raw limit; this brings a negative one, possible where
        // no cap applies, up to 0.
        shareLimit(id);
        return {AddOutcome::Kind::added, entry.key, {}};
    }
    // Must come before the comparison below, which would otherwise use the stock from the previous
    // limit. It does not resize the cart, so `found` stays valid.
    shareLimit(id);
    const quint64 key = found->key;
    if (found->quantity < found->stock || !m_rules.stockCap) {
        if (found->quantity < std::numeric_limits<qint64>::max())
            ++found->quantity;
        shareLimit(id);
        return {AddOutcome::Kind::raised, key, {}};
    }
    // The message names the limit of the whole product, not this line's share of it.
    return {AddOutcome::Kind::refused, key, limitMessage(limit)};
}

bool InvoiceDraft::setQuantity(quint64 key, qint64 quantity)
{
    const int index = indexOf(key);
    if (index < 0 || quantity < 1)
        return false;
    CartEntry &e = m_cart[std::size_t(index)];
    if (m_rules.stockCap && quantity > e.stock)
        return false;
    // The new quantity is tried on a copy, so a refusal leaves the line untouched.
    CartEntry changed = e;
    changed.quantity = quantity;
    if (!changed.lineCents())
        return false;
    e.quantity = quantity;
    // Moves the stock of the product's other lines; this line's own stock depends only on them and
    // stays the same.
    shareLimit(e.productId);
    return true;
}

bool InvoiceDraft::setPrice(quint64 key, double price)
{
    const int index = indexOf(key);
    // Written as !(price > 0) so that NaN, which fails every comparison, is refused too.
    if (index < 0 || !(price > 0) || !toCents(price))
        return false;
    CartEntry changed = m_cart[std::size_t(index)];
    changed.price = price;
    if (!changed.lineCents())
        return false;
    m_cart[std::size_t(index)].price = price;
    return true;
}

bool InvoiceDraft::remove(quint64 key)
{
    const int index = indexOf(key);
    if (index < 0)
        return false;
    // Taken before the erase, after which the index means another line. The remaining lines of the
    // product then gain what this one held.
    const qint64 productId = m_cart[std::size_t(index)].productId;
    m_cart.erase(m_cart.begin() + index);
    shareLimit(productId);
    return true;
}

void InvoiceDraft::setDiscountType(const QString &kind)
{
    m_discountType = kind;
}

void InvoiceDraft::setDiscountText(const QString &text)
{
    m_discountText = text;
}

bool InvoiceDraft::discountOverLimit() const
{
    if (!m_rules.discount || m_discountType != InvoiceModel::discountPercentage)
        return false;
    // Exactly 100 is still allowed and brings the total to 0.
    return discountAmount().compare(100) > 0;
}

TypedAmount InvoiceDraft::discountAmount() const
{
    return typedOr(m_discountText, 0);
}

// An empty cart gives 0. One line that cannot be counted, or a running sum over the limit, leaves
// no subtotal at all, never a partial one.
std::optional<qint64> InvoiceDraft::subtotalCents() const
{
    qint64 sum = 0;
    for (const CartEntry &e : m_cart) {
        const std::optional<qint64> line = e.lineCents();
        const std::optional<qint64> next = line ? addCents(sum, *line) : std::nullopt;
        if (!next || !TypedAmount::holdsCents(*next))
            return std::nullopt;
        sum = *next;
    }
    return sum;
}

qint64 InvoiceDraft::discountCents() const
{
    if (!m_rules.discount)
        return 0;
    // A discount of 0 or less, or a refused percentage, takes nothing off.
    const TypedAmount d = discountAmount();
    if (d.compare(0) <= 0 || discountOverLimit())
        return 0;
    if (m_discountType == InvoiceModel::discountFixed)
        return d.cents();
    // a percent of the subtotal: d × subtotal (in dollars) gives cents × 100 ÷ 100, exactly
    const std::optional<qint64> subtotalCents = this->subtotalCents();
    // For 12.5 percent of 80.00 the product 12.5 × 80 = 1000 is already the discount in cents,
    // 10.00.
    const std::optional<TypedAmount> subtotal = subtotalCents ? TypedAmount::parse(centsText(*subtotalCents)) : std::nullopt;
    return subtotal ? d.multipliedWhole(*subtotal).value_or(0) : 0;
}

std::optional<qint64> InvoiceDraft::totalCents() const
{
    const std::optional<qint64> subtotal = subtotalCents();
    if (!subtotal)
        return std::nullopt;
    const qint64 discount = discountCents();
    // A discount larger than the subtotal stops at 0: 60.00 off 50.00 leaves nothing to pay, not
    // -10.00.
    return discount >= *subtotal ? 0 : *subtotal - discount;
}

void InvoiceDraft::setUsd(bool isUsd)
{
    // Set before the recalculation, which does nothing in dollar mode. Going to dollars keeps the
    // amount last computed from pounds.
    m_isUsd = isUsd;
    // back in pounds, the amount is again what the pounds and the rate on screen give
    if (!isUsd)
        recomputePaidFromPounds();
}

void InvoiceDraft::setPaidText(const QString &text)
{
    m_paidText = text;
    // In pounds mode only the text is stored; the amount belongs to the pounds and the rate.
    if (m_isUsd)
        m_paidCents = std::max<qint64>(0, typedOr(text, 0).cents());
}

void InvoiceDraft::setPoundsText(const QString &text)
{
    m_poundsText = text;
    recomputePaidFromPounds();
}

void InvoiceDraft::setRateText(const QString &text)
{
    m_rateText = text;
    recomputePaidFromPounds();
}

// 1500000 pounds at 13000 are 115.3846 dollars, so 11538 cents and the text "115.38". Each early
// return leaves both the amount and its text alone, so the two stay in agreement.
void InvoiceDraft::recomputePaidFromPounds()
{
    if (m_isUsd)
        return;
    const TypedAmount pounds = typedOr(m_poundsText, 0);
    const TypedAmount rate = typedOr(m_rateText, 1);
    if (rate.compare(1) <= 0)
        return;
    const std::optional<qint64> cents = pounds.dividedCents(rate);
    if (!cents)
        return;
    m_paidCents = std::max<qint64>(0, *cents);
    m_paidText = centsText(m_paidCents);
}

bool InvoiceDraft::poundsComplete() const
{
    return !m_isUsd && typedOr(m_poundsText, 0).compare(0) > 0 && typedOr(m_rateText, 1).compare(1) > 0;
}

QString InvoiceDraft::noteText() const
{
    // an edit in dollars keeps the invoice's note: it is the only record of pounds paid before
    if (m_isUsd)
        return m_invoice ? m_invoice->note : QString();
    return PoundsEntry::noteLine(m_poundsText, m_rateText);
}

// The first reason found is the one shown, from single lines to the total to the payment. The
// missing person and the empty cart are canSave's to check.
std::optional<QString> InvoiceDraft::saveRefusal() const
{
    for (const CartEntry &e : m_cart) {
        if (e.quantity < 1)
            return quantityBelowOneMessage(e.name);
        if (!e.lineCents())
            return uncountableLineMessage();
    }
    const std::optional<qint64> total = totalCents();
    if (!total)
        return uncountableTotalMessage();
    // Needs its own check: such a percentage counts as no discount, so the total looks valid.
    if (discountOverLimit())
        return discountLimitMessage();
    if (!m_isUsd && !poundsComplete())
        return poundsIncompleteMessage();
    if (m_paidCents > *total)
        return overPaidMessage();
    return std::nullopt;
}

InvoiceSubmission InvoiceDraft::submission(QDate today) const
{
    InvoiceSubmission s;
    if (m_invoice) {
        s.invoiceId = m_invoice->id;
        s.date = m_invoice->date;
    } else {
        s.date = today.toString(Qt::ISODate);
    }
    s.personId = m_personId.value_or(0);
    s.type = m_type;
    s.total = centsToDollars(totalCents().value_or(0));  // a save is refused without a total
    s.paid = centsToDollars(m_paidCents);
    for (const CartEntry &e : m_cart)
        s.items.push_back({{"product_id", e.productId}, {"quantity", e.quantity}, {"unit_price", e.price}});
    s.note = noteText();
    if (m_rules.discount) {
        // the discount taken off the total, read the same way
        const TypedAmount value = discountAmount();
        s.discountValue = value.toDouble();
        // The value is sent as typed, but the type goes with it only when the discount was really
        // taken off.
        if (value.compare(0) > 0 && !discountOverLimit())
            s.discountType = m_discountType;
    }
    return s;
}

double InvoiceDraft::productPrice(const nlohmann::json &product, const QString &type)
{
    if (!product.is_object())
        return 0.0;
    const char *key = rulesFor(type).priceKey;
    const nlohmann::json *value = jsonField(product, key);
    // "price" stands in only for a missing or null field; one that is present but unreadable gives
    // 0.0.
    if (!value || value->is_null())
        value = jsonField(product, "price");
    const std::optional<QString> text = jsonTextFormOf(value);
    return text ? tryParseDouble(*text).value_or(0.0) : 0.0;
}

qint64 InvoiceDraft::productId(const nlohmann::json &product)
{
    if (!product.is_object())
        return 0;
    const std::optional<QString> text = jsonTextFormOf(jsonField(product, "id"));
    return text ? tryParseInt(*text).value_or(0) : 0;
}

QString InvoiceDraft::productName(const nlohmann::json &product)
{
    if (!product.is_object())
        return QStringLiteral("غير معروف");
    return jsonTextFormOf(jsonField(product, "name")).value_or(QStringLiteral("غير معروف"));
}

qint64 InvoiceDraft::productStock(const nlohmann::json &product)
{
    return product.is_object() ? wholeOf(jsonField(product, "quantity")) : 0;
}

QString InvoiceDraft::quantityBelowOneMessage(const QString &name)
{
    return QStringLiteral("الكمية يجب أن تكون 1 على الأقل: ") + name;
}

QString InvoiceDraft::limitMessage(qint64 limit)
{
    return QStringLiteral("عذراً، الحد الأقصى هو ") + QString::number(limit) + QStringLiteral(" فقط");
}
