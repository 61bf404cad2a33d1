#pragma once

#include <QString>

// The maker's support contacts, fixed when the application is built (CMake cache variables
// VORTELAN_SUPPORT_PHONE, VORTELAN_SUPPORT_EMAIL, VORTELAN_SUPPORT_CHAT_URL and
// VORTELAN_SUPPORT_CHAT_DIGITS_ONLY).
namespace SupportContact {

// The phone number as dialled locally ("0" and nine digits by default).
QString phone();
QString email();

// The international form of a local number: "+963" and the number without its first "0" when it
// begins with "0", otherwise the number unchanged.
QString internationalPhone(const QString &number);

// The chat link: `chatAddress` followed by the international form of `number`, its leading "+"
// dropped when the address takes digits only (click-to-chat addresses such as "https://wa.me/").
QString chatLink(const QString &chatAddress, const QString &number, bool digitsOnly);

// The built-in chat link and the mail link ("mailto:" and the address).
QString chatLink();
QString mailLink();

} // namespace SupportContact
