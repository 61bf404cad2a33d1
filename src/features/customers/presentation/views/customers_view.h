#pragma once

#include "features/customers/data/models/customer_model.h"
#include "features/customers/presentation/bloc/customers_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

class AppBarAddButton;
class AppGradientBar;
class AppSearchBar;
class CustomersBloc;
class DetailsPanelFrame;
class FloatingActionButton;
class IconButton;
class LazyListView;
class ListContentArea;
class QTimer;
class SidePanel;

// The customers destination: the shop's customers page by page with their debts, searched 500 ms
// after the last keystroke. Narrow windows get a title bar with an add button, a list of rows
// and a floating add button, and open a customer's details and the form as pages; desktop windows
// get the search with an add icon, a grid of cards and, for the selected card, a side panel with
// the customer's details and edit and delete, the form opening in a dialog.
class CustomersView : public QWidget
{
    Q_OBJECT
public:
    explicit CustomersView(QWidget *parent = nullptr);
    ~CustomersView() override;

    CustomersBloc *bloc() const { return m_bloc; }
    AppSearchBar *searchBar() const { return m_search; }
    ListContentArea *content() const { return m_content; }
    LazyListView *list() const;
    AppGradientBar *appBar() const { return m_appBar; }
    AppBarAddButton *appBarAddButton() const { return m_appBarAdd; }
    FloatingActionButton *floatingAddButton() const { return m_fab; }
    IconButton *desktopAddButton() const { return m_desktopAdd; }
    SidePanel *sidePanel() const { return m_panel; }
    DetailsPanelFrame *panelFrame() const { return m_panelFrame; }
    const std::optional<CustomerModel> &selectedCustomer() const { return m_selected; }
    bool isDesktopLayout() const { return m_desktop; }

    // The pause after the last keystroke before a search is sent (500 ms); tests shorten it.
    static void setSearchDelay(std::chrono::milliseconds delay);

    // Where a customer's details open: a pushed page on narrow windows (the list reloads when it
    // closes), the side panel's body on desktop. The details screen arrives in CustomerDetailsView.
    QCoro::Task<> openCustomerDetails(CustomerModel customer);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyLayout();
    void render(const CustomersState &state);
    void react(const CustomersState &state);
    void onSearchChanged(const QString &text);
    void onNearEnd();
    void onTileClicked(int index);
    void select(std::optional<CustomerModel> customer);
    void reload();
    QCoro::Task<> addFromAppBar();
    QCoro::Task<> addFromFloatingButton();
    QCoro::Task<> addFromDesktop();
    QCoro::Task<> editSelected();
    QCoro::Task<> deleteSelected();
    void applyScale();

    CustomersBloc *m_bloc;
    bool m_desktop = false;
    std::vector<CustomerModel> m_customers;  // what the list shows
    std::optional<CustomerModel> m_selected;
    QTimer *m_searchTimer;
    QString m_pendingSearch;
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
