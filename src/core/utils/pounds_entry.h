#pragma once

#include <QString>

#include <optional>

// The arithmetic of money typed in dollars, or in Syrian pounds at an exchange rate, as the
// payment and expense forms take it. The texts are read as TypedAmount reads them (thousands
// commas removed); a text that is no number counts as 0, a rate as 1. Exact to the cent.
namespace PoundsEntry {

// pounds ÷ rate in cents, when the rate is above 1; nullopt otherwise (the dollar field is then
// left as it was).
std::optional<qint64> dollarCents(const QString &pounds, const QString &rate);
// The whole pounds of a dollar amount at the rate, when the amount is above 0 and the rate above
// 1 (switching to pounds with an amount already typed).
std::optional<qint64> poundsFor(const QString &dollars, const QString &rate);
// What a form may send, in cents: in dollars the amount when above 0; in pounds pounds ÷ rate
// when the pounds are above 0 and the rate above 1 (never a stale amount, never the pounds as
// dollars). nullopt while it cannot be sent.
std::optional<qint64> amountToSend(bool isUsd, const QString &dollars, const QString &pounds, const QString &rate);
// The pounds entry as it goes into a note: "دُفع بالسوري: <pounds> ل.س (سعر الصرف: <rate>)",
// both texts as they stand in their fields (thousands commas included).
QString noteLine(const QString &pounds, const QString &rate);

} // namespace PoundsEntry
