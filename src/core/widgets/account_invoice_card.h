#pragma once

#include "features/invoices/data/models/invoice_model.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QVBoxLayout;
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

private:
    void applyScale();
    void applyInk();

    InvoiceModel m_invoice;
    bool m_isReturn = false;
    bool m_inkIsReturn = false;
    QLabel *m_title;
    QLabel *m_date;
    QLabel *m_amount;
    StatusBadge *m_chip;
    QVBoxLayout *m_column;
};
