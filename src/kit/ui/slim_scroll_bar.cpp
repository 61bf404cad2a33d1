/*
 * Restyles a scroll area by building one style sheet from a colour and setting it on both of its
 * scroll bars; a null area is left alone.
 */
#include "kit/ui/slim_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace {
// A colour as a style sheet value, alpha 0 to 255.
QString cssColour(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
} // namespace

void applySlimScrollBars(QAbstractScrollArea *area, const QColor &colour)
{
    if (!area)
        return;
    QColor handle = colour;
    // This replaces the caller's alpha: a colour passed with alpha 128 still rests at 0.45 and
    // shows 128 only on hover.
    handle.setAlphaF(0.45);
    const QString sheet = QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px 2px; }"
        "QScrollBar::handle { background: %1; border-radius: 3px; }"
        "QScrollBar::handle:vertical { min-height: 32px; }"
        "QScrollBar::handle:horizontal { min-width: 32px; }"
        "QScrollBar::handle:hover { background: %2; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(cssColour(handle), cssColour(colour));
    // Set on the bars, not the area, because an area's sheet would also cascade to the widgets
    // inside it.
    area->verticalScrollBar()->setStyleSheet(sheet);
    area->horizontalScrollBar()->setStyleSheet(sheet);
}
