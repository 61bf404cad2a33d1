// The figures an invoice's PDF and its details screen print from an invoice as read (any JSON
// value the reader accepts): the lines' subtotal and the discount, worked out here once more in
// 128 bits, and their two-decimal texts.
#include "fuzz_input.h"

#include "core/utils/json_reader.h"
#include "core/utils/json_type_error.h"
#include "core/utils/money.h"
#include "features/invoices/data/models/invoice_model.h"

#include <limits>

namespace {

__extension__ typedef __int128 Int128;

constexpr Int128 int64Max = std::numeric_limits<qint64>::max();

bool fits(Int128 value)
{
    return value <= int64Max && value >= -int64Max;
}

// a ÷ b rounded half away from zero, b > 0.
Int128 dividedRounded(Int128 a, Int128 b)
{
    const Int128 magnitude = a < 0 ? -a : a;
    const Int128 quotient = (magnitude + b / 2) / b;
    return a < 0 ? -quotient : quotient;
}

// "1250.50" or "-12.00" back to cents.
bool readsBackAs(const QString &text, qint64 cents)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0 || text.size() - point != 3)
        return false;
    const bool negative = text.startsWith(QLatin1Char('-'));
    Int128 value = 0;
    for (qsizetype i = negative ? 1 : 0; i < text.size(); ++i) {
        if (i == point)
            continue;
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return (negative ? -value : value) == Int128(cents);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<nlohmann::json> value =
        readJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!value)
        return 0;
    InvoiceModel invoice;
    try {
        invoice = InvoiceModel::fromJson(*value);
    } catch (const JsonTypeError &) {
        return 0;
    }
    const InvoiceFigures figures = invoice.figures();

    Int128 sum = 0;
    bool overflowed = false;
    for (const InvoiceItem &item : invoice.items) {
        sum += item.amountCents();
        overflowed = overflowed || !fits(sum);
    }
    FUZZ_CHECK(figures.subtotalCents == (overflowed ? 0 : qint64(sum)));

    const double discount = invoice.discountValue.value_or(0.0);
    FUZZ_CHECK(figures.showsDiscount == (invoice.type == QLatin1String("sale") && discount > 0));
    if (!figures.showsDiscount) {
        FUZZ_CHECK(figures.discountCents == 0);
    } else if (invoice.discountType == QLatin1String("percentage")) {
        // The percentage to a millionth: subtotal × millionths ÷ 100,000,000.
        const std::optional<qint64> millionths = toScaled(discount, 6);
        Int128 expected = 0;
        if (millionths) {
            expected = dividedRounded(Int128(figures.subtotalCents) * *millionths, 100000000);
            if (!fits(expected))
                expected = 0;
        }
        FUZZ_CHECK(Int128(figures.discountCents) == expected);
        if (millionths && *millionths <= 100000000) {
            const Int128 whole = figures.subtotalCents < 0 ? -Int128(figures.subtotalCents) : figures.subtotalCents;
            const Int128 part = figures.discountCents < 0 ? -Int128(figures.discountCents) : figures.discountCents;
            FUZZ_CHECK(part <= whole);
        }
    } else {
        FUZZ_CHECK(figures.discountCents == toCents(discount).value_or(0));
    }

    FUZZ_CHECK(readsBackAs(centsText(figures.subtotalCents), figures.subtotalCents));
    FUZZ_CHECK(readsBackAs(centsText(figures.discountCents), figures.discountCents));
    FUZZ_CHECK(readsBackAs(centsText(toCents(invoice.total).value_or(0)), toCents(invoice.total).value_or(0)));
    return 0;
}
