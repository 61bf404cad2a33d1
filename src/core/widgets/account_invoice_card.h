#pragma once

#include "features/invoices/data/models/invoice_model.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class StatusBadge;

// One invoice or return in a customer's or supplier's history: "  number" over its date at the
// start, the net amount over its payment status chip at the end. A return is drawn in rose and its
// amount begins with "- ". Pressing the card (click, Enter or Space) emits `activated`: the
// details page opens the invoice. A card is a row of a list: `setInvoice` shows another entry in it.
class AccountInvoiceCard : public QWidget
{
    Q_OBJECT
public:
    explicit AccountInvoiceCard(QWidget *parent = nullptr);

    void setInvoice(InvoiceModel invoice, bool isReturn);
    // How tall every card is at the current scale (its texts are one line each).
    static int heightAtCurrentScale();

    const InvoiceModel &invoice() const { return m_invoice; }
    bool isReturn() const { return m_isReturn; }

    // "  S-1001" (the id when the invoice has no number).
    QString titleText() const;
    QString dateText() const;
    // "150.0 $", "- 40.0 $" for a return: the net total in its shortest decimal form.
    QString amountText() const;
    StatusBadge *statusChip() const { return m_chip; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The chip's text and colours for a payment status; anything unknown counts as unpaid.
    struct Chip
    {
        QString text;
        QColor ink;
        QColor fill;
    };
    static Chip chipFor(const QString &status);

Q_SIGNALS:
    // The card was pressed.
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyScale();
    void placeChip();
    QRect contentBox() const;
    int amountCellHeight() const;

    // design units: the padding at the sides and at the top and bottom, the gap under the title
    // and the gap under the amount
    static constexpr int kSidePadding = 14;
    static constexpr int kEndPadding = 10;
    static constexpr int kStartGap = 2;
    static constexpr int kEndGap = 4;

    InvoiceModel m_invoice;
    bool m_isReturn = false;
    QString m_title;
    QString m_date;
    QString m_amount;
    QFont m_titleFont;
    QFont m_dateFont;
    QFont m_amountFont;
    int m_titleHeight = 0;
    int m_dateHeight = 0;
    int m_amountHeight = 0;
    StatusBadge *m_chip;
};
