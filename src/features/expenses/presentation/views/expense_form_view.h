#pragma once

#include "core/widgets/form_scaffold.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <nlohmann/json.hpp>

#include <optional>

class AppPrimaryButton;
class AppTextField;
class CurrencyToggle;
class ExpensesBloc;
class IconButton;
class PoundsEntryFields;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class SypInputRow;

// Records a new expense, or edits or deletes one (given as the map the expenses list holds). The
// amount is sent in dollars: typed as such, or computed from Syrian pounds and an exchange rate,
// exact to the cent, in which case the pounds line goes at the head of the note. The form has a
// state holder of its own and closes with true after a save or a deletion; the back arrow closes
// it without a result.
//
//     const bool saved = co_await ExpenseFormView::open(this, item);   // or std::nullopt
class ExpenseFormView : public FormScaffold
{
    Q_OBJECT
public:
    explicit ExpenseFormView(std::optional<nlohmann::json> expense = std::nullopt, QWidget *parent = nullptr);
    ~ExpenseFormView() override;

    // The form as a page of the navigator that shows `context`, or in a dialog (at most 70 % of
    // the window's width and 90 % of its height); true when it closed with true.
    static QCoro::Task<bool> pushPage(QWidget *context, std::optional<nlohmann::json> expense = std::nullopt);
    static QCoro::Task<bool> showDialog(QWidget *context, std::optional<nlohmann::json> expense = std::nullopt);

    bool isEditing() const { return m_expense.has_value(); }
    bool isUsd() const;
    QString date() const { return m_date; }
    QString category() const { return m_category; }
    // The dollar amount to send, in cents: the amount field's in dollars mode, pounds ÷ rate in
    // pounds mode; nullopt while the form cannot be saved for its amount.
    std::optional<qint64> amountCents() const;
    // The note as it would be sent now: in pounds mode the pounds line, then a line break and the
    // user's note when there is one (blanks count).
    QString noteToSend() const;

    CurrencyToggle *currencyToggle() const;
    SypInputRow *sypInputRow() const;
    QLineEdit *poundsField() const;
    QLineEdit *rateField() const;
    QLineEdit *amountField() const { return m_amount; }
    QLabel *amountCaption() const { return m_amountCaption; }
    QLabel *amountError() const { return m_amountError; }
    AppTextField *titleField() const { return m_title; }
    QLineEdit *dateField() const { return m_dateField; }
    QPlainTextEdit *noteField() const { return m_note; }
    AppPrimaryButton *saveButton() const { return m_save; }
    IconButton *deleteButton() const { return m_delete; }
    ExpensesBloc *bloc() const { return m_bloc; }

    // What the toggle does (the currency switch).
    void setUsd(bool isUsd);
    void setDate(QDate date);
    void _saveExpense();
    QCoro::Task<> _showDatePicker();
    QCoro::Task<> _confirmDelete();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool validate();
    void render();
    void applyScale();

    std::optional<nlohmann::json> m_expense;
    QString m_date;
    QString m_category;  // carried along unseen: the edited expense's, else empty
    bool m_picking = false;

    ExpensesBloc *m_bloc;
    PoundsEntryFields *m_currency;
    QWidget *m_amountCard;
    QLabel *m_amountCaption;
    QLineEdit *m_amount;
    QLabel *m_amountError;
    AppTextField *m_title;
    QLabel *m_dateLabel;
    QLineEdit *m_dateField;
    QLabel *m_noteLabel;
    QPlainTextEdit *m_note;
    AppPrimaryButton *m_save;
    IconButton *m_delete = nullptr;
};
