/*
 * Works out dollar and pound amounts from the texts of an entry form and the exchange rate, in
 * pounds per dollar. Each text is parsed anew on every call, and nullopt means there is no usable
 * amount.
 */
#include "core/utils/pounds_entry.h"

#include "core/utils/typed_amount.h"

namespace PoundsEntry {

namespace {

TypedAmount amountOr(const QString &text, qint64 fallback)
{
    return TypedAmount::parse(text).value_or(TypedAmount::whole(fallback));
}

} // namespace

std::optional<qint64> dollarCents(const QString &pounds, const QString &rate)
{
    // An unreadable rate becomes 1, so the check below refuses it together with real rates of 1 or
    // less.
    const TypedAmount r = amountOr(rate, 1);
    if (r.compare(1) <= 0)
        return std::nullopt;
    return amountOr(pounds, 0).dividedCents(r);
}

std::optional<qint64> poundsFor(const QString &dollars, const QString &rate)
{
    const TypedAmount amount = amountOr(dollars, 0);
    const TypedAmount r = amountOr(rate, 1);
    if (amount.compare(0) <= 0 || r.compare(1) <= 0)
        return std::nullopt;
    return amount.multipliedWhole(r);
}

std::optional<qint64> amountToSend(bool isUsd, const QString &dollars, const QString &pounds, const QString &rate)
{
    if (isUsd) {
        const qint64 cents = amountOr(dollars, 0).cents();
        return cents > 0 ? std::optional<qint64>(cents) : std::nullopt;
    }
    if (amountOr(pounds, 0).compare(0) <= 0)
        return std::nullopt;
    const std::optional<qint64> cents = dollarCents(pounds, rate);
    // A small positive pounds amount can still come to 0 cents, which is not sent.
    return cents && *cents > 0 ? cents : std::nullopt;
}

QString noteLine(const QString &pounds, const QString &rate)
{
    // Both texts go in as given, without parsing or reformatting.
    return QStringLiteral("دُفع بالسوري: ") + pounds + QStringLiteral(" ل.س (سعر الصرف: ") + rate + QStringLiteral(")");
}

} // namespace PoundsEntry
