#pragma once

#include "features/invoices/presentation/bloc/invoice_draft.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// One line of the invoice editor's cart: the name and the unit price (a press on the price
// opens the price dialog), the quantity between minus and plus (a press on it opens the quantity
// dialog), the line total and the bin. It holds no state: it shows the entry it was last given
// and reports every change; the quantity is held to the entry's stock here unless over-stock is
// allowed. Every control is a button, so Tab reaches them in reading order.
class InvoiceCartItemWidget : public QWidget
{
    Q_OBJECT
public:
    InvoiceCartItemWidget(const CartEntry &item, const QColor &color, bool allowOverStock,
                          std::function<void(qint64)> onQuantityChanged, std::function<void(double)> onPriceChanged,
                          std::function<void()> onRemove, QWidget *parent = nullptr);

    // Shows the entry as it is now (the editor calls it after each change of this line).
    void setItem(const CartEntry &item);
    const CartEntry &item() const { return m_item; }

    QLabel *nameLabel() const { return m_name; }
    QPushButton *priceButton() const { return m_price; }
    QToolButton *minusButton() const { return m_minus; }
    QPushButton *quantityButton() const { return m_quantity; }
    QToolButton *plusButton() const { return m_plus; }
    QLabel *totalLabel() const { return m_total; }
    QToolButton *removeButton() const { return m_remove; }

    void increment();
    void decrement();
    QCoro::Task<> showQuantityDialog();
    QCoro::Task<> showPriceDialog();

    static QString stockMessage(qint64 stock);
    static QString priceMessage() { return QStringLiteral("يرجى إدخال سعر أكبر من صفر"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyScale();
    // Whether the line at this quantity and price can be counted.
    bool countsWith(qint64 quantity, double price) const;

    CartEntry m_item;
    QColor m_color;
    bool m_allowOverStock;
    std::function<void(qint64)> m_onQuantityChanged;
    std::function<void(double)> m_onPriceChanged;
    std::function<void()> m_onRemove;

    QLabel *m_name;
    QPushButton *m_price;
    QToolButton *m_minus;
    QPushButton *m_quantity;
    QToolButton *m_plus;
    QLabel *m_total;
    QToolButton *m_remove;
    QWidget *m_quantityBox;
};
