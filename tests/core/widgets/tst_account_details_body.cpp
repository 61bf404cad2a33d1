// The details body's history: a list that makes cards only for the rows in view, in the history's
// order and under the names tests and the keyboard rely on, across reloads.
#include "core/widgets/account_details_body.h"
#include "core/widgets/account_invoice_card.h"
#include "core/widgets/app_theme.h"
#include "kit/ui/lazy_list_view.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using nlohmann::json;

namespace {

// The prefix is joined with an entry's id to name its card, so id 1000 becomes
// "customer_invoice_1000". The expected names in these tests are written out from that rule and
// must change with it.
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

// The number is derived from the id, so a check that knows only the id can work out the card's
// title: id 1003 carries "S-1003".
json invoice(int id)
{
    return {{"id", id}, {"number", "S-" + std::to_string(id)}, {"type", "sale"}, {"total", 10.0}, {"paid", 0.0},
            {"remaining", 10.0}, {"status", "unpaid"}, {"date", "2026-01-10"}};
}

// Shows an account whose history is `count` invoices numbered from `firstId`.
void showAccount(AccountDetailsBody &body, const QString &name, int firstId, int count)
{
    std::vector<json> invoices;
    for (int i = 0; i < count; ++i)
        invoices.push_back(invoice(firstId + i));
    AccountDetailsBody::Account a;
    a.name = name;
    a.invoices = invoices;
    body.showAccount(a);
}

// Asks the body for each row's key rather than reading it off a card, so rows without a card are
// covered too.
QStringList keysOf(const AccountDetailsBody &body)
{
    QStringList keys;
    for (int row = 0; row < body.historyCount(); ++row)
        keys << body.historyKey(row);
    return keys;
}

QStringList namesOf(const QList<AccountInvoiceCard *> &cards)
{
    QStringList names;
    for (const AccountInvoiceCard *card : cards)
        names << card->objectName();
    return names;
}

// The next widget after `from` that Tab stops at.
QWidget *nextTabStop(QWidget *from)
{
    // The focus chain is a ring, so the walk ends when it comes back to where it started; the
    // result is null when nothing else takes Tab.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        // isVisibleTo asks whether the widget would show along with its window, so a hidden one is
        // passed over.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(w->window()) && w->isEnabled())
            return w;
    }
    return nullptr;
}

// Every card in view shows the entry of its row, under that row's name, and whole.
void verifyCardsShowTheirRows(const AccountDetailsBody &body)
{
    const QList<AccountInvoiceCard *> cards = body.shownInvoiceCards();
    // With no cards the loop below would check nothing and pass. A failed check here leaves only
    // this helper: the test is marked as failed, but its next lines still run.
    QVERIFY(!cards.isEmpty());
    for (AccountInvoiceCard *card : cards) {
        // The list's own mapping from widget to row is the reference; a negative row must be ruled
        // out before it is used to look up a key or an invoice.
        const int row = body.historyList()->indexOfWidget(card);
        QVERIFY(row >= 0);
        QCOMPARE(card->objectName(), body.historyKey(row));
        QCOMPARE(card->invoice().id, body.historyInvoice(row).id);
        QCOMPARE(card->titleText(), QStringLiteral("  S-%1").arg(body.historyInvoice(row).id));
        // The comma after the number makes the match exact: without it, "S-1" would also be found
        // at the start of the name for "S-10".
        QVERIFY(card->accessibleName().startsWith(QStringLiteral("S-%1،").arg(body.historyInvoice(row).id)));
        QCOMPARE(card->height(), card->sizeHint().height());
    }
}

} // namespace

// Every test builds its own body, so no scroll position or focused card is carried from one test
// into the next.
class TestAccountDetailsBody : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so the theme is in place before the first widget is built; if it
    // fails, QtTest does not run them.
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
    }

    void aLongHistoryMakesOnlyTheCardsInView()
    {
        AccountDetailsBody body(setup());
        body.resize(600, 700);
        body.show();
        // Waiting for the window first means that the list has its real size when the cards are
        // made and counted.
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        showAccount(body, QStringLiteral("الأول"), 1000, 1000);
        LazyListView *list = body.historyList();

        QCOMPARE(body.historyCount(), 1000);
        QStringList expected;
        for (int i = 0; i < 1000; ++i)
            expected << QStringLiteral("customer_invoice_%1").arg(1000 + i);
        QCOMPARE(keysOf(body), expected);

        // a screenful, not a thousand
        const int screenful = list->viewport()->height() / list->rowHeight() + 2;
        // The division drops a partly shown row, and the 2 allows for rows cut at both edges. With
        // a viewport of 650 and rows of 100 the limit is 6 + 2 = 8: scrolled by 75, it touches
        // rows 0 to 7.
        QVERIFY2(list->createdRowWidgetCount() <= screenful, qPrintable(QString::number(list->createdRowWidgetCount())));
        // findChildren also returns hidden cards, so equal counts mean that no card exists beyond
        // those the list counts.
        QCOMPARE(body.findChildren<AccountInvoiceCard *>().size(), list->createdRowWidgetCount());
        QCOMPARE(body.shownInvoiceCards().first()->objectName(), QStringLiteral("customer_invoice_1000"));
        verifyCardsShowTheirRows(body);

        // to the end with the keyboard: the same few widgets show the last entries
        body.shownInvoiceCards().first()->setFocus(Qt::TabFocusReason);
        // The focused widget is asked for anew before each key, because a key may move the focus
        // to another card or give the same card another row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("customer_invoice_1999"));
        QCOMPARE(body.shownInvoiceCards().last()->objectName(), QStringLiteral("customer_invoice_1999"));
        QVERIFY(list->createdRowWidgetCount() <= screenful);
        QCOMPARE(body.findChildren<AccountInvoiceCard *>().size(), list->createdRowWidgetCount());
        verifyCardsShowTheirRows(body);

        // Up goes from 1999 to 1998 and Return opens that one; comparing the whole vector also
        // catches a second signal.
        std::vector<qint64> opened;
        connect(&body, &AccountDetailsBody::invoiceActivated, &body,
                [&opened](const InvoiceModel &invoice) { opened.push_back(invoice.id); });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(opened, std::vector<qint64>({1998}));
    }

    void theHistoryKeepsItsOrderAndKeys_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("in the order received") << QByteArray(R"([{"id": 5}, {"id": 3}, {"id": 9}])")
                                               << QStringList{"customer_invoice_5", "customer_invoice_3", "customer_invoice_9"};
        // The place is counted from 0 in the received array: "S-7" stands at 1 and the null id at
        // 2.
        QTest::newRow("an entry without an id is named by its place")
            << QByteArray(R"([{"id": 5}, {"number": "S-7"}, {"id": null}, {"id": 9}])")
            << QStringList{"customer_invoice_5", "customer_invoice_entry1", "customer_invoice_entry2", "customer_invoice_9"};
        // Unreadable entries still take up a place, so "S-8" is named entry5 although its card is
        // only the third.
        QTest::newRow("an entry that cannot be read gets no card")
            << QByteArray(R"([{"id": 5}, "text", {"id": 6, "status": 5}, 42, {"id": 7}, {"number": "S-8"}])")
            << QStringList{"customer_invoice_5", "customer_invoice_7", "customer_invoice_entry5"};
        QTest::newRow("nothing readable") << QByteArray(R"([null, [1], {"id": "six"}])") << QStringList{};
    }
    void theHistoryKeepsItsOrderAndKeys()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QStringList, keys);
        AccountDetailsBody body(setup());
        // Tall enough for the longest case, four cards; the comparison of cards with keys below
        // holds only while no row is out of view.
        body.resize(600, 900);
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        // Only the outer array is converted here. Its elements stay raw JSON, so malformed entries
        // reach the body as they are.
        const std::vector<json> history = json::parse(entries.toStdString());
        AccountDetailsBody::Account a;
        a.name = QStringLiteral("زبون");
        a.invoices = history;
        body.showAccount(a);
        QCOMPARE(keysOf(body), keys);
        // every card is in view here: the cards are the rows, in order
        QCOMPARE(namesOf(body.shownInvoiceCards()), keys);
        QCOMPARE(body.findChildren<AccountInvoiceCard *>().size(), keys.size());
        for (AccountInvoiceCard *card : body.shownInvoiceCards())
            QCOMPARE(card->invoice().customerName, QStringLiteral("زبون"));
        // no cards: the history says so, and is no stop of Tab
        QCOMPARE(body.historyEmptyText().isEmpty(), !keys.isEmpty());
        // The stop compared is the list itself, not a card. With an empty history the next stop is
        // another widget or none, and both sides are false.
        QCOMPARE(nextTabStop(body.paymentButton()) == body.historyList(), !keys.isEmpty());
    }

    void aReloadShowsExactlyTheNewEntries()
    {
        AccountDetailsBody body(setup());
        body.resize(600, 700);
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        showAccount(body, QStringLiteral("الأول"), 1, 300);
        // Scrolling away from the top first means that the reload has to replace cards from the
        // middle of the old history.
        body.historyList()->verticalScrollBar()->setValue(5000);
        // The ids 1 to 300 and 1000 to 1059 do not overlap, so an id below 1000 can only come from
        // the first account. Hidden cards may still hold one; visible cards may not.
        showAccount(body, QStringLiteral("الثاني"), 1000, 60);

        QCOMPARE(body.historyCount(), 60);
        QCOMPARE(body.historyKey(0), QStringLiteral("customer_invoice_1000"));
        QCOMPARE(body.historyKey(59), QStringLiteral("customer_invoice_1059"));
        verifyCardsShowTheirRows(body);
        // no card of the first account is left in view
        for (AccountInvoiceCard *card : body.findChildren<AccountInvoiceCard *>())
            QVERIFY2(!card->isVisible() || card->invoice().id >= 1000, qPrintable(card->objectName()));

        // the last card opens its invoice, by Enter and by a click
        std::vector<qint64> opened;
        connect(&body, &AccountDetailsBody::invoiceActivated, &body,
                [&opened](const InvoiceModel &invoice) { opened.push_back(invoice.id); });
        // Row 59 is the last of 60. The card is fetched after scrolling, since the cards in view
        // depend on the position.
        body.historyList()->scrollToIndex(59);
        AccountInvoiceCard *last = body.shownInvoiceCards().last();
        QCOMPARE(last->objectName(), QStringLiteral("customer_invoice_1059"));
        QTest::keyClick(last, Qt::Key_Return);
        QTest::mouseClick(last, Qt::LeftButton);
        // One signal for the key and one for the click, so a missing or doubled one changes the
        // list.
        QCOMPARE(opened, std::vector<qint64>({1059, 1059}));
    }

    // Tab: the toolbar, the payment button, then the history, where the arrows move on, and out
    // to what follows the body; the same again after a reload.
    void tabWalksTheButtonsThenTheHistory()
    {
        QWidget window;
        // The layout hands the body and the button to the window as children, and they are deleted
        // with it.
        auto *column = new QVBoxLayout(&window);
        auto *body = new AccountDetailsBody(setup());
        column->addWidget(body);
        auto *after = new QPushButton(QStringLiteral("after"));
        column->addWidget(after);
        window.resize(600, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Tab into the history comes to the card last focused (the first card at first)
        for (const int entered : {1000, 1001}) {
            // The first pass leaves the history from 1001, so the second pass, after reloading the
            // same ids, expects to enter there.
            showAccount(*body, QStringLiteral("الأول"), 1000, 60);
            body->printButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(body->printButton(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), body->paymentButton());
            QTest::keyClick(body->paymentButton(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("customer_invoice_%1").arg(entered));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("customer_invoice_%1").arg(entered + 1));
            // Up goes back to the card the pass entered by, so after Backtab and Tab the focus
            // must return to that same card.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), body->paymentButton());
            QTest::keyClick(body->paymentButton(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("customer_invoice_%1").arg(entered));
            // Stepping down before leaving sets the card that the next pass expects. One Tab must
            // then leave the whole history instead of moving to the next card.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), after);
        }
    }

    // A reload of the same account leaves the reader where they were, on the same cards.
    void aReloadKeepsTheScrollPosition()
    {
        AccountDetailsBody body(setup());
        body.resize(600, 700);
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        showAccount(body, QStringLiteral("الأول"), 1, 300);
        body.historyList()->verticalScrollBar()->setValue(5000);
        const QStringList before = namesOf(body.shownInvoiceCards());
        // Shows that the list really scrolled; at the top, a lost position could go unnoticed. The
        // match is on whole names, so "customer_invoice_10" does not count.
        QVERIFY(!before.contains(QStringLiteral("customer_invoice_1")));

        showAccount(body, QStringLiteral("الأول"), 1, 300);
        QCOMPARE(body.historyList()->verticalScrollBar()->value(), 5000);
        QCOMPARE(namesOf(body.shownInvoiceCards()), before);
        verifyCardsShowTheirRows(body);
    }
};

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAccountDetailsBody)
#include "tst_account_details_body.moc"
