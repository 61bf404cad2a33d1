/*
 * Shows a long list or grid through a pool of row widgets that are bound to the indices in view
 * and reused as the offset changes. Changes of count, mode, size or offset lead to relayout, which
 * runs layoutOnce: it sets the scroll range, finds the indices in view, gives each a slot and
 * places header, rows and footer. A slot is up to date when its index is in view and its bound
 * number equals m_generation, so raising that number forces a new bind. Rows appear once a factory
 * and a binder are set. Keyboard moves work by index and scroll first, because a row out of view
 * has no widget.
 */
#include "kit/ui/lazy_list_view.h"

#include "kit/ui/geometry_watch.h"
#include "kit/ui/slim_scroll_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr int kWheelStep = 20;  // logical pixels per scroll step (three per wheel notch)
constexpr int kFloatGap = 8;    // between the last row and a floating widget over it
const char *const kFloatsOverLists = "floatsOverLists";

} // namespace

void LazyListView::markFloatingOverLists(QWidget *floating)
{
    if (!floating || floating->property(kFloatsOverLists).toBool())
        return;
    // The property is the mark floatRoom looks for, and it also keeps a second call from adding a
    // second watcher.
    floating->setProperty(kFloatsOverLists, true);
    // the lists beside it learn where it went once the layouts of that turn have settled
    QPointer<QWidget> watched(floating);
    // The parent is looked up at each call, so a floating widget that was given another parent
    // reaches the lists below the new one.
    watchGeometry(floating, [watched] {
        if (QWidget *host = watched ? watched->parentWidget() : nullptr)
            for (LazyListView *list : host->findChildren<LazyListView *>())
                list->updateFloatRoom();
    });
}

// Gives the height to keep free at the bottom so that the last row can be scrolled clear of what
// floats over the list. The walk goes up to the window and takes the largest need: in a viewport
// 600 high, a widget whose top is at 540 asks for 600 - 540 + 8 = 68. A marked widget that
// contains the list itself does not count, nor does one beside the viewport.
int LazyListView::floatRoom() const
{
    const QWidget *view = viewport();
    const int viewHeight = view->height();
    if (viewHeight <= 0)
        return 0;
    int room = 0;
    // floating widgets are children of one of the list's ancestors (the screen), laid over it
    for (QWidget *up = parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        for (QObject *child : up->children()) {
            auto *floating = qobject_cast<QWidget *>(child);
            if (!floating || !floating->property(kFloatsOverLists).toBool() || floating->isAncestorOf(this)
                || !floating->isVisibleTo(up))
                continue;
            const QRect box(view->mapFrom(up, floating->pos()), floating->size());
            const bool over = box.left() < view->width() && box.right() >= 0 && box.top() < viewHeight
                              && box.bottom() >= 0;
            if (over)
                room = std::max(room, viewHeight - box.top() + kFloatGap);
        }
    }
    return room;
}

void LazyListView::updateFloatRoom()
{
    // The room is compared first, so a floating widget that moves without changing it costs no
    // layout.
    const int room = floatRoom();
    if (room == m_floatRoom)
        return;
    m_floatRoom = room;
    relayout();
}

void LazyListView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    updateFloatRoom();
}

void LazyListView::moveEvent(QMoveEvent *event)
{
    // A move of the list changes what lies over it even though no floating widget has moved.
    QAbstractScrollArea::moveEvent(event);
    updateFloatRoom();
}

LazyListView::LazyListView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(kWheelStep);
    applySlimScrollBars(this);
    // The list's own focusInEvent does not run when a row or a control on it takes the focus, so
    // the application's signal is used to follow it.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { onFocusChanged(now); });
}

LazyListView::~LazyListView() = default;

void LazyListView::setRowFactory(RowFactory create, RowBinder bind)
{
    m_create = std::move(create);
    m_bind = std::move(bind);
    // The rows in view are bound again by the new binder. Widgets already in the pool stay there
    // and are not made anew.
    ++m_generation;
    relayout();
}

void LazyListView::setKeyFunction(KeyFunction key)
{
    // Starts no layout: rows already bound keep their object names until they are next bound or
    // refreshed.
    m_key = std::move(key);
}

void LazyListView::setListMode(int rowHeight)
{
    m_grid = false;
    m_rowHeight = std::max(1, rowHeight);
    relayout();
}

void LazyListView::setGridMode(ColumnRule columns, double aspectRatio)
{
    m_grid = true;
    m_columnRule = std::move(columns);
    // Width divided by height: a cell 150 wide at 1.5 becomes 100 high. Zero or less would break
    // the division in cellHeight and counts as 1.
    m_aspectRatio = aspectRatio > 0 ? aspectRatio : 1.0;
    relayout();
}

void LazyListView::setSpacing(int spacing)
{
    m_spacing = std::max(0, spacing);
    relayout();
}

void LazyListView::setContentMargins(const QMargins &margins)
{
    m_margins = margins;
    relayout();
}

// Rows that stay in view keep their binding, so this suits items added or removed at the end. When
// the data behind existing indices changed, reset is needed.
void LazyListView::setCount(int count)
{
    count = std::max(0, count);
    if (count == m_count)
        return;
    m_count = count;
    relayout();
    // A list that still fits its view never scrolls, so the check for the end has to be asked for
    // here.
    scheduleEndCheck();
}

// Binds the rows in view again even if the count is the same. With a key function, a row whose key
// was on show gets its former widget back. The end check runs after a change of count in either
// direction, so a reset to the same count does not ask for more by itself.
void LazyListView::reset(int count)
{
    count = std::max(0, count);
    const bool grew = count != m_count;
    m_count = count;
    ++m_generation;
    relayout();
    if (grew)
        scheduleEndCheck();
}

// An index without a widget needs nothing here, since it is bound when it scrolls into view.
void LazyListView::refreshRow(int index)
{
    for (Slot &slot : m_slots) {
        if (slot.index == index && m_bind) {
            m_bind(slot.widget, index);
            if (m_key)
                slot.widget->setObjectName(m_key(index));
            return;
        }
    }
}

// The list owns the footer: the former one is deleted at once and the new one becomes a child of
// the viewport. It stays hidden until layoutOnce finds its place in view.
void LazyListView::setFooter(QWidget *footer)
{
    if (m_footer == footer)
        return;
    delete m_footer;
    m_footer = footer;
    if (m_footer) {
        m_footer->setParent(viewport());
        m_footer->hide();
    }
    relayout();
}

void LazyListView::setHeader(QWidget *header)
{
    if (m_header == header)
        return;
    // Deleted at once, so a pointer to the former header or to a control on it must not be used
    // after this call.
    delete m_header;
    m_header = header;
    if (m_header) {
        // a header made in the viewport is not moved again (a move works out every style below it anew)
        if (m_header->parentWidget() != viewport())
            m_header->setParent(viewport());
        m_header->installEventFilter(this);
        // the reason a control of it takes the focus decides whether to scroll to it
        for (QWidget *child : m_header->findChildren<QWidget *>())
            if (child->focusPolicy() != Qt::NoFocus)
                child->installEventFilter(this);
        m_header->show();
    }
    relayout();
}

// The header's share of the content height, with the spacing below it: 80 high with a spacing of 8
// gives 88, and the first row starts 88 below the top margin. layoutOnce takes the spacing off
// again to get the header's own height.
int LazyListView::headerBlock() const
{
    if (!m_header)
        return 0;
    const int width = std::max(1, viewport()->width() - m_margins.left() - m_margins.right());
    const int height = m_header->hasHeightForWidth() ? m_header->heightForWidth(width) : m_header->sizeHint().height();
    return std::max(0, height) + m_spacing;
}

bool LazyListView::eventFilter(QObject *watched, QEvent *event)
{
    // the header asked for another height (a part of it shown or hidden, new texts)
    if (watched == m_header && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { relayout(); });
    // Qt delivers FocusIn before it emits focusChanged, so onFocusChanged finds the reason noted
    // here.
    if (event->type() == QEvent::FocusIn)
        m_focusByMouse = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
    return QAbstractScrollArea::eventFilter(watched, event);
}

void LazyListView::setFooterVisible(bool visible)
{
    if (m_footerVisible == visible)
        return;
    m_footerVisible = visible;
    relayout();
}

// Gives nullptr for an index out of view; scroll to it first, as moveFocus does, to have a widget
// made or reused for it.
QWidget *LazyListView::widgetForIndex(int index) const
{
    for (const Slot &slot : m_slots) {
        if (slot.index == index)
            return slot.widget;
    }
    return nullptr;
}

// Climbs from any control to the direct child of the viewport that holds it and looks that up in
// the pool. The header, the footer, a hidden pool widget, a widget elsewhere and nullptr give -1.
int LazyListView::indexOfWidget(const QWidget *widget) const
{
    for (const QWidget *w = widget; w && w != viewport(); w = w->parentWidget()) {
        if (w->parentWidget() != viewport())
            continue;
        for (const Slot &slot : m_slots) {
            if (slot.widget == w)
                return slot.index;
        }
        return -1;
    }
    return -1;
}

QList<QWidget *> LazyListView::visibleRowWidgets() const
{
    std::vector<const Slot *> shown;
    for (const Slot &slot : m_slots) {
        if (slot.index >= 0)
            shown.push_back(&slot);
    }
    // Slots stand in the order they were made, which reuse soon separates from the order on
    // screen. The Tab order and the search for the first shown row both rely on this sort.
    std::sort(shown.begin(), shown.end(), [](const Slot *a, const Slot *b) { return a->index < b->index; });
    QList<QWidget *> widgets;
    for (const Slot *slot : shown)
        widgets.append(slot->widget);
    return widgets;
}

// Shares out what the gaps leave: 320 available, 3 columns and a spacing of 10 give (320 - 20) / 3
// = 100. The fraction is kept so that itemRect can round the edges instead of the width.
double LazyListView::cellWidth() const
{
    const int available = viewport()->width() - m_margins.left() - m_margins.right();
    return std::max(1.0, double(available - m_spacing * (m_columns - 1)) / m_columns);
}

int LazyListView::cellHeight() const
{
    if (!m_grid)
        return m_rowHeight;
    return std::max(1, int(std::lround(cellWidth() / m_aspectRatio)));
}

int LazyListView::footerHeight() const
{
    if (!m_footer || !m_footerVisible)
        return 0;
    // In a grid the footer fills a cell of its own, so its size hint plays no part.
    return m_grid ? cellHeight() : std::max(1, m_footer->sizeHint().height());
}

int LazyListView::contentHeight() const
{
    const int cell = cellHeight();
    const bool footer = m_footer && m_footerVisible;
    int height = m_margins.top() + bottomRoom() + headerBlock();
    if (m_grid) {
        const int cells = m_count + (footer ? 1 : 0);
        // Rounds up to whole rows: 7 items and a footer are 8 cells, which in 3 columns make (8 +
        // 2) / 3 = 3 rows.
        const int rows = (cells + m_columns - 1) / m_columns;
        if (rows > 0)
            height += rows * cell + (rows - 1) * m_spacing;
        return height;
    }
    if (m_count > 0)
        height += m_count * cell + (m_count - 1) * m_spacing;
    if (footer)
        height += (m_count > 0 ? m_spacing : 0) + footerHeight();
    return height;
}

// Gives the place in the content, before scrolling and mirroring. Both edges are rounded
// separately so that errors do not add up across a row: 100 pixels in 3 columns without spacing
// give edges at 0, 33, 67 and 100. Sums of a rounded width would stop at 99.
QRect LazyListView::itemRect(int index) const
{
    const int row = index / m_columns;
    const int column = index % m_columns;
    const double width = cellWidth();
    const int height = cellHeight();
    const int x0 = m_margins.left() + int(std::lround(column * (width + m_spacing)));
    const int x1 = m_margins.left() + int(std::lround(column * (width + m_spacing) + width));
    const int y = m_margins.top() + headerBlock() + row * (height + m_spacing);
    return QRect(x0, y, x1 - x0, height);
}

QRect LazyListView::footerRect() const
{
    // The cell after the last item, which contentHeight counts as one more cell.
    if (m_grid)
        return itemRect(m_count);
    // The spacing after the last row is part of the product, so the footer lands where
    // contentHeight expects it, and directly below the header block when there are no rows.
    const int y = m_margins.top() + headerBlock() + m_count * (m_rowHeight + m_spacing);
    const int width = viewport()->width() - m_margins.left() - m_margins.right();
    return QRect(m_margins.left(), y, width, footerHeight());
}

QRect LazyListView::visualRect(const QRect &logical) const
{
    if (layoutDirection() != Qt::RightToLeft)
        return logical;
    // Mirrors within the viewport: at a width of 300, a cell at x = 0 that is 100 wide moves to x
    // = 200.
    return QRect(viewport()->width() - logical.x() - logical.width(), logical.y(), logical.width(), logical.height());
}

void LazyListView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(std::max(1, page));
    bar->setRange(0, std::max(0, contentHeight() - page));
}

// A layout can call itself: a smaller scroll range pulls the value back, which ends in
// scrollContentsBy, and a factory or binder may call a setter. Such a call only asks for another
// pass, so the slot pointers held by layoutOnce stay valid. A binder that changes the list at each
// bind would keep the loop going.
void LazyListView::relayout()
{
    if (m_inRelayout) {
        m_relayoutAgain = true;
        return;
    }
    m_inRelayout = true;
    do {
        m_relayoutAgain = false;
        layoutOnce();
    } while (m_relayoutAgain);
    m_inRelayout = false;
}

void LazyListView::layoutOnce()
{
    // the columns follow the list's own width, so a scroll bar coming and going changes none
    m_columns = m_grid && m_columnRule ? std::max(1, m_columnRule(contentsRect().width())) : 1;
    updateScrollRange();

    // Read after the range is set, since that can change the value.
    const int offset = verticalScrollBar()->value();
    const int viewHeight = viewport()->height();
    const int step = cellHeight() + m_spacing;
    const int header = headerBlock();
    const int rows = (m_count + m_columns - 1) / m_columns;
    int first = 0, last = -1;
    if (m_count > 0 && m_create && m_bind && viewHeight > 0) {
        const int top = std::max(0, offset - m_margins.top() - header);
        // With a step of 48, a top of 100 and a view 200 high, the rows run from 100 / 48 = 2 to
        // 299 / 48 = 6. The clamp covers offsets that reach past the last row, into the footer or
        // the bottom room.
        const int firstRow = std::clamp(top / step, 0, rows - 1);
        const int lastRow = std::clamp((top + viewHeight - 1) / step, 0, rows - 1);
        first = firstRow * m_columns;
        last = std::min(m_count - 1, (lastRow + 1) * m_columns - 1);
    }
    // Without items, factory, binder or height this is -1 - 0 + 1 = 0, and the steps below just
    // hide what was shown.
    const int wanted = last - first + 1;
    // Every row in view needs a widget of its own; make the missing ones before taking pointers.
    while (int(m_slots.size()) < wanted) {
        // The factory must return a widget, which is used at once and then belongs to the
        // viewport. The pool grows to the largest number of rows needed together and is not made
        // smaller here.
        QWidget *widget = m_create();
        widget->setParent(viewport());
        // the reason a row (or a control on it) takes the focus decides whether to scroll to it
        widget->installEventFilter(this);
        for (QWidget *child : widget->findChildren<QWidget *>())
            if (child->focusPolicy() != Qt::NoFocus)
                child->installEventFilter(this);
        widget->hide();
        m_slots.push_back(Slot{widget, -1, 0});
        ++m_created;
    }

    // Rows already showing the right row in this binding keep their widget untouched.
    std::vector<Slot *> claimed(std::max(0, wanted), nullptr);
    std::vector<Slot *> free;
    for (Slot &slot : m_slots) {
        // A slot bound under an older generation is free even if its index is in view, which is
        // how reset gets its rows bound again.
        if (slot.index >= first && slot.index <= last && slot.bound == m_generation)
            claimed[slot.index - first] = &slot;
        else
            free.push_back(&slot);
    }
    // After a reset, a row whose key was shown before gets the same widget back.
    std::vector<bool> needsBind(std::max(0, wanted), false);
    if (m_key && !free.empty()) {
        QHash<QString, Slot *> byKey;
        // A slot's object name still holds the key of its last bind. If an item is inserted at the
        // front, the row with key "b" moves from index 1 to 2 but keeps its widget, and with it
        // the focus.
        for (Slot *slot : free) {
            if (slot->index >= 0 && !slot->widget->objectName().isEmpty())
                byKey.insert(slot->widget->objectName(), slot);
        }
        for (int i = 0; i < wanted && !byKey.isEmpty(); ++i) {
            if (claimed[i])
                continue;
            const auto it = byKey.find(m_key(first + i));
            if (it == byKey.end())
                continue;
            claimed[i] = it.value();
            needsBind[i] = true;
            // Taken out of both collections, so that one widget cannot serve two rows, even if the
            // key function gives the same key twice.
            free.erase(std::find(free.begin(), free.end(), it.value()));
            byKey.erase(it);
        }
    }
    bool orderChanged = false;
    std::size_t nextFree = 0;
    // Widgets reused for other rows: first those already out of view.
    std::stable_partition(free.begin(), free.end(), [](const Slot *s) { return s->index < 0; });
    for (int i = 0; i < wanted; ++i) {
        if (claimed[i])
            continue;
        // There is a slot for each row left: the pool holds at least `wanted` slots, and each row
        // claimed so far took exactly one.
        claimed[i] = free[nextFree++];
        needsBind[i] = true;
    }
    // What is left is out of view.
    for (std::size_t k = nextFree; k < free.size(); ++k) {
        Slot *slot = free[k];
        if (slot->index < 0)
            continue;
        // Hiding the focused widget would let Qt pass the focus on along the chain. The list takes
        // it instead, and with this reason focusInEvent does not hand it to another row.
        if (slot->widget->isAncestorOf(QApplication::focusWidget()) || slot->widget->hasFocus())
            setFocus(Qt::OtherFocusReason);
        slot->widget->hide();
        slot->widget->setObjectName(QString());
        slot->index = -1;
        slot->bound = 0;
    }
    for (int i = 0; i < wanted; ++i) {
        Slot *slot = claimed[i];
        const int index = first + i;
        if (needsBind[i] || slot->index != index || slot->bound != m_generation) {
            // Index and generation are stored before the binder runs, so indexOfWidget already
            // gives the new index during the bind. If the binder calls reset, the generation rises
            // above the one stored and the next pass binds the row again.
            slot->index = index;
            slot->bound = m_generation;
            if (m_key)
                slot->widget->setObjectName(m_key(index));
            m_bind(slot->widget, index);
            orderChanged = true;
        }
        // Mirrored first, then shifted from content to viewport coordinates by the scroll offset.
        slot->widget->setGeometry(visualRect(itemRect(index)).translated(0, -offset));
        if (!slot->widget->isVisible())
            slot->widget->show();
    }

    if (m_header) {
        const int width = viewport()->width() - m_margins.left() - m_margins.right();
        const QRect rect(m_margins.left(), m_margins.top(), width, std::max(0, header - m_spacing));
        m_header->setGeometry(visualRect(rect).translated(0, -offset));
    }

    if (m_footer) {
        const QRect rect = visualRect(footerRect()).translated(0, -offset);
        // A footer out of view is hidden and keeps its old geometry until it comes into view.
        const bool shown = m_footerVisible && rect.bottom() >= 0 && rect.top() < viewHeight;
        if (shown)
            m_footer->setGeometry(rect);
        m_footer->setVisible(shown);
    }

    if (orderChanged) {
        // the rows follow the list itself in the focus chain, so Tab leaves them for what comes
        // after the list (rows made later would otherwise sit at the end of the window's chain)
        QWidget *previous = this;
        for (QWidget *w : visibleRowWidgets()) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

void LazyListView::scrollContentsBy(int dx, int dy)
{
    // This moves the row widgets along with the pixels, so relayout finds the rows that stay in
    // view in place and binds just those that came in at the edge.
    viewport()->scroll(dx, dy);
    relayout();
    checkNearEnd();
}

void LazyListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Set directly, because the layout has to follow whether or not the room changed.
    m_floatRoom = floatRoom();
    relayout();
    // Only a list that grew can have come nearer its end. A list that shrank (a list that grows
    // with its rows, losing its loader row after a failed next page) asking again would repeat
    // that failed page by itself, again and again.
    const QSize old = event->oldSize();
    if (!old.isValid() || event->size().height() > old.height() || event->size().width() > old.width())
        scheduleEndCheck();
}

void LazyListView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
}

void LazyListView::wheelEvent(QWheelEvent *event)
{
    QAbstractScrollArea::wheelEvent(event);
    const QScrollBar *bar = verticalScrollBar();
    // At the very end the bar no longer moves and scrollContentsBy is not called, so turning the
    // wheel further down is checked here and can ask for more once again.
    if (event->angleDelta().y() < 0 && bar->value() >= bar->maximum())
        scheduleEndCheck();
}

bool LazyListView::viewportEvent(QEvent *event)
{
    // The viewport can change its size while the list keeps its own, as when the scroll bar comes
    // or goes, and the cell widths follow the viewport.
    if (event->type() == QEvent::Resize) {
        m_floatRoom = floatRoom();
        relayout();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// With a range up to 1000, a fraction of 0.8 counts from 800 on, and so does a threshold of 200
// when no fraction is set. The signal comes with each check that finds the list there, not once
// per approach, so a receiver must expect repeats while it is still loading.
void LazyListView::checkNearEnd()
{
    const QScrollBar *bar = verticalScrollBar();
    const bool near = m_endFraction > 0 ? bar->value() >= m_endFraction * bar->maximum()
                                        : bar->value() >= bar->maximum() - m_endThreshold;
    if (near)
        Q_EMIT nearEnd();
}

// Joins several requests in one turn into one check, made when the caller has finished its
// changes. The check is dropped if the list is hidden by then.
void LazyListView::scheduleEndCheck()
{
    if (m_endCheckPending)
        return;
    m_endCheckPending = true;
    QTimer::singleShot(0, this, [this] {
        m_endCheckPending = false;
        if (isVisible())
            checkNearEnd();
    });
}

void LazyListView::scrollToIndex(int index)
{
    if (index < 0 || index >= m_count)
        return;
    scrollToContent(itemRect(index));
}

// Scrolls as little as needed and not at all if the rectangle is in view. In a view 300 high at
// offset 0, a row from 500 to 540 with a bottom room of 20 gives 540 - 300 + 20 = 260. The + 1 is
// there because QRect::bottom() is the last pixel inside the rectangle.
void LazyListView::scrollToContent(const QRect &rect)
{
    QScrollBar *bar = verticalScrollBar();
    const int viewHeight = viewport()->height();
    if (rect.top() < bar->value())
        bar->setValue(rect.top() - m_margins.top());
    else if (rect.bottom() + 1 > bar->value() + viewHeight)
        bar->setValue(rect.bottom() + 1 - viewHeight + bottomRoom());
}

void LazyListView::onFocusChanged(QWidget *now)
{
    // A row pressed with the mouse is where the user sees it: scrolling it (and the list's margin
    // below it) into view would move it from under the pointer before the button is let go, and
    // the click would be lost.
    const bool byMouse = std::exchange(m_focusByMouse, false);
    // The mouse flag is already cleared at this point, so it cannot be taken for the reason of a
    // later change. Focus changes during a layout come from hiding or binding rows, and scrolling
    // then would shift the offset being laid out.
    if (!now || !viewport()->isAncestorOf(now) || m_inRelayout)
        return;
    if (m_header && m_header->isAncestorOf(now)) {
        // a control of the header reached from the keyboard comes into view, as in a scroll area
        if (!byMouse)
            scrollToContent(QRect(now->mapTo(m_header, QPoint(0, 0)), now->size()).translated(0, m_margins.top()));
        return;
    }
    const int index = indexOfWidget(now);
    if (index < 0)
        return;
    m_focusedIndex = index;  // where Tab comes back to, however the row got the focus
    if (!byMouse)
        scrollToIndex(index);
}

void LazyListView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // With another reason the focus stays on the list itself, and the first arrow key then goes to
    // the first shown row.
    if (event->reason() != Qt::TabFocusReason && event->reason() != Qt::BacktabFocusReason)
        return;
    // Tab came to the list: on to its current row
    int index = m_focusedIndex >= 0 && m_focusedIndex < m_count ? m_focusedIndex : -1;
    // If the remembered row has been scrolled out of view, the first shown row takes the focus, so
    // that Tab does not make the list jump.
    if (index < 0 || !widgetForIndex(index)) {
        const QList<QWidget *> shown = visibleRowWidgets();
        index = shown.isEmpty() ? -1 : indexOfWidget(shown.front());
    }
    if (index >= 0)
        moveFocus(-1, index);
}

// Relies on the Tab order set in layoutOnce. With rows 2 to 6 shown and the focus in row 5, Tab
// goes through the other controls of row 5, skips row 6 and stops at the first usable widget after
// it.
bool LazyListView::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    const int row = focus ? indexOfWidget(focus) : -1;
    if (row < 0)
        return QAbstractScrollArea::focusNextPrevChild(next);
    // Tab on a row moves within the row, then leaves the list: the first stop outside the other
    // rows (the arrows move between them)
    QWidget *w = focus;
    // The walk ends when the chain comes round to where it began; the bound covers a chain that
    // never does.
    for (int guard = 0; guard < 100000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == focus)
            break;
        const int in = indexOfWidget(w);
        if (w == this || (in >= 0 && in != row) || w->window() != window())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window())
            && (!w->focusProxy() || w->focusProxy()->isEnabled())) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// Moves the focus to the row nearest to `to`: among 8 items in 3 columns, Down on index 6 asks for
// 9 and gets 7. False means the focus did not move, and keyPressEvent then leaves the key to the
// scroll area.
bool LazyListView::moveFocus(int from, int to)
{
    if (m_count == 0)
        return false;
    to = std::clamp(to, 0, m_count - 1);
    if (to == from)
        return false;
    // Has to come before the lookup: changing the scroll value runs relayout at once, which gives
    // the row its widget.
    scrollToIndex(to);
    QWidget *row = widgetForIndex(to);
    if (!row)
        return false;
    QWidget *target = row;
    // A row that takes no focus itself hands it to its first child that Tab can reach.
    if (row->focusPolicy() == Qt::NoFocus) {
        for (QWidget *child : row->findChildren<QWidget *>()) {
            if (child->focusPolicy() & Qt::TabFocus) {
                target = child;
                break;
            }
        }
    }
    target->setFocus(Qt::TabFocusReason);
    return true;
}

void LazyListView::keyPressEvent(QKeyEvent *event)
{
    const int current = indexOfWidget(QApplication::focusWidget());
    int firstShown = -1;
    if (current < 0) {
        const QList<QWidget *> shown = visibleRowWidgets();
        firstShown = shown.isEmpty() ? 0 : indexOfWidget(shown.front());
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Stands for a key that is not handled. -1 would not do, as it is a real result: Left on index
    // 0 gives it and moveFocus clamps it.
    int target = -2;
    switch (event->key()) {
    case Qt::Key_Down:
        target = current < 0 ? firstShown : current + m_columns;
        break;
    case Qt::Key_Up:
        target = current < 0 ? firstShown : current - m_columns;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (m_grid) {
            // Forward is Right when reading left to right (false == false) and Left when reading
            // right to left (true == true).
            const bool forward = (event->key() == Qt::Key_Left) == rtl;
            target = current < 0 ? firstShown : current + (forward ? 1 : -1);
        }
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = m_count - 1;
        break;
    default:
        break;
    }
    // With a modifier held, or when the focus is already at the edge, the key goes on to the
    // scroll area's own handling.
    if (target != -2 && event->modifiers() == Qt::NoModifier && moveFocus(current, target)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}
