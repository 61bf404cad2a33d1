#pragma once

#include "core/widgets/account_tile.h"
#include "core/widgets/layout_class_switch.h"

#include <QColor>
#include <QLinearGradient>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppBarAddButton;
class AppGradientBar;
class AppSearchBar;
class DetailsPanelFrame;
class FloatingActionButton;
class IconButton;
class LazyListView;
class ListContentArea;
class SidePanel;

// The frame of an account list screen (customers, suppliers) in its two forms, switched as the
// window crosses the desktop width:
// - narrow: a title bar on the screen's gradient with an add button, the search field, the rows of
//   a one-column list, and a floating add button;
// - desktop: the search field with a circled add icon beside it, a grid of cards (columns by the
//   grid's own width), and at the end of the row a side panel that opens for the selected card.
// The screen fills it: it binds the tiles, decides what the content area shows, and reacts to the
// presses, which come out as signals. The selection is the screen's; the frame only opens and
// shuts the panel.
class AccountListScaffold : public QWidget
{
    Q_OBJECT
public:
    struct Setup
    {
        QString title;         // of the narrow title bar
        bool backButton = false;
        QColor accent;
        QLinearGradient gradient;
        QString searchHint;
        std::optional<QColor> searchFill;
        QString addName;       // the add buttons' accessible name
        QString panelTitle;
        QString key;           // object names: "<key>_search", "<key>_add", "<key>_add_btn", ...
    };

    explicit AccountListScaffold(const Setup &setup, QWidget *parent = nullptr);

    bool isDesktopLayout() const { return m_layoutClass->isDesktop(); }
    AppGradientBar *appBar() const { return m_appBar; }
    AppBarAddButton *appBarAddButton() const { return m_appBarAdd; }
    AppSearchBar *searchBar() const { return m_search; }
    IconButton *desktopAddButton() const { return m_desktopAdd; }
    ListContentArea *content() const { return m_content; }
    LazyListView *list() const;
    SidePanel *sidePanel() const { return m_panel; }
    DetailsPanelFrame *panelFrame() const { return m_panelFrame; }
    FloatingActionButton *floatingAddButton() const { return m_fab; }

    // Makes the tiles (rows on narrow windows, cards on desktop) and shows row `index` in one.
    void setTiles(std::function<AccountTile *()> create, std::function<void(AccountTile *, int)> bind,
                  std::function<QString(int)> key);
    // Opens the side panel (desktop only) or shuts it.
    void setPanelOpen(bool open);
    // Shows `count` rows: when the list only grew by a page (`appended`), the rows on show keep
    // their widgets and binding; any other list is bound anew.
    void showRows(int count, bool appended);

    // Whether `now` is `before` with rows added at its end (compared by id).
    template<typename Record>
    static bool isAppendedTo(const std::vector<Record> &now, const std::vector<Record> &before)
    {
        if (before.empty() || now.size() < before.size())
            return false;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (now[i].id != before[i].id)
                return false;
        }
        return true;
    }

Q_SIGNALS:
    void layoutChanged(bool desktop);
    void searchChanged(const QString &text);
    void tileClicked(int index);
    void appBarAddPressed();
    void floatingAddPressed();
    void desktopAddPressed();

private:
    void applyLayout();
    void applyScale();

    QColor m_accent;
    LayoutClassSwitch *m_layoutClass;
    bool m_panelWanted = false;
    AppGradientBar *m_appBar;
    AppBarAddButton *m_appBarAdd;
    QWidget *m_searchRow;
    AppSearchBar *m_search;
    IconButton *m_desktopAdd;
    ListContentArea *m_content;
    SidePanel *m_panel;
    DetailsPanelFrame *m_panelFrame;
    FloatingActionButton *m_fab;
};
