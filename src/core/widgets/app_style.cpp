/*
 * Wraps Qt's Fusion style and answers a few hint and icon queries itself, passing the rest on to
 * it.
 */
#include "core/widgets/app_style.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"

#include <QStyleFactory>

// The proxy takes ownership of the Fusion style, so nothing here deletes it.
AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

int AppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    // Zero means no for both of these yes-or-no hints.
    if (hint == SH_UnderlineShortcut || hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // drawn pointing as asked, whatever the layout's direction
    if (icon == SP_ArrowLeft)
        return AppIcons::icon(AppIcon::chevronStart, AppColors::ink, Qt::LeftToRight);
    // Under the default right-to-left direction this chevron would be mirrored and point left.
    if (icon == SP_ArrowRight)
        return AppIcons::icon(AppIcon::chevronEnd, AppColors::ink, Qt::LeftToRight);
    return QProxyStyle::standardIcon(icon, option, widget);
}
