// The details body's history, built in batches: a reload while cards are still to come shows
// exactly the new account's entries, in order and in the Tab order.
#include "core/widgets/account_details_body.h"
#include "core/widgets/account_invoice_card.h"
#include "core/widgets/app_theme.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

using nlohmann::json;

namespace {

AccountDetailsBody::Setup setup()
{
    AccountDetailsBody::Setup s;
    s.accent = Qt::darkBlue;
    s.toolbarIcon = AppIcon::print;
    s.historyEmptyText = QStringLiteral("لا توجد فواتير");
    s.cardKeyPrefix = QStringLiteral("customer_invoice_");
    s.returnType = QStringLiteral("sale_return");
    s.personKey = "customer";
    s.paymentText = QStringLiteral("تسجيل دفعة");
    s.withToolbar = true;
    return s;
}

AccountDetailsBody::Account account(const QString &name, int firstId, int count)
{
    AccountDetailsBody::Account a;
    a.name = name;
    for (int i = 0; i < count; ++i)
        a.invoices.push_back({{"id", firstId + i}, {"number", "S-" + std::to_string(firstId + i)}, {"type", "sale"},
                              {"total", 10.0}, {"paid", 0.0}, {"remaining", 10.0}, {"status", "unpaid"},
                              {"date", "2026-01-10"}});
    return a;
}

// The next widget after `from` that Tab stops at.
QWidget *nextTabStop(QWidget *from)
{
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(w->window()) && w->isEnabled())
            return w;
    }
    return nullptr;
}

} // namespace

class TestAccountDetailsBody : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
    }

    void aReloadDuringTheBatchesShowsExactlyTheNewEntries()
    {
        AccountDetailsBody body(setup());
        body.resize(600, 700);
        body.show();
        QSignalSpy built(&body, &AccountDetailsBody::historyBuilt);
        body.showAccount(account(QStringLiteral("الأول"), 1, 300));
        QVERIFY(body.isBuildingHistory());
        QVERIFY(body.invoiceCards().size() < 300);

        body.showAccount(account(QStringLiteral("الثاني"), 1000, 60));
        QTRY_VERIFY_WITH_TIMEOUT(!body.isBuildingHistory(), 30000);
        QCOMPARE(built.size(), 1);

        const QList<AccountInvoiceCard *> cards = body.invoiceCards();
        QCOMPARE(cards.size(), 60);
        QCOMPARE(body.findChildren<AccountInvoiceCard *>().size(), 60);
        for (int i = 0; i < cards.size(); ++i)
            QCOMPARE(cards[i]->objectName(), QStringLiteral("customer_invoice_%1").arg(1000 + i));

        // Tab: the toolbar, the payment button, then every card in the history's order
        QCOMPARE(nextTabStop(body.printButton()), body.paymentButton());
        QCOMPARE(nextTabStop(body.paymentButton()), cards.first());
        for (int i = 0; i + 1 < cards.size(); ++i)
            QCOMPARE(nextTabStop(cards[i]), cards[i + 1]);

        // pressing a late card still opens its invoice
        std::vector<qint64> opened;
        connect(&body, &AccountDetailsBody::invoiceActivated, &body,
                [&opened](const InvoiceModel &invoice) { opened.push_back(invoice.id); });
        QTest::keyClick(cards.last(), Qt::Key_Return);
        QCOMPARE(opened, std::vector<qint64>({1059}));
    }
};

QTEST_MAIN(TestAccountDetailsBody)
#include "tst_account_details_body.moc"
