#include "kit/ui/slim_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

void applySlimScrollBar(QAbstractScrollArea *area)
{
    area->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(26, 26, 46, 0.22); border-radius: 3px; min-height: 40px;"
        " margin: 0 1px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(26, 26, 46, 0.4); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}
