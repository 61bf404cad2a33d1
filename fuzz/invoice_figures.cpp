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

    // a line that cannot be held, or a sum beyond 64 bits, is no figure at all
    Int128 sum = 0;
    bool overflowed = false;
    for (const InvoiceItem &item : invoice.items) {
        const std::optional<qint64> line = item.amountCents();
        overflowed = overflowed || !line;
        sum += line.value_or(0);
        overflowed = overflowed || !fits(sum);
    }
    FUZZ_CHECK(figures.subtotalCents.has_value() == !overflowed);
    FUZZ_CHECK(overflowed || *figures.subtotalCents == qint64(sum));

    const double discount = invoice.discountValue.value_or(0.0);
    FUZZ_CHECK(figures.showsDiscount == (invoice.type == QLatin1String("sale") && discount > 0));
    if (!figures.showsDiscount) {
        FUZZ_CHECK(figures.discountCents == std::optional<qint64>(0));
    } else if (invoice.discountType == QLatin1String("percentage")) {
        // The percentage to a millionth: subtotal × millionths ÷ 100,000,000.
        const std::optional<qint64> millionths = toScaled(discount, 6);
        std::optional<Int128> expected;
        if (millionths && figures.subtotalCents) {
            expected = dividedRounded(Int128(*figures.subtotalCents) * *millionths, 100000000);
            if (!fits(*expected))
                expected.reset();
        }
        FUZZ_CHECK(figures.discountCents.has_value() == expected.has_value());
        FUZZ_CHECK(!expected || Int128(*figures.discountCents) == *expected);
        if (expected && *millionths <= 100000000) {
            const qint64 subtotal = *figures.subtotalCents, part = *figures.discountCents;
            FUZZ_CHECK((part < 0 ? -Int128(part) : Int128(part)) <= (subtotal < 0 ? -Int128(subtotal) : Int128(subtotal)));
        }
    } else {
        FUZZ_CHECK(figures.discountCents == toCents(discount));
    }

    if (figures.subtotalCents)
        FUZZ_CHECK(readsBackAs(centsText(*figures.subtotalCents), *figures.subtotalCents));
    if (figures.discountCents)
        FUZZ_CHECK(readsBackAs(centsText(*figures.discountCents), *figures.discountCents));
    FUZZ_CHECK(readsBackAs(centsText(toCents(invoice.total).value_or(0)), toCents(invoice.total).value_or(0)));
    return 0;
}
