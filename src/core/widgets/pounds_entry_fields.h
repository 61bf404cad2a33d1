#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

class CurrencyToggle;
class QLineEdit;
class SypInputRow;

// The currency wiring of a form that takes money in dollars or in Syrian pounds at an exchange
// rate (the payment and the expense forms): the toggle, the pounds and rate fields in their
// SypInputRow, and the form's own dollar field. In pounds mode the dollar field is read-only and
// shows pounds ÷ rate, exact to the cent; switching to pounds with an amount and a rate already
// typed writes the amount's pounds. The form places toggle() and row() in its layout itself.
//
//     m_amount = new QLineEdit;                                  // placed in the form's amount card
//     m_currency = new PoundsEntryFields(m_amount, u"expense"_s, accent, this);
//     body()->addWidget(m_currency->toggle());
//     body()->addWidget(m_currency->row());
//     connect(m_currency, &PoundsEntryFields::changed, this, [this] { render(); });
class PoundsEntryFields : public QObject
{
    Q_OBJECT
public:
    // The widgets are named after `prefix`: "<prefix>_currency", "<prefix>_pounds", "<prefix>_rate".
    PoundsEntryFields(QLineEdit *amount, const QString &prefix, const QColor &accent, QObject *parent);

    CurrencyToggle *toggle() const { return m_toggle; }
    SypInputRow *row() const { return m_row; }
    QLineEdit *poundsField() const { return m_pounds; }
    QLineEdit *rateField() const { return m_rate; }
    bool isUsd() const { return m_isUsd; }

    // What the toggle does, also for the side already chosen.
    void setUsd(bool isUsd);
    // The dollar amount a form may send, in cents (see PoundsEntry::amountToSend).
    std::optional<qint64> amountCents() const;
    // The pounds entry for the note, as the fields stand (PoundsEntry::noteLine).
    QString poundsLine() const;

Q_SIGNALS:
    // The side was chosen, or the pounds or the rate changed (the dollar field already follows).
    void changed();

private:
    void calculateUsd();

    QLineEdit *m_amount;
    bool m_isUsd = true;
    CurrencyToggle *m_toggle;
    QLineEdit *m_pounds;
    QLineEdit *m_rate;
    SypInputRow *m_row;
};
