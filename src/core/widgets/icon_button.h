#pragma once

#include "core/widgets/app_icons.h"

#include <QAbstractButton>

// A flat button that is only an icon (close, back), drawn at 80 % of its box.
class IconButton : public QAbstractButton
{
    Q_OBJECT
public:
    IconButton(AppIcon icon, const QColor &color, QWidget *parent = nullptr);

    AppIcon appIcon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon m_icon;
    QColor m_color;
};
