#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QLineEdit;

// The pounds amount and the exchange rate side by side, both grouping thousands as the user
// types. The two fields are the caller's (reparented here); the caller reads their texts and
// removes the commas before parsing.
class SypInputRow : public QWidget
{
    Q_OBJECT
public:
    SypInputRow(QLineEdit *sypController, QLineEdit *rateController, const QColor &color, QWidget *parent = nullptr);

    QLineEdit *sypField() const { return m_syp; }
    QLineEdit *rateField() const { return m_rate; }

private:
    QWidget *field(const QString &label, QLineEdit *edit, const QString &name);
    void applyScale();

    QColor m_color;
    QLineEdit *m_syp;
    QLineEdit *m_rate;
    QList<QLabel *> m_labels;
};
