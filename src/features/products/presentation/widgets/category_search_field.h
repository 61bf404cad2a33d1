#pragma once

#include "features/categories/data/models/category_model.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

// The product form's category box: the chosen category's name (or "اختر التصنيف") with a
// drop-down mark. Pressing it opens CategorySearchScreen over the form, which calls back with the
// category picked there.
class CategorySearchField : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CategorySearchField(std::function<void(qint64)> onChanged, QWidget *parent = nullptr);

    void setCategories(std::vector<CategoryModel> categories, std::optional<qint64> chosenId);
    const std::vector<CategoryModel> &categories() const { return m_categories; }
    // What the box shows: the first category of the list with the chosen id, else the placeholder.
    QString shownText() const;
    bool showsPlaceholder() const;

    QCoro::Task<> _openSearch();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(qint64)> m_onChanged;
    std::vector<CategoryModel> m_categories;
    std::optional<qint64> m_chosen;
};

// Picks a category from a list, narrowed as one types (the name, case aside, contains the text).
// Closes with the picked id, or with nothing by its back arrow.
class CategorySearchScreen : public QWidget
{
    Q_OBJECT
public:
    CategorySearchScreen(std::vector<CategoryModel> categories, std::optional<qint64> chosenId,
                         QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QAbstractButton *clearButton() const;
    QListWidget *list() const { return m_list; }
    QLabel *noResults() const { return m_empty; }
    // The categories shown for the query now, in the list's order.
    std::vector<CategoryModel> filtered() const;

    // Picks the category and closes with its id.
    void select(const CategoryModel &category);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refilter();

    std::vector<CategoryModel> m_categories;
    std::optional<qint64> m_chosen;
    QString m_query;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QListWidget *m_list;
    QLabel *m_empty;
};
