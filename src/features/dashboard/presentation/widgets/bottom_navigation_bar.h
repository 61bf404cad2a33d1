#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class NavigationItem;

// The narrow windows' bar of five entries: home, products, invoices, customers and "المزيد".
// Tapping one calls back with its index (0 to 4).
class BottomNavigationBar : public QWidget
{
    Q_OBJECT
public:
    BottomNavigationBar(int selectedIndex, std::function<void(int)> onTap, QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    NavigationItem *item(int index) const { return m_items.value(index); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(int)> m_onTap;
    QList<NavigationItem *> m_items;
    int m_selected = -1;
};
