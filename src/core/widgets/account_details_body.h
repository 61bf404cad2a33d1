#pragma once

#include "core/widgets/app_icons.h"
#include "features/invoices/data/models/invoice_model.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class AccountInvoiceCard;
class IconView;
class ProgressSpinner;
class PullToRefresh;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

// The body of a customer's or a supplier's details, on the page background: a spinner while the
// account loads, the failure in red, or the account in one column that scrolls and can be pulled
// to refresh: the statement toolbar (share and print, inside the side panel), the person's card,
// the figure card (debt or balance) with the payment button, and the history of invoices and
// returns, one card each. An entry of the history that cannot be read as an invoice gets no card.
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
        std::vector<nlohmann::json> invoices;  // as received
    };

    enum class Shown { nothing, loading, error, account };

    explicit AccountDetailsBody(Setup setup, QWidget *parent = nullptr);

    void showNothing();
    void showLoading();
    void showError(const QString &message);
    // Builds the account's column anew, keeping the scroll position. The history's cards come
    // a screenful at once and the rest in short batches on the following turns of the event loop
    // (a history of a thousand invoices would hold the window for seconds); showing another
    // account, or the same one again, drops the batches still to come.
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
    // The cards built so far, in the history's order.
    QList<AccountInvoiceCard *> invoiceCards() const;
    // True while cards of the account shown are still to be built.
    bool isBuildingHistory() const;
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
    // Every card of the account shown is built.
    void historyBuilt();

private:
    QWidget *buildToolbar(QWidget *parent, const QString &name);
    QWidget *buildInfoCard(QWidget *parent, const Account &account);
    QWidget *buildFigureCard(QWidget *parent);
    void styleFigureCard();
    void stylePrintButton();
    void applyScale();
    // Builds the next cards of the history: at least `atLeast` entries, then more while the batch
    // has taken less than `budgetMs`.
    // Builds the next cards: at least `atLeast`, as many as fill `fillHeight` pixels, and more
    // while `budgetMs` lasts.
    void buildHistory(int atLeast, int budgetMs, int fillHeight = 0);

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
    QScrollArea *m_scroll;
    QWidget *m_page = nullptr;  // the account's column, built for each account shown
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
    QList<AccountInvoiceCard *> m_cards;
    // The history still to be built into m_page's column, before its closing stretch.
    std::vector<nlohmann::json> m_entries;
    std::size_t m_nextEntry = 0;
    QString m_personName;
    QTimer *m_historyTimer;
    bool m_printPreparing = false;
};
