#pragma once

#include "core/widgets/app_icons.h"
#include "features/invoices/data/models/invoice_model.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <vector>

class AccountInvoiceCard;
class IconView;
class LazyListView;
class ProgressSpinner;
class PullToRefresh;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The body of a customer's or a supplier's details, on the page background: a spinner while the
// account loads, the failure in red, or the account in one column that scrolls and can be pulled
// to refresh: the statement toolbar (share and print, inside the side panel), the person's card,
// the figure card (debt or balance) with the payment button, and the history of invoices and
// returns, one card each. An entry of the history that cannot be read as an invoice gets no card.
// The history is a list whose cards are made only for the rows in view (a thousand invoices
// cost what a screenful costs); everything above it scrolls with it as the list's header.
// The two details views set it up with their own texts and colours and react to its signals.
class AccountDetailsBody : public QWidget
{
    Q_OBJECT
public:
    struct Setup
    {
        QColor accent;          // spinner, pull indicator, icons
        AppIcon toolbarIcon;    // before the name in the toolbar
        QColor avatarFill;
        QColor avatarInk;
        QString historyEmptyText;
        QString cardKeyPrefix;  // "customer_invoice_"
        QString returnType;     // the invoice type drawn as a return here
        std::string personKey;  // "customer": filled in from the person when an entry names none
        QString paymentText;    // the payment button
        bool withToolbar = false;
    };

    struct Figure
    {
        QString label;
        QString amount;  // shown left to right
        QColor card;
        QColor labelInk;
        QColor amountInk;
    };

    struct Account
    {
        QString name;
        std::optional<QString> phone;
        std::optional<QString> address;
        Figure figure;
        std::span<const nlohmann::json> invoices;  // as received; read by showAccount, not kept
    };

    enum class Shown { nothing, loading, error, account };

    explicit AccountDetailsBody(Setup setup, QWidget *parent = nullptr);

    void showNothing();
    void showLoading();
    void showError(const QString &message);
    // Shows the account anew, keeping the scroll position (a reload leaves the reader where they
    // were). The history's entries are read once here.
    void showAccount(Account account);
    // A new figure for the account shown (the debt once it is recomputed).
    void setFigure(const Figure &figure);
    // While the statement's preview is prepared the print button says so and takes no press.
    void setPrintPreparing(bool preparing);
    bool isPrintPreparing() const { return m_printPreparing; }

    Shown shown() const { return m_shown; }
    QString errorText() const;
    QString figureLabel() const;
    QString figureAmount() const;
    QString nameText() const;
    QString phoneText() const;
    QString addressText() const;
    QString avatarText() const;
    QString historyEmptyText() const;
    // The history's rows (the entries that could be read), in the history's order.
    int historyCount() const { return int(m_invoices.size()); }
    const InvoiceModel &historyInvoice(int row) const { return m_invoices.at(std::size_t(row)); }
    // The object name of row `row`'s card: "customer_invoice_12", "customer_invoice_entry3" for
    // the fourth entry when it has no id.
    QString historyKey(int row) const { return m_keys.at(row); }
    LazyListView *historyList() const { return m_list; }
    // The cards of the rows in view, first to last.
    QList<AccountInvoiceCard *> shownInvoiceCards() const;
    QPushButton *shareButton() const { return m_share; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *paymentButton() const { return m_payment; }
    PullToRefresh *pullToRefresh() const { return m_pull; }
    QWidget *figureCard() const { return m_figureCard; }

    // The invoice an entry of the account's history is; an entry that names no person gets the
    // account's person. nullopt for an entry that is not an object or cannot be read.
    static std::optional<InvoiceModel> readInvoiceEntry(const nlohmann::json &entry, const std::string &personKey,
                                                        const QString &personName);

Q_SIGNALS:
    void shareRequested();
    void printRequested();
    void paymentRequested();
    void refreshRequested();
    void invoiceActivated(const InvoiceModel &invoice);

private:
    QWidget *buildToolbar(QWidget *parent, const QString &name);
    QWidget *buildInfoCard(QWidget *parent, const Account &account);
    QWidget *buildFigureCard(QWidget *parent);
    void styleFigureCard();
    void stylePrintButton();
    void applyScale();
    void applyHeaderScale();
    struct History
    {
        std::vector<InvoiceModel> invoices;
        QStringList keys;
    };
    // The entries that can be read, with their cards' names.
    History readHistory(std::span<const nlohmann::json> entries, const QString &personName) const;

    Setup m_setup;
    Shown m_shown = Shown::nothing;
    QStackedWidget *m_stack;
    QWidget *m_blank;
    QWidget *m_loading;
    ProgressSpinner *m_spinner;
    QWidget *m_error;
    IconView *m_errorIcon;
    QLabel *m_errorText;
    PullToRefresh *m_pull;
    LazyListView *m_list;
    QWidget *m_header = nullptr;  // what stands above the history, built for each account shown
    QVBoxLayout *m_headerColumn = nullptr;
    Figure m_figure;
    QWidget *m_figureCard = nullptr;
    QLabel *m_figureLabel = nullptr;
    QLabel *m_figureAmount = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_phone = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_emptyHistory = nullptr;
    QPushButton *m_share = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_payment = nullptr;
    // the history's entries that could be read, and their cards' names
    std::vector<InvoiceModel> m_invoices;
    QStringList m_keys;
    bool m_printPreparing = false;
};
