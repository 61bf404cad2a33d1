// The payment form's person picker against the test back end: its paging by "last_page", the
// reply shapes it reads, the debounced search with its generation counter, the narrowing on the
// client, the rows' ids and names and the chosen row.
#include "core/di/service_locator.h"
#include "core/network/dio_client.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/icon_button.h"
#include "features/payments/presentation/views/payment_person_search_screen.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "support/accessibility_probe.h"
#include "support/backend_fixture.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QScrollBar>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
const QString kCustomers = QStringLiteral("/api/customers");

// dump() writes the Arabic text as plain UTF-8, not as escapes, so the reply holds the same bytes
// as the literals in the test.
QByteArray body(const json &value)
{
    return QByteArray::fromStdString(value.dump());
}
} // namespace

// Each test gets its own back end from init(), shows the picker through open(), waits with the
// QTRY macros until a load has settled, and then compares the picker's state with the requests the
// back end recorded.
class TestPaymentPersonSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ScreenFixture> m_screen;
    // Never deleted here: open() pushes the picker on the navigator of m_screen, so the pointer is
    // of use only as long as that screen keeps it.
    PaymentPersonSearchScreen *m_picker = nullptr;
    // Written only by the callback that open() passes in. Empty means that nobody was chosen since
    // the last open().
    std::optional<std::pair<qint64, QString>> m_picked;

    TestBackend &backend() { return m_shop->backend(); }

    // The logic tests use a window so low that a page of ten overflows it by more than the 200
    // pixels that ask for the next page (a list that fits asks for more by itself).
    PaymentPersonSearchScreen *open(bool customers = true, std::optional<qint64> chosen = std::nullopt,
                                    QSize size = {960, 360})
    {
        // A test may open the picker twice. Without this, the pair from the first pick would still
        // be here when the second opening is checked for having picked nobody.
        m_picked.reset();
        m_screen = std::make_unique<ScreenFixture>(new QWidget, size);
        // The callback holds this test object, which outlives the picker because cleanup() takes
        // the screen down after each test.
        m_picker = new PaymentPersonSearchScreen(customers, chosen, [this](qint64 id, const QString &name) {
            m_picked = {id, name};
        });
        // The picker lies above the fixture's own root widget, so a depth of 1 later means that it
        // has left the navigator.
        m_screen->navigator()->push(m_picker);
        // Delivers what the push has posted, but does not wait for the first page. Callers have to
        // wait for the rows themselves.
        QCoreApplication::processEvents();
        return m_picker;
    }

    // On its own this does not show that a load took place, only that none is running now. Tests
    // therefore pair it with a row, page or request count.
    bool idle() const { return !m_picker->isLoading(); }

    // The search parameter of each request so far ("<none>" without one), oldest first.
    QStringList searches() const
    {
        QStringList texts;
        for (const HttpRequest &request : m_shop->backend().requests())
            if (request.path == kCustomers)
                texts << request.queryValue(QStringLiteral("search")).value_or(QStringLiteral("<none>"));
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        // Each cleanup() takes the test's window away. By default Qt may quit the application when
        // the last window closes, which would disturb the event loops that later tests wait in.
        QApplication::setQuitOnLastWindowClosed(false);
        // The delay is static and so holds for each picker opened afterwards. It is short to keep
        // the run quick, but long enough for typed letters to gather into one search.
        PaymentPersonSearchScreen::setSearchDelay(60ms);
    }

    // QtTest runs this before each data row too, so request counts start afresh and no scripted
    // reply is left over from another row.
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
    }

    void cleanup()
    {
        // The screen goes first because the picker may still have a request or a search pending
        // with the back end. The plain pointer into it is cleared next, and the back end goes
        // last.
        m_screen.reset();
        m_picker = nullptr;
        m_shop.reset();
    }

    void looks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x700") << QSize(960, 700);
    }

    // At the application's sizes the first page's rows (each with its phone and amount) overflow
    // the window: scrolled to the end, the next page comes.
    void looks()
    {
        QFETCH(QSize, size);
        open(true, 3, size);
        QTRY_VERIFY_WITH_TIMEOUT(m_picker->items().size() >= 10 && idle(), 15000);
        m_screen->screenshot(QStringLiteral("payment_person_picker_%1x%2").arg(size.width()).arg(size.height()));
        QScrollBar *bar = m_picker->list()->verticalScrollBar();
        // The comma expression scrolls again on each try and then yields only the page check. One
        // scroll might not do, since the maximum changes when the list lays out or gains rows.
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), m_picker->page() >= 2), 15000);
    }

    void pagesUntilTheLastPage()
    {
        open(true, 3);
        // 60 customers: six pages of ten
        QTRY_VERIFY_WITH_TIMEOUT(m_picker->items().size() >= 10 && idle(), 15000);
        QCOMPARE(m_picker->lastPage(), 6);
        QVERIFY(m_picker->list()->isFooterVisible());
        // Retried because the focus can arrive some time after the push.
        QTRY_COMPARE(m_picker->window()->focusWidget(), m_picker->searchField());
        const QList<QPair<QString, QString>> first{{QStringLiteral("page"), QStringLiteral("1")},
                                                   {QStringLiteral("per_page"), QStringLiteral("10")}};
        // The whole query is compared, names, values and order, so a search parameter on the first
        // plain load would fail here.
        QCOMPARE(backend().requests().front().queryItems(), first);
        // the row of the person already chosen carries the check mark
        QWidget *chosen = m_picker->list()->widgetForIndex(2);
        QVERIFY(chosen && chosen->accessibleName().endsWith(QStringLiteral("تم الاختيار")));
        QVERIFY(!m_picker->list()->widgetForIndex(1)->accessibleName().contains(QStringLiteral("تم الاختيار")));
        QScrollBar *bar = m_picker->list()->verticalScrollBar();
        // Each try scrolls to the current end, which moves down as pages are appended. Waiting for
        // idle() as well makes sure that the sixth page's rows are in before they are counted.
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), m_picker->page() == 6 && idle()), 30000);
        QCOMPARE(m_picker->items().size(), 60u);
        QVERIFY(!m_picker->list()->isFooterVisible());
        // Six requests for six pages: no page was fetched twice, and reaching the end of the last
        // one asked for nothing more.
        QCOMPARE(backend().requestCount(kCustomers), 6);
    }

    void readsTheReplyShapes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("lastPage");
        QTest::newRow("data and meta")
            << body({{"data", json::array({{{"id", 1}, {"name", "أ"}}})}, {"meta", {{"last_page", 3}}}}) << 1 << 3;
        // Here both the rows and the meta lie one level deeper, inside the outer "data".
        QTest::newRow("nested in data")
            << body({{"data", {{"data", json::array({{{"id", 1}, {"name", "أ"}}, {{"id", 2}, {"name", "ب"}}})},
                               {"meta", {{"last_page", 2}}}}}}) << 2 << 2;
        QTest::newRow("no meta: one page") << body({{"data", json::array({{{"id", 1}}})}}) << 1 << 1;
        // A null counts like a missing value and gives one page, whereas a text in the same place
        // makes the whole reply unreadable, as the next test shows.
        QTest::newRow("a null last page") << body({{"data", json::array({{{"id", 1}}})}, {"meta", {{"last_page", nullptr}}}})
                                          << 1 << 1;
        // A "data" that is neither a list nor a map is no error: it gives zero rows and a last
        // page of 1.
        QTest::newRow("data neither") << body({{"data", "x"}}) << 0 << 1;
    }

    void readsTheReplyShapes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, items);
        QFETCH(int, lastPage);
        // Has to be set before open(), whose first load is the one that takes this reply.
        m_shop->answerOnce(kCustomers, reply);
        open();
        // With one row and a last page of 3, the list could otherwise send a second request, and
        // the wait for a count of exactly 1 might never succeed.
        m_picker->list()->setEndThreshold(-1);  // the short page shows as it came, no more asked for
        QTRY_VERIFY_WITH_TIMEOUT(backend().requestCount(kCustomers) == 1 && idle(), 15000);
        QCOMPARE(int(m_picker->items().size()), items);
        QCOMPARE(m_picker->lastPage(), lastPage);
        // Only the row without items expects the empty notice.
        if (items == 0)
            QVERIFY(m_picker->noResults()->isVisible());
    }

    // An unreadable reply prints the debug line and leaves the list as it was.
    void anUnreadableReplyChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // The item itself is readable, so this row also shows that no rows are added when the meta
        // beside them fails.
        QTest::newRow("last page as a text") << body({{"data", json::array({{{"id", 9}}})}, {"meta", {{"last_page", "3"}}}});
        QTest::newRow("an item that is no map") << body({{"data", json::array({1, 2})}});
        QTest::newRow("a bare list") << body(json::array({{{"id", 9}}}));
    }

    void anUnreadableReplyChangesNothing()
    {
        QFETCH(QByteArray, reply);
        open();
        QTRY_VERIFY_WITH_TIMEOUT(m_picker->items().size() == 10 && idle(), 15000);
        // A copy, so that it keeps the first page whatever happens to the picker's own list.
        const json before = m_picker->items();
        m_shop->answerOnce(kCustomers, reply);
        // Must be registered before the message is printed. QtTest also fails the test if the
        // message never comes, so this checks that the error was reported.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Payment search error: ")));
        QScrollBar *bar = m_picker->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(backend().requestCount(kCustomers) == 2 && idle(), 15000);
        QCOMPARE(m_picker->items(), before);
        // The failed load must not count as page 2, and the last page stays at the 6 that the
        // first reply gave.
        QCOMPARE(m_picker->page(), 1);
        QCOMPARE(m_picker->lastPage(), 6);
    }

    void searchWaitsForThePause()
    {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(m_picker->items().size() == 10 && idle(), 15000);
        // From here on searches() lists only what the typing and the clearing cause, not the first
        // load.
        backend().clearRequests();
        typeText(m_picker->searchField(), QStringLiteral("عمر"));
        QVERIFY(m_picker->clearButton()->isVisible());
        // One entry with the full text proves that the shorter beginnings, after one and two
        // letters, were never sent. A search for each letter would have left three entries.
        QTRY_COMPARE_WITH_TIMEOUT(searches(), QStringList{QStringLiteral("عمر")}, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 15000);
        for (const json &item : m_picker->items())
            QVERIFY(PaymentPersonSearchScreen::rowName(item).contains(QStringLiteral("عمر")));
        // clearing lists everybody again, without a search
        QTest::mouseClick(m_picker->clearButton(), Qt::LeftButton);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QTRY_COMPARE_WITH_TIMEOUT(searches(), (QStringList{QStringLiteral("عمر"), QStringLiteral("<none>")}), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_picker->items().size() == 10 && idle(), 15000);
        QVERIFY(!m_picker->clearButton()->isVisible());
    }

    // A slow answer to an older search is dropped whatever it holds.
    void anOlderSearchsAnswerIsDropped()
    {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !m_picker->items().empty(), 15000);
        Fault slow;
        slow.status = 200;
        // Far longer than the 60 ms search delay, so the newer search goes out and is answered
        // while this reply is still held back.
        slow.delayMs = 800;
        slow.body = body({{"data", json::array({{{"id", 99}, {"name", "عمر قديم"}}})}});
        backend().script("GET", kCustomers, slow);
        // Taken before the typing, so that the wait further down can ask for exactly two more
        // answers: the slow one and the newer one.
        const int answered = backend().answeredCount(kCustomers);
        typeText(m_picker->searchField(), QStringLiteral("عمر"));
        // The first search must be on its way before more is typed. Otherwise the pause would
        // merge both texts into a single request and there would be no older answer to drop.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(kCustomers), 2, 15000);
        typeText(m_picker->searchField(), QStringLiteral(" الدباغ"));
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(kCustomers), 3, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !m_picker->items().empty(), 15000);
        // the slow answer to the older search has come and been handled
        QVERIFY(waitForAnswersHandled(backend(), kCustomers, answered + 2));
        QCOMPARE(m_picker->items().size(), 1u);
        QCOMPARE(PaymentPersonSearchScreen::rowName(m_picker->items().front()), QStringLiteral("عمر الدباغ"));
    }

    void narrowsTheAnswerAgain()
    {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !m_picker->items().empty(), 15000);
        Fault reply;
        reply.status = 200;
        // The back end returns all three rows whatever the search text is, so the narrowing seen
        // below can only come from the client.
        reply.body = body({{"data", json::array({{{"id", 1}, {"name", "سامر"}, {"phone", "0944"}},
                                                 {{"id", 2}, {"name", "ليلى"}, {"phone", "0988"}},
                                                 {{"id", 3}, {"phone", "0955"}}})},
                           {"meta", {{"last_page", 4}}}});
        backend().script("GET", kCustomers, reply);
        typeText(m_picker->searchField(), QStringLiteral("معروف"));
        // only the nameless one matches, as "غير معروف", and it shows an empty name
        QTRY_VERIFY_WITH_TIMEOUT(m_picker->items().size() == 1 && idle(), 15000);
        QCOMPARE(PaymentPersonSearchScreen::rowName(m_picker->items().front()), QString());
        backend().script("GET", kCustomers, reply);
        // typeText adds to what the field holds, so the old text has to go first for the search to
        // be "zz" alone.
        m_picker->searchField()->clear();
        typeText(m_picker->searchField(), QStringLiteral("zz"));
        QTRY_VERIFY_WITH_TIMEOUT(m_picker->noResults()->isVisible() && idle(), 15000);
        QCOMPARE(m_picker->noResults()->text(), QStringLiteral("لا توجد نتائج"));
        // narrowed to nothing: no further page is asked for, though the back end has more
        const int sent = backend().requestCount(kCustomers);
        // Longer than the 60 ms search delay, so a request still waiting for its pause would be
        // counted too.
        QTest::qWait(100);
        QCOMPARE(backend().requestCount(kCustomers), sent);
    }

    void rowIds_data()
    {
        QTest::addColumn<json>("id");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << json(12) << qint64(12);
        QTest::newRow("text") << json("12") << qint64(12);
        QTest::newRow("not whole") << json(12.5) << qint64(0);
        // The JSON type decides, not the value: 12.0 is stored as a floating-point number and
        // gives 0, although the text "12" is accepted.
        QTest::newRow("whole-valued double") << json(12.0) << qint64(0);
        QTest::newRow("missing") << json() << qint64(0);
    }

    void rowIds()
    {
        QFETCH(json, id);
        QFETCH(qint64, expected);
        // A null in the data row leaves the key out altogether, so "missing" tests an item without
        // an "id" and not one whose id is null.
        json item{{"name", "x"}};
        if (!id.is_null())
            item["id"] = id;
        QCOMPARE(PaymentPersonSearchScreen::rowId(item), expected);
    }

    // A row tells namesakes apart and shows what is owed: the phone, and a customer's debt or what
    // the shop owes a supplier, each painted and read out, at both window sizes.
    void rowsShowThePhoneAndWhatIsOwed_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("customers");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<QStringList>>("rows");  // per row: name, phone, amount, its word
        // Same name twice: only the phone, the amount and the word differ. The one with a debt of
        // 277.00 gets the word for owing, the one with 0.00 the plain word for a customer.
        const QList<QStringList> namesakes{
            {QStringLiteral("هبة الشامي"), QStringLiteral("0925606349"), QStringLiteral("$ 277.00"), QStringLiteral("عليه دين")},
            {QStringLiteral("هبة الشامي"), QStringLiteral("0969501409"), QStringLiteral("$ 0.00"), QStringLiteral("زبون")}};
        const QList<QStringList> owedSupplier{{QStringLiteral("شركة الوادي للتجارة"), QStringLiteral("0921495625"),
                                               QStringLiteral("$ 328.91"), QStringLiteral("مطلوب منا")}};
        for (const QSize size : {QSize(1280, 800), QSize(960, 700)}) {
            const QString at = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(QStringLiteral("namesakes") + at)) << size << true << QStringLiteral("هبة الشامي") << namesakes;
            QTest::newRow(qPrintable(QStringLiteral("a supplier owed") + at))
                << size << false << QStringLiteral("الوادي") << owedSupplier;
        }
    }
    void rowsShowThePhoneAndWhatIsOwed()
    {
        QFETCH(QSize, size);
        QFETCH(bool, customers);
        QFETCH(QString, search);
        QFETCH(QList<QStringList>, rows);
        // Customer 6 is opened as already chosen so that one of the namesakes carries the mark.
        // Suppliers are opened with nobody chosen.
        open(customers, customers ? 6 : std::optional<qint64>(), size);
        QTRY_VERIFY_WITH_TIMEOUT(!m_picker->items().empty() && idle(), 15000);
        typeText(m_picker->searchField(), search);
        // A matching item count is not enough, since the widgets are inspected next: the last
        // row's widget must exist as well.
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_picker->items().size() == std::size_t(rows.size())
                                     && m_picker->list()->widgetForIndex(rows.size() - 1),
                                 15000);
        QStringList names;
        for (int index = 0; index < rows.size(); ++index) {
            QWidget *row = m_picker->list()->widgetForIndex(index);
            const QStringList painted = a11y::paintedTexts(row);
            // the rows come in the back end's order: find the expected one by its phone
            const auto expected = std::find_if(rows.begin(), rows.end(), [&](const QStringList &r) { return painted.contains(r[1]); });
            // Leaves the test before the iterator is dereferenced below when no expected phone was
            // painted.
            QVERIFY2(expected != rows.end(), qPrintable(painted.join(QLatin1Char('|'))));
            for (const QString &text : *expected) {
                QVERIFY2(painted.contains(text), qPrintable(text + QStringLiteral(" not in ") + painted.join(QLatin1Char('|'))));
                QVERIFY2(row->accessibleName().contains(text), qPrintable(row->accessibleName()));
            }
            // The mark must be there exactly when the row is customer 6. For suppliers the right
            // side is false whatever the id.
            QCOMPARE(row->accessibleName().endsWith(QStringLiteral("تم الاختيار")),
                     customers && PaymentPersonSearchScreen::rowId(m_picker->items().at(std::size_t(index))) == 6);
            QVERIFY(a11y::onScreen(row));
            names << row->accessibleName();
        }
        // A set drops duplicates, so equal sizes mean that no two rows are read out alike, even
        // when the names are the same.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), rows.size());
        const QStringList unspoken = a11y::unspokenTexts(a11y::shownWindows());
        QVERIFY2(unspoken.isEmpty(), qPrintable(unspoken.join(QLatin1Char('\n'))));
        m_screen->screenshot(QStringLiteral("payment_person_rows_%1_%2x%3")
                                 .arg(customers ? QStringLiteral("customers") : QStringLiteral("suppliers"))
                                 .arg(size.width())
                                 .arg(size.height()));
    }

    void pickingAndGoingBack()
    {
        // The id comes as a text, and the callback must still receive the number 12.
        m_shop->answerOnce(kCustomers, body({{"data", json::array({{{"id", "12"}, {"name", "نص"}}})}}));
        open();
        QTRY_VERIFY_WITH_TIMEOUT(m_picker->items().size() == 1 && idle(), 15000);
        QWidget *row = m_picker->list()->widgetForIndex(0);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QCOMPARE(m_picked, (std::pair<qint64, QString>(12, QStringLiteral("نص"))));
        QTRY_COMPARE(m_screen->navigator()->depth(), 1);

        // This replaces the whole screen fixture, so the depth checked below belongs to a new
        // navigator.
        m_picker = open(false);
        QCOMPARE(m_picker->searchField()->placeholderText(), QStringLiteral("ابحث عن مورد..."));
        QTRY_VERIFY_WITH_TIMEOUT(!m_picker->items().empty() && idle(), 15000);
        QTest::mouseClick(m_picker->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_screen->navigator()->depth(), 1);
        // Going back must not call the callback. The earlier pick cannot show here, because open()
        // has emptied it.
        QVERIFY(!m_picked);
    }
};

QTEST_MAIN(TestPaymentPersonSearch)
#include "tst_payment_person_search.moc"
