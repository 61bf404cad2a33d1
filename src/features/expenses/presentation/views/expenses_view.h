#pragma once

#include "core/widgets/saved_copy_notice.h"
#include "features/expenses/presentation/bloc/expenses_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class AppBarAddButton;
class AppGradientBar;
class DetailsPanelFrame;
class ExpenseCard;
class ExpensesBloc;
class FloatingActionButton;
class LazyListView;
class ListContentArea;
class QLabel;
class QPushButton;
class SidePanel;

// The expenses screen: the shop's expenses page by page, with the total of what is loaded, and
// adding, editing and deleting them.
// - narrow windows: a title bar with back and add, a card with the total, the rows (a tap opens
//   the form as a page) and a floating add button;
// - desktop: a header with the total and "إضافة", a grid of cards whose columns follow its own
//   width, and a side panel with the tapped expense and its edit and delete. The forms open in
//   dialogs.
// The next page is asked for once the list is scrolled through 90 % of its range (or cannot be
// scrolled at all).
class ExpensesView : public QWidget
{
    Q_OBJECT
public:
    explicit ExpensesView(QWidget *parent = nullptr);
    ~ExpensesView() override;

    ExpensesBloc *bloc() const { return m_bloc; }
    ListContentArea *content() const { return m_content; }
    LazyListView *list() const;
    SidePanel *sidePanel() const { return m_panel; }
    DetailsPanelFrame *panelFrame() const { return m_panelFrame; }
    AppGradientBar *appBar() const { return m_appBar; }
    AppBarAddButton *appBarAddButton() const { return m_appBarAdd; }
    FloatingActionButton *floatingAddButton() const { return m_fab; }
    QPushButton *desktopAddButton() const { return m_desktopAdd; }
    QWidget *totalCard() const { return m_totalCard; }
    // The total as shown ("$ 170").
    QString totalText() const;
    // The side panel's texts, for tests: the title, the line under it and the amount.
    QString panelTitle() const;
    QString panelSubtitle() const;
    QString panelAmount() const;
    const std::optional<nlohmann::json> &selectedExpense() const { return m_selected; }
    bool isDesktopLayout() const { return m_desktop; }
    // The card showing item `index`, when it is in view.
    ExpenseCard *cardAt(int index) const;

    void select(std::optional<nlohmann::json> item);
    QCoro::Task<> openAddForm();
    QCoro::Task<> openEditPage(nlohmann::json item);
    QCoro::Task<> editSelected();
    QCoro::Task<> deleteSelected();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render(const ExpensesState &state);
    void react(const ExpensesState &state);
    void showItems(const ExpensesLoaded &loaded);
    // The total of `items`; a list that goes on from the one summed last adds its new items alone.
    qint64 totalOf(const PagedItems<nlohmann::json> &items);
    void fillPanel();
    void refreshMarks();
    void onCardPressed(ExpenseCard *card);
    void _onScroll();
    void followWindowClass();
    void applyLayout();
    void applyScale();

    ExpensesBloc *m_bloc;
    AppGradientBar *m_appBar;
    AppBarAddButton *m_appBarAdd;
    QWidget *m_desktopHeader;
    QLabel *m_desktopTotal;
    QPushButton *m_desktopAdd;
    QWidget *m_totalHolder;
    QWidget *m_totalCard;
    QLabel *m_totalCaption;
    QLabel *m_totalValue;
    ListContentArea *m_content;
    SidePanel *m_panel;
    DetailsPanelFrame *m_panelFrame;
    QWidget *m_panelBody;
    QWidget *m_panelIcon;
    QLabel *m_panelTitle;
    QLabel *m_panelSubtitle;
    QWidget *m_amountBox;
    QLabel *m_amountCaption;
    QLabel *m_panelAmount;
    FloatingActionButton *m_fab;

    PagedItems<nlohmann::json> m_items;  // shared with the state it came from
    PagedItems<nlohmann::json> m_summed;  // the items m_sum is the total of
    qint64 m_sum = 0;
    int m_shownPage = 0;
    std::optional<nlohmann::json> m_selected;
    bool m_desktop = false;
    bool m_layoutKnown = false;
    // tells once that the screen shows the copy saved on this device
    SavedCopyNotice m_savedCopy{QStringLiteral("المصاريف")};
};
