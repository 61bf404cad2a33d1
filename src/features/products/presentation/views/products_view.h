#pragma once

#include "core/widgets/saved_copy_notice.h"
#include "features/products/presentation/bloc/products_state.h"

#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

class AppSearchBar;
class ErrorState;
class FloatingActionButton;
class IconButton;
class LazyListView;
class LinearProgressBar;
class ProductCard;
class ProductSidePanel;
class ProductsBloc;
class PullToRefresh;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class LayoutClassSwitch;
class QStackedWidget;
class SidePanel;

// The products screen: the shop's products page by page, searched by name (on every keystroke),
// filtered by category chips. Below the desktop width a list of cards with a title bar and a
// floating add button, a card opening the details page; at desktop width a grid whose columns
// follow its width, beside a side panel with the tapped product and its edit and delete.
class ProductsView : public QWidget
{
    Q_OBJECT
public:
    explicit ProductsView(QWidget *parent = nullptr);
    ~ProductsView() override;

    ProductsBloc *bloc() const { return m_bloc; }
    AppSearchBar *searchBar() const { return m_search; }
    LazyListView *list() const { return m_list; }
    LazyListView *grid() const { return m_grid; }
    SidePanel *sidePanel() const { return m_panel; }
    ProductSidePanel *panelContent() const { return m_panelContent; }
    QWidget *chipRow() const { return m_chips; }
    const std::optional<ProductRef> &selectedProduct() const { return m_selected; }
    // The page of the body on show: "loading", "empty", "list", "grid", "error" or "blank".
    QString bodyName() const;

    void select(const std::optional<ProductRef> &product);

    QCoro::Task<> _navigateToAdd();
    QCoro::Task<> openDetailsPage(ProductRef product);
    QCoro::Task<> openDetailsDialog(ProductRef product);
    QCoro::Task<> editSelected(ProductRef product);
    QCoro::Task<> deleteSelected(ProductRef product);

    static QString deletedMessage() { return QStringLiteral("تم حذف المنتج بنجاح"); }

private:
    void render(const ProductsState &state);
    void react(const ProductsState &state);
    void showProducts(const ProductsLoaded &loaded);
    void rebuildChips(const ProductsLoaded &loaded);
    void fitChipRow();
    void _onScroll();
    void onCardActivated(ProductCard *card, const ProductRef &product);
    void scrollChips(int delta);
    void applyLayoutClass(bool desktop);
    void applyScale();
    LazyListView *activeList() const;
    LazyListView *makeProductList(bool grid);

    ProductsBloc *m_bloc;
    QWidget *m_appBar;
    QPushButton *m_appBarAdd;
    QWidget *m_header;
    AppSearchBar *m_search;
    IconButton *m_desktopAdd;
    QStackedWidget *m_chipStack;
    QWidget *m_chipLine;
    IconButton *m_chipsForward;
    IconButton *m_chipsBack;
    QScrollArea *m_chipScroll;
    QWidget *m_chips;
    QHBoxLayout *m_chipsLayout;
    LinearProgressBar *m_progress;
    QStackedWidget *m_body;
    LazyListView *m_list;
    LazyListView *m_grid;
    PullToRefresh *m_listPull;
    PullToRefresh *m_gridPull;
    PullToRefresh *m_emptyPull;
    ErrorState *m_error;
    SidePanel *m_panel;
    ProductSidePanel *m_panelContent;
    FloatingActionButton *m_fab;

    ProductList m_shown;
    int m_shownPage = 0;
    bool m_hasMore = false;
    std::vector<CategoryModel> m_chipCategories;
    qint64 m_chipSelected = -1;
    std::optional<ProductRef> m_selected;
    LayoutClassSwitch *m_layoutClass;
    // tells once that the screen shows the copy saved on this device
    SavedCopyNotice m_savedCopy{QStringLiteral("المنتجات")};
};
