#pragma once

#include "core/widgets/form_scaffold.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>

class AppPrimaryButton;
class CurrencyToggle;
class PaymentsBloc;
class PoundsEntryFields;
class QLabel;
class QLineEdit;
class QPushButton;
class SypInputRow;

// Records one payment, in dollars or in Syrian pounds at a typed rate:
// - with an invoice id, against that invoice (the invoice details pay an invoice with it);
// - without one, against a whole account (the invoice list opens it so): money received from a
//   customer or paid to a supplier, the person picked from a searchable list.
// It has its own state holder and closes with true once the back end recorded the payment; the
// back arrow closes it without a result. In pounds mode the dollar amount is computed from the
// pounds and the rate, exact to the cent, and the pounds reach the back end only inside the note.
//
//     const bool paid = co_await PaymentFormView::open(this, invoice.id);   // or std::nullopt
//     if (paid) reload();
class PaymentFormView : public FormScaffold
{
    Q_OBJECT
public:
    explicit PaymentFormView(std::optional<qint64> invoiceId = std::nullopt, QWidget *parent = nullptr);

    // Opens the form over whatever shows `context`: in a dialog on desktop-wide windows, as a page
    // otherwise. True when a payment was recorded.
    static QCoro::Task<bool> open(QWidget *context, std::optional<qint64> invoiceId = std::nullopt);

    std::optional<qint64> invoiceId() const { return m_invoiceId; }
    bool isBulk() const { return !m_invoiceId; }
    bool isUsd() const;
    bool isCustomer() const { return m_customer; }
    std::optional<qint64> chosenPersonId() const { return m_personId; }
    std::optional<QString> chosenPersonName() const { return m_personName; }
    QString date() const { return m_date; }

    CurrencyToggle *currencyToggle() const;
    SypInputRow *sypInputRow() const;
    QLineEdit *poundsField() const;
    QLineEdit *rateField() const;
    QLineEdit *amountField() const { return m_amount; }
    QLabel *amountLabel() const { return m_amountLabel; }
    QPushButton *customerKindButton() const { return m_customerKind; }
    QPushButton *supplierKindButton() const { return m_supplierKind; }
    QLabel *personLabel() const { return m_personLabel; }
    QPushButton *personField() const { return m_personBox; }
    QLineEdit *dateField() const { return m_dateField; }
    QLineEdit *notesField() const { return m_notes; }
    AppPrimaryButton *submitButton() const { return m_submit; }
    PaymentsBloc *bloc() const { return m_bloc; }

    // What the toggle, the kind buttons and the person picker do.
    void setUsd(bool isUsd);
    void chooseKind(bool customer);
    void choosePerson(qint64 id, const QString &name);
    void setDate(QDate date);
    // The note sent with the payment as the form stands (the currency note in pounds mode).
    QString noteText() const;
    // The dollar amount to send, in cents: the amount field's in dollars mode, pounds ÷ rate in
    // pounds mode; nullopt while the form cannot be submitted.
    std::optional<qint64> amountCents() const;

    QSize sizeHint() const override;

    QCoro::Task<> openPersonPicker();
    QCoro::Task<> pickDate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void submit();
    QWidget *card(QWidget *parent);
    QWidget *labelled(QLabel *label, QWidget *field);
    void applyScale();

    std::optional<qint64> m_invoiceId;
    bool m_customer = true;
    std::optional<qint64> m_personId;
    std::optional<QString> m_personName;
    QString m_date;
    bool m_picking = false;

    PaymentsBloc *m_bloc;
    PoundsEntryFields *m_currency;
    QWidget *m_amountCard;
    QLabel *m_amountLabel;
    QLineEdit *m_amount;
    QWidget *m_bulkBox;
    QPushButton *m_customerKind;
    QPushButton *m_supplierKind;
    QLabel *m_personLabel;
    QPushButton *m_personBox;
    QLabel *m_dateLabel;
    QLineEdit *m_dateField;
    QLabel *m_notesLabel;
    QLineEdit *m_notes;
    AppPrimaryButton *m_submit;
    QList<QWidget *> m_cards;
    QList<QWidget *> m_fieldBoxes;
};
