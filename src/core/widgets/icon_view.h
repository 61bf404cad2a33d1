#pragma once

#include "core/widgets/app_icons.h"

#include <QIcon>
#include <QWidget>

#include <optional>

// Shows one icon at a size in design units (scaled like widths), centred in its box.
class IconView : public QWidget
{
    Q_OBJECT
public:
    IconView(AppIcon icon, const QColor &color, double designSize, QWidget *parent = nullptr);
    IconView(const QIcon &icon, double designSize, QWidget *parent = nullptr);

    void setIcon(AppIcon icon, const QColor &color);
    std::optional<AppIcon> appIcon() const { return m_appIcon; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyScale();

    std::optional<AppIcon> m_appIcon;
    QIcon m_icon;
    QColor m_color;
    double m_designSize;
};
