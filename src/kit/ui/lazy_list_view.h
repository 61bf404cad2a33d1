#pragma once

#include <QAbstractScrollArea>
#include <QMargins>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <vector>

// A scrolling list, or grid, of rows of one height that creates row widgets only for the rows in
// view and reuses them as the list scrolls, so ten thousand rows cost what a screenful costs.
//
// The list holds no data: it knows how many rows there are, asks the factory for a row widget
// when it needs one and asks the binder to show row `index` in it. A row keeps its widget while
// it stays in view; `setCount` (a page appended) binds only the new rows, `reset` rebinds every
// row in view. Each row widget is named by the key function ("product_12"), and a row whose key
// was in view before gets the same widget back after a reset, so its inner state (a picture
// already shown, a half-swiped row) survives a reload.
//
// Grid mode lays the rows out in columns, right to left in a right-to-left layout; the number of
// columns follows the width of the list. An optional footer (a pagination loader) is one more row,
// or one more cell. `nearEnd` is emitted on every scroll that ends within the end threshold
// (200 logical pixels) of the end, and when the rows grow or the list grows while the end is
// that near (a first page shorter than the window can never be scrolled); a list that only
// shrinks comes no nearer its end and does not ask again. A turn of the wheel down at the end
// (or in a list too short to scroll) asks again too: it scrolls nothing, and it is how the user
// asks once more for a page that could not be had.
//
// Keyboard: Up and Down (and Left and Right in a grid) move the focus between rows, Home and End
// to the first and last row; a row that takes the focus is scrolled into view. The rows are one
// stop of Tab: Tab into the list focuses the row last focused (or the first shown), Tab or
// Shift+Tab on a row leaves the list, so a long list never traps the keyboard. The list is a
// QAbstractScrollArea, so PullToRefresh wraps it.
class LazyListView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using RowFactory = std::function<QWidget *()>;
    using RowBinder = std::function<void(QWidget *row, int index)>;
    using KeyFunction = std::function<QString(int index)>;
    using ColumnRule = std::function<int(int availableWidth)>;

    explicit LazyListView(QWidget *parent = nullptr);
    ~LazyListView() override;

    // `create` makes an empty row widget (parented by the list); `bind` shows row `index` in it.
    void setRowFactory(RowFactory create, RowBinder bind);
    void setKeyFunction(KeyFunction key);

    // One column of rows `rowHeight` logical pixels high.
    void setListMode(int rowHeight);
    // `columns(width)` columns for the list's width; each cell `aspectRatio` times as wide as high.
    void setGridMode(ColumnRule columns, double aspectRatio);
    bool isGridMode() const { return m_grid; }
    int rowHeight() const { return m_rowHeight; }
    // Space between rows and between cells, and around all of them (logical pixels).
    void setSpacing(int spacing);
    int spacing() const { return m_spacing; }
    void setContentMargins(const QMargins &margins);
    QMargins contentMargins() const { return m_margins; }
    // The room below the last row: the bottom content margin, or more where a floating widget
    // stands over the list's lower part, so that the last row scrolls clear of it.
    int bottomRoom() const { return std::max(m_margins.bottom(), m_floatRoom); }

    // Marks `floating` (a floating button, a child of a screen that holds lists) as standing over
    // the lists of its parent. Each of those lists keeps room below its last row up to above the
    // floating widget wherever it covers the list, and is told again when it moves, shows or hides.
    static void markFloatingOverLists(QWidget *floating);
    // Works out again the room that floating widgets over the list need below its last row (the
    // list does it itself as it is resized, moved or shown, and as a marked widget moves).
    void updateFloatRoom();

    int count() const { return m_count; }
    // The height of all rows, the footer and the margins (logical pixels).
    int contentHeight() const;
    // The rows are now `count`; rows that stay keep their widgets and binding (a page appended).
    void setCount(int count);
    // Every row may have changed: rows in view are bound again.
    void reset(int count);
    // Row `index` changed: bound again when in view.
    void refreshRow(int index);

    // A widget above the rows (a summary that scrolls with them), as wide as the rows and as high
    // as it asks for at that width; its own layout changes are followed, and a control in it that
    // takes the focus from the keyboard is scrolled into view. Owned by the list; a new header
    // deletes the previous one.
    void setHeader(QWidget *header);
    QWidget *header() const { return m_header; }

    // One more row (list) or cell (grid) after the rows while it is visible. Owned by the list;
    // a new footer deletes the previous one.
    void setFooter(QWidget *footer);
    QWidget *footer() const { return m_footer; }
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }

    // The widget showing row `index`, or nullptr when the row is not in view.
    QWidget *widgetForIndex(int index) const;
    // The row a widget of the list belongs to (the row widget or anything inside it), or -1.
    int indexOfWidget(const QWidget *widget) const;
    // The rows in view, first to last, with their widgets.
    QList<QWidget *> visibleRowWidgets() const;
    int columnCount() const { return m_columns; }
    // Where row `index` lies in the content (before scrolling).
    QRect itemRect(int index) const;
    // Scrolls the least needed to show row `index` whole.
    void scrollToIndex(int index);

    // nearEnd fires within this distance of the end (logical pixels).
    void setEndThreshold(int pixels) { m_endThreshold = pixels; }
    int endThreshold() const { return m_endThreshold; }
    // Instead of a distance: nearEnd fires once the scroll offset reaches `fraction` of the
    // scroll range (0.9: the last tenth), and, as always, when the rows cannot be scrolled at all.
    // 0 goes back to the distance.
    void setEndFraction(double fraction) { m_endFraction = fraction; }

    // How many row widgets were ever made (a screenful and a little more; for tests and benches).
    int createdRowWidgetCount() const { return m_created; }

Q_SIGNALS:
    void nearEnd();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    struct Slot
    {
        QWidget *widget = nullptr;
        int index = -1;        // the row it shows; -1 while pooled
        quint64 bound = 0;     // the binding generation it was bound in
    };

    void relayout();
    void layoutOnce();
    int floatRoom() const;
    void updateScrollRange();
    void checkNearEnd();
    void scheduleEndCheck();
    void onFocusChanged(QWidget *now);
    bool moveFocus(int from, int to);
    // Scrolls the least needed to show `rect` of the content (before scrolling) whole.
    void scrollToContent(const QRect &rect);
    double cellWidth() const;
    int cellHeight() const;
    int footerHeight() const;
    int headerBlock() const;  // the header's height and the spacing under it
    QRect footerRect() const;
    QRect visualRect(const QRect &logical) const;

    RowFactory m_create;
    RowBinder m_bind;
    KeyFunction m_key;
    bool m_grid = false;
    ColumnRule m_columnRule;
    double m_aspectRatio = 1.0;
    int m_rowHeight = 48;
    int m_spacing = 0;
    QMargins m_margins;
    int m_columns = 1;
    int m_count = 0;
    quint64 m_generation = 1;
    std::vector<Slot> m_slots;
    QPointer<QWidget> m_footer;
    QPointer<QWidget> m_header;
    int m_focusedIndex = -1;  // the row that last had the focus, where Tab comes back to
    bool m_footerVisible = false;
    int m_endThreshold = 200;
    double m_endFraction = 0.0;
    bool m_endCheckPending = false;
    bool m_inRelayout = false;
    bool m_focusByMouse = false;  // the last focus taken inside a row came from a mouse press
    bool m_relayoutAgain = false;
    int m_created = 0;
    int m_floatRoom = 0;  // below the last row, to clear floating widgets over the list
};
