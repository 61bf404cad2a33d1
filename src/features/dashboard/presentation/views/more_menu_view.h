#pragma once

#include <QList>
#include <QWidget>

class MenuTile;
class QLabel;
class QVBoxLayout;

// The narrow layout's fifth entry: the destinations the bottom bar has no room for, in two
// sections; a tile opens its screen as a page above the shell.
class MoreMenuView : public QWidget
{
    Q_OBJECT
public:
    explicit MoreMenuView(QWidget *parent = nullptr);

    const QList<MenuTile *> &tiles() const { return m_tiles; }

private:
    void applyScale();

    QVBoxLayout *m_column = nullptr;
    QList<QLabel *> m_sectionTitles;
    QList<MenuTile *> m_tiles;
};
