#pragma once

#include "core/widgets/saved_copy_notice.h"
#include "features/categories/data/models/category_model.h"
#include "features/categories/presentation/bloc/categories_state.h"

#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class AppGradientBar;
class CategoriesBloc;
class ErrorState;
class FloatingActionButton;
class LazyListView;
class PaginationLoader;
class PullToRefresh;
class QPushButton;
class LayoutClassSwitch;
class QStackedWidget;

// The categories screen: the paged list with adding, editing and swipe-to-delete. On a desktop
// window a row at the top holds the add button; on narrower ones a title bar with a back arrow
// and an add button, and a floating add button. The form opens in a dialog on desktop, as a page
// otherwise; the list reloads whenever it closes.
class CategoriesView : public QWidget
{
    Q_OBJECT
public:
    explicit CategoriesView(QWidget *parent = nullptr);
    ~CategoriesView() override;

    CategoriesBloc *bloc() const { return m_bloc; }
    LazyListView *list() const { return m_list; }
    // The page of the body on show: "loading", "list", "empty", "error" or "blank".
    QString bodyName() const;

    // Opens the form (add mode without a category) and reloads page 1 when it closes.
    QCoro::Task<> _goToForm(std::optional<CategoryModel> category = std::nullopt);
    // The deletion question; true lets the row go.
    QCoro::Task<bool> _confirmDelete();

private:
    void render(const CategoriesState &state);
    void react(const CategoriesState &state);
    void showList(const CategoriesLoaded &loaded);
    void onNearEnd();
    void applyLayoutClass(bool desktop);
    void applyScale();

    CategoriesBloc *m_bloc;
    AppGradientBar *m_appBar;
    QWidget *m_desktopHeader;
    QPushButton *m_desktopAdd;
    QStackedWidget *m_body;
    QWidget *m_listBox;
    LazyListView *m_list;
    PullToRefresh *m_listPull;
    PaginationLoader *m_footer;
    PullToRefresh *m_emptyPull;
    ErrorState *m_error;
    FloatingActionButton *m_fab;
    std::vector<CategoryModel> m_rows;
    bool m_hasMore = false;
    LayoutClassSwitch *m_layoutClass;
    // tells once that the screen shows the copy saved on this device
    SavedCopyNotice m_savedCopy{QStringLiteral("التصنيفات")};
};
