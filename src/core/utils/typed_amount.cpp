#include "core/utils/typed_amount.h"

#include <QByteArray>


#include <cmath>
#include <limits>

namespace {

// wide enough for the products and quotients of two typed amounts (below 10^38)
__extension__ typedef __int128 Wide;

constexpr int kMaxSignificantDigits = 18;
// Amounts go out as two-decimal JSON numbers (doubles), which carry 15 significant digits
// exactly: 13 whole digits and the cents. 123,456,789,012,345.67 would go out as ...345.69.
constexpr int kMaxWholeDigits = 13;

Wide powerOfTen(int exponent)
{
    Wide value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// num ÷ den rounded half away from zero; den is not 0.
Wide roundedQuotient(Wide num, Wide den)
{
    Wide quotient = num / den;
    const Wide remainder = num % den;
    const Wide twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    const Wide magnitude = den < 0 ? -den : den;
    if (twice >= magnitude)
        quotient += (num < 0) != (den < 0) ? -1 : 1;
    return quotient;
}

std::optional<qint64> toInt64(Wide value)
{
    if (value > Wide(std::numeric_limits<qint64>::max()) || value < Wide(std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return qint64(value);
}

bool allDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

std::optional<TypedAmount> TypedAmount::parse(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char(','));
    QStringView rest = QStringView(cleaned).trimmed();
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == QLatin1Char('-') || rest.front() == QLatin1Char('+'))) {
        negative = rest.front() == QLatin1Char('-');
        rest = rest.mid(1);
    }
    const qsizetype point = rest.indexOf(QLatin1Char('.'));
    QStringView whole = point < 0 ? rest : rest.left(point);
    QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);
    if ((whole.isEmpty() && fraction.isEmpty()) || !allDigits(whole) || !allDigits(fraction))
        return std::nullopt;

    while (!whole.isEmpty() && whole.front() == QLatin1Char('0'))
        whole = whole.mid(1);
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    if (whole.size() > kMaxWholeDigits)
        return std::nullopt;
    QString digits = whole.toString() + fraction.toString();
    qsizetype leading = 0;
    while (leading < digits.size() && digits.at(leading) == QLatin1Char('0'))
        ++leading;
    if (digits.size() - leading > kMaxSignificantDigits || fraction.size() > kMaxSignificantDigits)
        return std::nullopt;
    const qint64 mantissa = digits.isEmpty() ? 0 : digits.toLongLong();
    return TypedAmount(negative ? -mantissa : mantissa, int(fraction.size()));
}

TypedAmount TypedAmount::whole(qint64 value)
{
    return TypedAmount(value, 0);
}

bool TypedAmount::holdsCents(qint64 cents)
{
    constexpr qint64 bound = 1'000'000'000'000'000;  // 10^13 dollars in cents
    return cents > -bound && cents < bound;
}

double TypedAmount::toDouble() const
{
    // through the decimal text: the nearest double, where mantissa ÷ 10^scale would round twice
    QByteArray text = QByteArray::number(m_mantissa);
    text += 'e';
    text += QByteArray::number(-m_scale);
    return text.toDouble();
}

int TypedAmount::compare(qint64 value) const
{
    const Wide scaled = Wide(value) * powerOfTen(m_scale);
    const Wide mine = m_mantissa;
    return mine < scaled ? -1 : mine > scaled ? 1 : 0;
}

qint64 TypedAmount::cents() const
{
    // at most 13 whole digits: the cents always fit
    return qint64(roundedQuotient(Wide(m_mantissa) * 100, powerOfTen(m_scale)));
}

std::optional<qint64> TypedAmount::dividedCents(const TypedAmount &divisor) const
{
    if (divisor.m_mantissa == 0)
        return std::nullopt;
    // (m1 / 10^s1) ÷ (m2 / 10^s2) × 100 = m1 × 100 × 10^s2 ÷ (m2 × 10^s1); below 10^38 either side
    const Wide num = Wide(m_mantissa) * 100 * powerOfTen(divisor.m_scale);
    const Wide den = Wide(divisor.m_mantissa) * powerOfTen(m_scale);
    return toInt64(roundedQuotient(num, den));
}

std::optional<qint64> TypedAmount::multipliedWhole(const TypedAmount &factor) const
{
    const Wide num = Wide(m_mantissa) * Wide(factor.m_mantissa);
    return toInt64(roundedQuotient(num, powerOfTen(m_scale + factor.m_scale)));
}
