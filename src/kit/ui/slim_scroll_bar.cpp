#include "kit/ui/slim_scroll_bar.h"

#include "core/widgets/app_colors.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

void applySlimScrollBars(QAbstractScrollArea *area)
{
    if (!area)
        return;
    QColor handle = AppColors::muted;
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
        .arg(AppColors::css(handle), AppColors::css(AppColors::muted));
    area->verticalScrollBar()->setStyleSheet(sheet);
    area->horizontalScrollBar()->setStyleSheet(sheet);
}
