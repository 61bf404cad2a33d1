#pragma once

#include <QAbstractButton>
#include <nlohmann/json.hpp>

// One expense painted on a white card (rows of a long list stay cheap):
// - row: the category icon in a small tinted box at the start, the title over the category (when
//   there is one), and at the end "$ " with the amount as read over the date;
// - grid: the icon box and the title on one line (cut with an ellipsis), the category under them,
//   and at the bottom the amount at the start and the date at the end. A selected card has a red
//   border 2 px wide, the others a hairline.
// A click, Enter or Space presses it; it takes the keyboard focus and reads its texts out as its
// accessible name.
class ExpenseCard : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Shape { row, grid };

    explicit ExpenseCard(Shape shape, QWidget *parent = nullptr);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);
    void setExpense(const nlohmann::json &item, bool selected);
    const nlohmann::json &expense() const { return m_item; }
    bool isSelected() const { return m_selected; }

    // What is painted, for tests.
    QString titleText() const { return m_title; }
    QString categoryText() const { return m_category; }
    QString amountText() const { return m_amount; }
    QString dateText() const { return m_date; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintRow(QPainter &p);
    void paintGrid(QPainter &p);
    void paintIconBox(QPainter &p, const QRectF &box);
    // `logical` measured from the start side; the rectangle on screen.
    QRectF visual(const QRectF &logical) const;

    Shape m_shape;
    nlohmann::json m_item;
    bool m_selected = false;
    QString m_title;
    QString m_category;
    QString m_amount;
    QString m_date;
};
