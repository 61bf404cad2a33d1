#include "core/widgets/design_fonts.h"

#include "core/widgets/app_theme.h"

#include <QLabel>
#include <QVariant>

namespace {
const char *const kFontSize = "designFontSize";
const char *const kFontBold = "designFontBold";
} // namespace

void setDesignFont(QWidget *widget, double designSize, bool bold)
{
    widget->setProperty(kFontSize, designSize);
    widget->setProperty(kFontBold, bold);
    widget->setFont(AppTheme::font(designSize, bold ? QFont::Bold : QFont::Normal));
}

void applyDesignFonts(QWidget *root)
{
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const QVariant size = widget->property(kFontSize);
        if (size.isValid())
            widget->setFont(AppTheme::font(size.toDouble(), widget->property(kFontBold).toBool() ? QFont::Bold
                                                                                                 : QFont::Normal));
    }
}

QLabel *designLabel(QLabel *label, double designSize, bool bold, const QColor &color)
{
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    setDesignFont(label, designSize, bold);
    return label;
}

QLabel *designLabel(const QString &text, double designSize, bool bold, const QColor &color, QWidget *parent)
{
    return designLabel(new QLabel(text, parent), designSize, bold, color);
}
