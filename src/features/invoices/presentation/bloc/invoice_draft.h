#pragma once

#include "core/utils/typed_amount.h"
#include "features/invoices/data/models/invoice_model.h"

#include <QDate>
#include <QString>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <vector>

// One line of the invoice being written. `key` is the line's own number in its draft: an edited
// invoice may hold one product on two lines, so the screen tells its rows apart by the key, never
// by the product.
struct CartEntry
{
    quint64 key = 0;
    qint64 productId = 0;
    QString name;
    qint64 quantity = 1;  // at least 1 (an edited invoice may bring less: its save is refused)
    double price = 0.0;   // unit price, dollars
    // The largest quantity of this line while the stock cap applies: the product's limit less
    // what its other lines hold.
    qint64 stock = 0;

    // quantity × price in cents, rounded once, half away from zero; nullopt when it cannot be
    // counted: beyond 13 whole digits, as a typed amount.
    std::optional<qint64> lineCents() const;

    bool operator==(const CartEntry &) const = default;
};

// What the editor sends when the user saves: the fields of a CreateInvoice (or, with `invoiceId`,
// an UpdateInvoice) event.
struct InvoiceSubmission
{
    std::optional<qint64> invoiceId;  // set when an invoice is edited
    qint64 personId = 0;
    QString type;
    double total = 0.0;  // dollars, from whole cents
    double paid = 0.0;   // dollars, from whole cents
    QString date;
    std::vector<nlohmann::json> items;  // {"product_id", "quantity", "unit_price"}
    QString note;
    std::optional<QString> discountType;
    double discountValue = 0.0;

    bool operator==(const InvoiceSubmission &) const = default;
};

// The invoice editor's rules without a window: the person, the cart held to the stock on a sale,
// the discount of a sale, the paid amount typed in dollars or computed from Syrian pounds at a
// rate, the totals in whole cents, the checks before a save and what the save sends. The screen
// shows this and calls these operations; every rule is tested here.
class InvoiceDraft
{
public:
    // What the type decides.
    struct TypeRules
    {
        bool customers = true;               // the person is a customer (else a supplier)
        const char *priceKey = "sell_price"; // the product's price a line takes
        bool stockCap = false;               // quantities are held to the stock
        bool discount = false;               // the invoice takes a discount
        std::optional<qint64> firstProductsInStock;  // the in-stock filter of the first products request
    };
    static TypeRules rulesFor(const QString &type);

    // The outcome of adding one product from the picker.
    struct AddOutcome
    {
        enum class Kind { added, raised, refused };
        Kind kind = Kind::added;
        quint64 key = 0;    // the entry added or raised
        QString message;    // the refusal shown to the user
    };

    // A new invoice of `type`, or the invoice being edited (its own type is used).
    explicit InvoiceDraft(QString type, std::optional<InvoiceModel> invoice = std::nullopt);

    const QString &type() const { return m_type; }
    const TypeRules &rules() const { return m_rules; }
    bool isEditMode() const { return m_invoice.has_value(); }
    bool isReturn() const { return m_type.contains(QLatin1String("return")); }
    bool isSale() const { return m_type == InvoiceModel::typeSale; }
    bool allowsOverStock() const { return !m_rules.stockCap; }
    const std::optional<InvoiceModel> &invoice() const { return m_invoice; }

    // The person.
    void choosePerson(qint64 id, const QString &name);
    std::optional<qint64> personId() const { return m_personId; }
    // The name of the chosen person when the picker gave it (an edited invoice's own name first).
    std::optional<QString> personName() const { return m_personName; }

    // The cart.
    const std::vector<CartEntry> &cart() const { return m_cart; }
    const CartEntry *entry(quint64 key) const;
    int indexOf(quint64 key) const;
    AddOutcome addProduct(const nlohmann::json &product);
    // False (nothing changes) for an unknown entry, a quantity below 1, one above the stock
    // while the cap applies, or one whose line cannot be counted; the row shows its own message
    // for that.
    bool setQuantity(quint64 key, qint64 quantity);
    // False for an unknown entry, a price that is not above 0 or one whose line cannot be counted.
    bool setPrice(quint64 key, double price);
    bool remove(quint64 key);

    // The discount (a sale only; other types ignore it).
    void setDiscountType(const QString &kind);
    const QString &discountType() const { return m_discountType; }
    void setDiscountText(const QString &text);
    const QString &discountText() const { return m_discountText; }
    // A percentage above 100 on a sale: counted as no discount, and a save is refused.
    bool discountOverLimit() const;

    // Totals in cents; nullopt while a line or the subtotal cannot be counted.
    std::optional<qint64> subtotalCents() const;
    qint64 discountCents() const;
    std::optional<qint64> totalCents() const;

    // The paid amount. In dollars the paid field's text is the amount; in pounds the amount is
    // pounds ÷ rate rounded to the cent, written into the paid field's text, whenever the rate is
    // above 1 (with a rate of 1 or less it keeps its last value).
    void setUsd(bool isUsd);
    bool isUsd() const { return m_isUsd; }
    void setPaidText(const QString &text);
    const QString &paidText() const { return m_paidText; }
    void setPoundsText(const QString &text);
    const QString &poundsText() const { return m_poundsText; }
    void setRateText(const QString &text);
    const QString &rateText() const { return m_rateText; }
    qint64 paidCents() const { return m_paidCents; }
    // Pounds mode with pounds above 0 and a rate above 1.
    bool poundsComplete() const;

    // The note sent: the pounds and the rate as the fields show them; in dollars empty, or an
    // edited invoice's own note unchanged.
    QString noteText() const;

    // The save button's rule: a person and at least one line.
    bool canSave() const { return m_personId.has_value() && !m_cart.empty(); }
    // Why a save cannot go now, as the message shown; nullopt when it can.
    std::optional<QString> saveRefusal() const;
    // What the save sends (check saveRefusal first). `today` dates a new invoice; an edited one
    // keeps its own date text.
    InvoiceSubmission submission(QDate today = QDate::currentDate()) const;

    // A product map's fields as the editor and the product picker read them.
    static double productPrice(const nlohmann::json &product, const QString &type);
    static qint64 productId(const nlohmann::json &product);
    static QString productName(const nlohmann::json &product);
    static qint64 productStock(const nlohmann::json &product);

    static QString noStockMessage() { return QStringLiteral("هذا المنتج غير متوفر بالمستودع"); }
    static QString limitMessage(qint64 limit);
    static QString discountLimitMessage() { return QStringLiteral("نسبة الحسم لا يمكن أن تتجاوز 100%"); }
    static QString overPaidMessage() { return QStringLiteral("المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الفاتورة"); }
    static QString poundsIncompleteMessage() { return QStringLiteral("أدخل المبلغ بالليرة السورية وسعر صرف أكبر من 1"); }
    static QString uncountableLineMessage() { return QStringLiteral("مجموع المادة أكبر من أن يُحسب (13 رقماً قبل الفاصلة على الأكثر)"); }
    static QString uncountableTotalMessage() { return QStringLiteral("إجمالي الفاتورة أكبر من أن يُحسب (13 رقماً قبل الفاصلة على الأكثر)"); }
    static QString quantityBelowOneMessage(const QString &name);

private:
    void prefill();
    qint64 originalQuantity(qint64 productId) const;
    // The discount as typed, read once for the total and for what is sent (0 when unreadable).
    TypedAmount discountAmount() const;
    // Gives every line of the product its share of the product's limit.
    void shareLimit(qint64 productId);
    void recomputePaidFromPounds();

    QString m_type;
    TypeRules m_rules;
    std::optional<InvoiceModel> m_invoice;
    std::optional<qint64> m_personId;
    std::optional<QString> m_personName;
    std::vector<CartEntry> m_cart;
    // A product's stock limit, shared by all its lines: on hand plus what the edited invoice held.
    std::map<qint64, qint64> m_limits;
    quint64 m_nextKey = 1;
    QString m_discountType = InvoiceModel::discountFixed;
    QString m_discountText;
    bool m_isUsd = true;
    QString m_paidText;
    QString m_poundsText;
    QString m_rateText;
    qint64 m_paidCents = 0;
};
