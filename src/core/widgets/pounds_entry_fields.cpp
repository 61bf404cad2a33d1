#include "core/widgets/pounds_entry_fields.h"

#include "core/utils/money.h"
#include "core/utils/pounds_entry.h"
#include "core/widgets/currency_toggle.h"
#include "core/widgets/syp_input_row.h"

#include <QLineEdit>

PoundsEntryFields::PoundsEntryFields(QLineEdit *amount, const QString &prefix, const QColor &accent, QObject *parent)
    : QObject(parent), m_amount(amount)
{
    m_toggle = new CurrencyToggle(true, [this](bool isUsd) { setUsd(isUsd); }, accent);
    m_toggle->setObjectName(prefix + QStringLiteral("_currency"));
    m_pounds = new QLineEdit;
    m_pounds->setObjectName(prefix + QStringLiteral("_pounds"));
    m_pounds->setAccessibleName(QStringLiteral("المدفوع سوري"));
    m_rate = new QLineEdit;
    m_rate->setObjectName(prefix + QStringLiteral("_rate"));
    m_rate->setAccessibleName(QStringLiteral("سعر الصرف"));
    m_row = new SypInputRow(m_pounds, m_rate, accent);
    m_row->hide();
    for (QLineEdit *field : {m_pounds, m_rate}) {
        connect(field, &QLineEdit::textChanged, this, [this] {
            calculateUsd();
            Q_EMIT changed();
        });
    }
}

void PoundsEntryFields::setUsd(bool isUsd)
{
    m_isUsd = isUsd;
    m_toggle->setIsUsd(isUsd);
    m_row->setVisible(!isUsd);
    m_amount->setReadOnly(!isUsd);
    // a dollar amount already typed becomes its pounds at the rate, when there is a rate
    if (!isUsd) {
        if (const auto pounds = PoundsEntry::poundsFor(m_amount->text(), m_rate->text()))
            m_pounds->setText(QString::number(*pounds));  // recomputes the amount from it
    }
    Q_EMIT changed();
}

void PoundsEntryFields::calculateUsd()
{
    if (m_isUsd)
        return;
    // with a rate of 1 or less the amount is left as it was (and the save is refused)
    if (const auto cents = PoundsEntry::dollarCents(m_pounds->text(), m_rate->text()))
        m_amount->setText(centsText(*cents));
}

std::optional<qint64> PoundsEntryFields::amountCents() const
{
    return PoundsEntry::amountToSend(m_isUsd, m_amount->text(), m_pounds->text(), m_rate->text());
}

QString PoundsEntryFields::poundsLine() const
{
    return PoundsEntry::noteLine(m_pounds->text(), m_rate->text());
}
