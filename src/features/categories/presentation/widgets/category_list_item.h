#pragma once

#include "features/categories/data/models/category_model.h"
#include "kit/ui/swipe_to_delete_row.h"

#include <functional>

class CategoryRowContent;

// One row of the categories list: a coloured dot (by position), the name, the product count and
// an edit mark, with a divider under every row but the last. Swiped from the end towards the
// start it asks the list's confirmation and, when that says yes, runs the deleted action. A tap
// (or Enter) runs the tap action. Made once and shown again for other categories as the list
// scrolls (setCategory).
class CategoryListItem : public SwipeToDeleteRow
{
    Q_OBJECT
public:
    CategoryListItem(std::function<void(const CategoryModel &)> onTap,
                     std::function<QCoro::Task<bool>()> confirmDelete,
                     std::function<void(const CategoryModel &)> onDeleted, QWidget *parent = nullptr);

    // `position` from 0 picks the dot's colour; `isLast` drops the divider.
    void setCategory(const CategoryModel &category, bool isLast, int position);
    const CategoryModel &category() const { return m_category; }
    bool isLast() const { return m_isLast; }
    QColor dotColor() const;
    QString countText() const;

    // The dot colours, in the order the positions take them.
    static QColor dotColorFor(int position);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    CategoryRowContent *m_content;
    CategoryModel m_category;
    bool m_isLast = false;
    int m_position = 0;
};
