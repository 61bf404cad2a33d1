/*
 * Turns contact values fixed at build time into chat and mail links; the chat link without
 * arguments passes them through the same number conversion as any other.
 */
#include "core/utils/support_contact.h"

namespace SupportContact {

QString phone() { return QStringLiteral(VORTELAN_SUPPORT_PHONE); }
QString email() { return QStringLiteral(VORTELAN_SUPPORT_EMAIL); }

QString internationalPhone(const QString &number)
{
    if (number.startsWith(QLatin1Char('0')))
        return QStringLiteral("+963") + number.mid(1);
    // Empty input and numbers already starting with "+" also end here.
    return number;
}

QString chatLink(const QString &chatAddress, const QString &number, bool digitsOnly)
{
    QString international = internationalPhone(number);
    // With digitsOnly, "0912" has become "+963912" and leaves as "963912"; spaces or dashes inside
    // the number would stay.
    if (digitsOnly && international.startsWith(QLatin1Char('+')))
        international.remove(0, 1);
    return chatAddress + international;
}

QString chatLink()
{
    return chatLink(QStringLiteral(VORTELAN_SUPPORT_CHAT_URL), phone(), VORTELAN_SUPPORT_CHAT_DIGITS_ONLY);
}

QString mailLink() { return QStringLiteral("mailto:") + email(); }

} // namespace SupportContact
