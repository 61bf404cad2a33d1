#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class AssetImageLoader;
class NavigationItem;
class QLabel;

// The desktop rail: 72 logical pixels wide on the dark gradient, the logo and the product name at
// its top, below them the nine destinations with their labels. Choosing one calls back with its
// index; the selection shown is only what setSelectedIndex says.
class DesktopNavigationRail : public QWidget
{
    Q_OBJECT
public:
    DesktopNavigationRail(int selectedIndex, std::function<void(int)> onDestinationSelected, QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    NavigationItem *item(int index) const { return m_items.value(index); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyScale();

    std::function<void(int)> m_onSelected;
    QList<NavigationItem *> m_items;
    QWidget *m_logoDisc;
    AssetImageLoader *m_logo;
    QLabel *m_name;
    int m_selected = -1;
};
