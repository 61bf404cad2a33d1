#pragma once

#include "features/invoices/data/models/invoice_model.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppGradientBar;
class ConfirmDialog;
class IconButton;
class InvoiceLinesView;
class InvoicesRepository;
class PullToRefresh;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// One invoice: the person it is made out to with its payment status, its lines, its discount,
// its totals and the payments made against it; a payment recorded for it, its PDF previewed or
// saved to the desktop. It reads the invoice anew once after it is first shown (and after every
// pull, edit and payment) straight from the repository; a refresh that fails keeps what is shown.
// - `embedded` false: a page with a title bar (number over date) whose menu also edits and
//   deletes the invoice; after a delete it calls `onDeleted` when given and closes with true.
// - `embedded` true: inside the invoice list's side panel, whose own buttons edit and delete; a
//   toolbar over the details offers the PDF.
class InvoiceDetailsView : public QWidget
{
    Q_OBJECT
public:
    InvoiceDetailsView(InvoiceModel invoice, bool embedded, std::function<void()> onDeleted = {},
                       QWidget *parent = nullptr);
    ~InvoiceDetailsView() override;

    const InvoiceModel &currentInvoice() const { return m_currentInvoice; }
    bool isEmbedded() const { return m_embedded; }
    bool isRefreshing() const { return _isRefreshing; }
    // The last read did not bring the back end's copy (the cache answered, or nothing did): the
    // page says so and offers no edit and no payment until a fresh read lands.
    bool isStale() const { return m_stale; }
    static QString staleNotice();
    // How many refreshes have completed (well or not).
    int refreshesDone() const { return m_refreshesDone; }

    AppGradientBar *appBar() const { return m_appBar; }
    IconButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    PullToRefresh *pullToRefresh() const { return m_pull; }
    QPushButton *shareButton() const { return m_share; }
    QPushButton *printButton() const { return m_print; }
    // The pay button, or nullptr when nothing remains to pay (or the copy shown is stale).
    QPushButton *payButton() const { return m_pay; }
    // The line that says the copy shown is stale, or nullptr.
    QLabel *staleLabel() const { return m_staleLabel; }
    // The texts on show, for tests and the accessibility tree alike.
    QString numberText() const;
    QString dateText() const;
    QString toolbarTitle() const;
    QStringList lineTexts() const;      // "name | quantity | price" per line, or the empty text
    QStringList paymentTexts() const;   // "date | amount" per payment, or the empty text
    QStringList discountTexts() const;  // the discount card's rows; empty when there is none
    QStringList totalTexts() const;     // net, paid, remaining
    QString statusText() const;
    QColor statusInk() const;
    QColor statusFill() const;
    // The lines' painted rows (nullptr without lines).
    InvoiceLinesView *linesView() const { return m_lines; }

    // The status badge's text and colours: the status compared in lower case, "partial" and
    // "unpaid" by name, anything else paid.
    struct Badge
    {
        QString text;
        QColor ink;
        QColor fill;
    };
    static Badge badgeFor(const QString &status);

    QCoro::Task<> _handleRefresh();
    QCoro::Task<> editInvoice();
    QCoro::Task<> shareInvoice(bool fromMenu);
    QCoro::Task<> printInvoice(bool fromMenu);
    QCoro::Task<> recordPayment();
    QCoro::Task<> _confirmDelete();

Q_SIGNALS:
    // A refresh ended (well or not).
    void refreshed();
    // The payment form recorded a payment against the invoice (its list shows it stale now).
    void paymentRecorded();
    // The editor opened from this page saved the invoice.
    void invoiceEdited();

private:
    QCoro::Task<> deleteConfirmed(QPointer<ConfirmDialog> dialog);
    // A refresh after a change made here: one asked while a read runs reads again after it.
    QCoro::Task<> refreshAfterChange();
    void applyStale();
    void _buildAppBar();
    QWidget *_buildDesktopToolbar(QWidget *parent);
    QWidget *_buildCustomerCard(QWidget *parent);
    QWidget *_buildItemsCard(QWidget *parent);
    QWidget *_buildDiscountCard(QWidget *parent);
    QWidget *_buildSummaryCard(QWidget *parent);
    QWidget *_buildSummaryRow(QWidget *parent, const QString &label, const QString &value, const QColor &ink);
    QWidget *_buildPaymentHistoryCard(QWidget *parent);
    QPushButton *_buildActionButton(QWidget *parent);
    void _buildContent();
    void _showSnackBar(const QString &message, bool isError);
    QColor accent() const;

    InvoiceModel m_currentInvoice;
    bool m_embedded;
    std::function<void()> m_onDeleted;
    bool _isRefreshing = false;
    bool m_readAgain = false;  // a change was made while a read ran: its answer is older
    bool m_stale = false;
    bool m_editing = false;   // the editor is being opened or shown
    bool m_printPreparing = false;
    int m_refreshesDone = 0;
    InvoicesRepository &_invoicesRepository;

    AppGradientBar *m_appBar = nullptr;
    IconButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    PullToRefresh *m_pull;
    QScrollArea *m_scroll;
    QWidget *m_page = nullptr;
    QPushButton *m_share = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pay = nullptr;
    QLabel *m_staleLabel = nullptr;
    QLabel *m_toolbarTitle = nullptr;
    QLabel *m_status = nullptr;
    InvoiceLinesView *m_lines = nullptr;
    QStringList m_lineTexts;  // the empty text when there are no lines; else read from m_lines
    QStringList m_paymentTexts;
    QStringList m_discountTexts;
    QStringList m_totalTexts;
};
