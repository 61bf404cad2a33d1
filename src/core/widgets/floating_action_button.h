#pragma once

#include "core/widgets/app_icons.h"

#include <QAbstractButton>

// A round button that floats over a page at its bottom end corner (bottom left in a right-to-left
// page), 16 logical pixels from the edges, and keeps its place as the page resizes.
class FloatingActionButton : public QAbstractButton
{
    Q_OBJECT
public:
    // `page` is the parent it floats over. The accessible name and tooltip are `label`.
    FloatingActionButton(AppIcon icon, const QColor &background, const QColor &iconColor, const QString &label,
                         QWidget *page);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    AppIcon m_icon;
    QColor m_background;
    QColor m_iconColor;
};
