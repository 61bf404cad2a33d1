#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The discount box of a sale invoice: the subtotal before the discount, the kind ("%" a percent
// of the subtotal, "$" an amount in dollars) and the field the value is typed in. It only shows
// and reports: the field is the editor's, and the editor does every calculation.
class InvoiceDiscountSection : public QWidget
{
    Q_OBJECT
public:
    InvoiceDiscountSection(double subtotal, const QString &discountType, QLineEdit *controller, const QColor &color,
                           const QColor &lightColor, std::function<void(const QString &)> onTypeChanged,
                           QWidget *parent = nullptr);

    void setSubtotal(std::optional<double> subtotal);
    void setDiscountType(const QString &discountType);

    QLabel *subtotalLabel() const { return m_subtotal; }
    QPushButton *percentChip() const { return m_percent; }
    QPushButton *fixedChip() const { return m_fixed; }
    QLineEdit *field() const { return m_field; }

private:
    void applyScale();

    QString m_type;
    QColor m_color;
    QColor m_light;
    std::function<void(const QString &)> m_onTypeChanged;
    QLabel *m_subtotalCaption;
    QLabel *m_subtotal;
    QLabel *m_caption;
    QWidget *m_switch;
    QPushButton *m_percent;
    QPushButton *m_fixed;
    QLineEdit *m_field;
};
