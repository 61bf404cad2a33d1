#pragma once

#include <QColor>
#include <QString>

// The application's fixed colours.
namespace AppColors {
inline const QColor ink{0x1A, 0x1A, 0x2E};          // titles, primary buttons
inline const QColor inkDeep{0x16, 0x21, 0x3E};      // end of the dark gradient
inline const QColor muted{0x9A, 0x9F, 0xB0};        // secondary text and icons
inline const QColor hairline{0xEE, 0xF0, 0xF8};     // borders
inline const QColor red{0xEF, 0x44, 0x44};          // errors, debts, unpaid
inline const QColor green{0x05, 0x96, 0x69};        // success, paid
inline const QColor redTint{0xFE, 0xE2, 0xE2};
inline const QColor greenTint{0xD1, 0xFA, 0xE5};
inline const QColor pageBackground{0xF7, 0xF8, 0xFC};
inline const QColor shellBackground{0xF0, 0xF4, 0xFF};
inline const QColor amber{0xF5, 0x9E, 0x0B};        // accent of the shell and the products
inline const QColor blue{0x1D, 0x4E, 0xD8};         // accent of the customers
inline const QColor white{0xFF, 0xFF, 0xFF};

// `color` at an opacity of `alpha` (0 to 1), as a style sheet's rgba() reads it.
inline QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A colour as a style sheet value, alpha included.
inline QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
} // namespace AppColors
