#pragma once

#include "features/invoices/data/models/invoice_model.h"

#include <QWidget>

// One invoice as a card, painted in one go (rows of a long list stay cheap):
// - row (the list below the desktop width): "#" and the number over the person's name at the
//   start, the status badge at the end; a divider; the caption "الإجمالي" over the total at the
//   start, the date at the end;
// - grid (the desktop grid): the type label, " #" and the number on one line with the badge at
//   the end; the person's name; a divider; the total in bold at the start and the date at the end;
//   a selected card has a 2 px green border.
// A return is drawn rose (its number and total rose red on a rose card). A click, Enter or Space
// emits `clicked`; the card takes the keyboard focus and reads its texts as its accessible name.
class InvoiceListItem : public QWidget
{
    Q_OBJECT
public:
    enum class Style { row, grid };

    explicit InvoiceListItem(Style style, QWidget *parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);
    void setInvoice(const InvoiceModel &invoice, bool selected = false);
    const InvoiceModel &invoice() const { return m_invoice; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The texts as drawn.
    QString numberText() const;     // "#S-1001" in a row; "مبيعات #S-1001" in the grid
    QString personText() const { return m_invoice.customerName; }
    QString totalText() const;      // "$ 150.0", "- $ 35.0"
    QString dateText() const;
    QString badgeText() const;
    QColor badgeInk() const;
    QColor badgeFill() const;
    QColor cardFill() const;
    QColor cardBorder() const;
    QColor totalInk() const;
    QColor numberInk() const;

    // The row's height in logical pixels at the current scale.
    static int rowHeight();

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void paintRow(QPainter &p);
    void paintGrid(QPainter &p);
    QRectF visual(const QRectF &logical) const;
    Qt::Alignment start() const;
    Qt::Alignment end() const;
    void paintBadge(QPainter &p, const QRectF &logicalRightEdgeBox);

    Style m_style;
    InvoiceModel m_invoice;
    bool m_return = false;
    bool m_selected = false;
    bool m_pressed = false;
};
