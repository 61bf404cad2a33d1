#pragma once

#include "features/invoices/data/models/invoice_model.h"

#include <QStringList>
#include <QWidget>

#include <vector>

// The lines of an invoice, one row each, painted: the product's name (as wide as the two other
// columns together, cut with an ellipsis), the quantity and " وحدة", the unit price to two
// decimals and " $". Only the rows in view are drawn, so a thousand lines cost what a screenful
// costs. Each line is an accessible item of its own, read with its name, quantity, unit price and
// amount.
class InvoiceLinesView : public QWidget
{
    Q_OBJECT
public:
    explicit InvoiceLinesView(QWidget *parent = nullptr);

    void setItems(std::vector<InvoiceItem> items);
    int count() const { return int(m_items.size()); }

    // Row i's texts as drawn: name, quantity, price.
    QStringList rowTexts(int row) const;
    // "invoice_item_" and the line's product id, row by row.
    QStringList rowKeys() const;
    int rowHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<InvoiceItem> m_items;
};
