#include "core/widgets/design_fonts.h"

#include "core/widgets/app_theme.h"

#include <QLabel>
#include <QPalette>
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

void setTextColor(QWidget *widget, const QColor &color)
{
    // the role too: a widget takes its parent's background role, and a label in a scroll area
    // would then draw in the palette's Text colour, as if it were on a field
    widget->setForegroundRole(QPalette::WindowText);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    widget->setPalette(pal);
}

QLabel *designLabel(QLabel *label, double designSize, bool bold, const QColor &color)
{
    label->setTextFormat(Qt::PlainText);
    // The colour is the palette's: a style sheet on each label put every one of them on a style
    // of its own, parsed and polished label by label. A label fills no background.
    setTextColor(label, color);
    setDesignFont(label, designSize, bold);
    return label;
}

QLabel *designLabel(const QString &text, double designSize, bool bold, const QColor &color, QWidget *parent)
{
    return designLabel(new QLabel(text, parent), designSize, bold, color);
}
