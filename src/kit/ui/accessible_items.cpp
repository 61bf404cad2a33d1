/*
 * Presents the painted items of a widget as accessible children, backed by one process-wide table
 * from widget to texts, boxes and interface ids. setAccessibleItems() fills the table and installs
 * a factory, which gives listed widgets an ItemsAccessible; that one makes an ItemAccessible for
 * an index when asked. Both look the entry up again for their answers instead of keeping a copy.
 * Ids match items by position, so replacing the items or destroying the widget deletes the child
 * interfaces first.
 */
#include "kit/ui/accessible_items.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

struct Entry
{
    AccessibleItems items;
    // Mutable because child() fills it and dropInterfaces() empties it through the const entry
    // they are given.
    mutable QList<QAccessible::Id> ids;  // the items' interfaces, made when first asked for (0: not yet)
};

QHash<const QObject *, Entry> &entries()
{
    static QHash<const QObject *, Entry> all;
    return all;
}

// Deletes the interfaces made so far and forgets their ids, so that child() registers new ones for
// whatever items come next.
void dropInterfaces(const Entry &entry)
{
    for (QAccessible::Id id : std::as_const(entry.ids)) {
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
    }
    entry.ids.clear();
}

// The result points into the table, or is null for an unlisted widget. Look it up again rather
// than storing it, since adding or removing entries can invalidate it.
const Entry *entryOf(const QObject *widget)
{
    const auto it = entries().constFind(widget);
    return it == entries().constEnd() ? nullptr : &*it;
}

// One painted item: no object of its own, its texts and box read from its widget's entry.
class ItemAccessible : public QAccessibleInterface
{
public:
    ItemAccessible(QWidget *owner, int index) : m_owner(owner), m_index(index) {}

    // Valid while the widget lives, is listed and has a name at this index: with three names,
    // index 2 is valid and 3 is not. The other methods rely on this before they use the owner or
    // the entry.
    bool isValid() const override
    {
        const Entry *entry = m_owner ? entryOf(m_owner) : nullptr;
        return entry && m_index < entry->items.names.size();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return entryOf(m_owner)->items.names.at(m_index);
    }
    void setText(QAccessible::Text, const QString &) override {}

    // Only the corner needs mapping to the screen, as the size stays the same: a box at (5, 10) in
    // a widget at (100, 200) lands at (105, 210). A missing or empty box gives an invalid
    // rectangle, which contains no point, so childAt() passes that item over.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const Entry *entry = entryOf(m_owner);
        const QRect box = entry->items.where ? entry->items.where(m_index) : QRect();
        return box.isValid() ? QRect(m_owner->mapToGlobal(box.topLeft()), box.size()) : QRect();
    }

    QAccessible::Role role() const override
    {
        return isValid() ? entryOf(m_owner)->items.itemRole : QAccessible::NoRole;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        // isValid() comes first because it also establishes that m_owner is not null.
        if (!isValid() || !m_owner->isVisible()) {
            s.invisible = true;
            return s;
        }
        const Entry *entry = entryOf(m_owner);
        const QRect box = entry->items.where ? entry->items.where(m_index) : QRect();
        // The visible region is already clipped by the parents, so an item scrolled out of view
        // counts as offscreen, and so does one without a box.
        if (!m_owner->visibleRegion().intersects(box))
            s.offscreen = true;
        return s;
    }

private:
    QPointer<QWidget> m_owner;
    int m_index;
};

// The interface of the widget itself. Its child count and lookups cover the painted items only;
// real child widgets are not reported through it.
class ItemsAccessible : public QAccessibleWidget
{
public:
    explicit ItemsAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::List) {}

    QAccessible::Role role() const override
    {
        const Entry *entry = entryOf(object());
        return entry ? entry->items.role : QAccessibleWidget::role();
    }

    int childCount() const override
    {
        const Entry *entry = entryOf(object());
        return entry ? int(entry->items.names.size()) : 0;
    }

    // Makes the interface on the first request and returns the same one afterwards. With three
    // names and no ids yet, child(1) grows the ids to 0, 0, 0 and then fills the middle one.
    QAccessibleInterface *child(int index) const override
    {
        const Entry *entry = entryOf(object());
        if (!entry || index < 0 || index >= entry->items.names.size())
            return nullptr;
        if (entry->ids.size() < entry->items.names.size())
            entry->ids.resize(entry->items.names.size(), 0);
        QAccessible::Id &id = entry->ids[index];
        // An item has no QObject through which QAccessible could find it, so it is registered by
        // hand; the registry then owns it until dropInterfaces() deletes it by id.
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new ItemAccessible(widget(), index));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const Entry *entry = entryOf(object());
        if (!entry || !child)
            return -1;
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
        // An id of 0 must not be searched for: it would match the place of an item whose interface
        // has not been made.
        return id == 0 ? -1 : int(entry->ids.indexOf(id));
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Where boxes overlap, the lowest index wins.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *item = child(i);
            if (item && item->rect().contains(x, y))
                return item;
        }
        return nullptr;
    }
};

// Returning null for a widget outside the table leaves it to the other factories.
QAccessibleInterface *itemsFactory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && entries().contains(object))
        return new ItemsAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

void setAccessibleItems(QWidget *widget, AccessibleItems items)
{
    static const bool installed = [] {
        QAccessible::installFactory(itemsFactory);
        return true;
    }();
    Q_UNUSED(installed);
    const QObject *key = widget;
    const auto it = entries().find(key);
    if (it == entries().end()) {
        entries().insert(key, Entry{std::move(items), {}});
        // an interface made before this (a name set while assistive technology listens) is not
        // ours: it goes, and the next question makes ours
        if (QAccessible::isActive()) {
            // The entry is already in the table, so if no interface existed, this query makes an
            // ItemsAccessible, which the cast then spares.
            QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
            if (made && !dynamic_cast<ItemsAccessible *>(made))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
        // Connected once, when the entry is first made. The lambda uses the address only as a key,
        // since the widget is being destroyed; removing the entry keeps a later object at the same
        // address from inheriting these items.
        QObject::connect(widget, &QObject::destroyed, [key] {
            if (const Entry *entry = entryOf(key))
                dropInterfaces(*entry);
            entries().remove(key);
        });
        return;
    }
    // the items of before are gone: their interfaces go with them
    dropInterfaces(*it);
    it->items = std::move(items);
    // Announced only after the new items are in place, because a client may ask for the children
    // in response.
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(widget, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}
