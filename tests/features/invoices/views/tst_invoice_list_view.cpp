// The invoices screen against the test back end: the type toggle and the status chips, the rows
// (texts and colours), paging, the empty and failed lists, the narrow layout's pages and
// buttons, and the desktop grid with its side panel, edit and delete; screenshots of each.
#include "core/di/service_locator.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/floating_action_button.h"
#include "core/local_db/database_helper.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/list_content_area.h"
#include "core/widgets/responsive_layout.h"
#include "core/widgets/ui_helpers.h"
#include "features/invoices/presentation/views/create_invoice_view.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/invoices/presentation/bloc/invoice_bloc.h"
#include "features/invoices/presentation/views/invoice_details_view.h"
#include "features/invoices/presentation/views/invoice_list_view.h"
#include "features/invoices/presentation/widgets/invoice_list_item.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/side_panel.h"
#include "support/accessibility_probe.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const QString kPath = QStringLiteral("/api/invoices");

// Decodes the raw bytes so a whole query can be compared as one string; the expected strings
// therefore fix the order of the parameters as well as their values.
QString query(const HttpRequest &request)
{
    return QString::fromLatin1(request.rawQuery);
}

} // namespace

// One Qt Test object drives one view per test. init() gives each test a fresh shop, open() puts a
// view on a fresh screen and waits for its first load, and cleanup() drops both. The tests act
// through the view's buttons, rows and scroll bar, then read the outcome from three places: the
// widgets, the bloc's state and the requests the back end recorded.
class TestInvoiceListView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    // Declared after the shop, so it is destroyed first if cleanup() has not already reset both.
    std::unique_ptr<ScreenFixture> m_screen;
    // A QPointer turns null when the view is destroyed, so it cannot dangle between tests; nothing
    // in this class deletes the view itself.
    QPointer<InvoiceListView> m_view;

    // Lives inside the shop fixture, so it is usable only between init() and cleanup().
    TestBackend &backend() { return m_shop->backend(); }

    // The list's loads from page 1 (a reload); the desktop grid may ask for a next page by itself
    // whenever it is short of rows.
    int firstPageLoads()
    {
        // Each comparison adds 0 or 1. A GET without a page parameter is not counted, since an
        // absent value never equals "1". Tests take the count before an action and expect it to
        // grow by exactly one.
        int count = 0;
        for (const HttpRequest &r : backend().requests())
            count += r.method == "GET" && r.path == kPath && r.queryValue(QStringLiteral("page")) == QStringLiteral("1");
        return count;
    }

    // Builds the view, hands it to a screen of the given size and returns once page 1 is listed.
    // Anything that must shape the first load, such as seeded invoices or scripted faults, has to
    // be set up before this call.
    InvoiceListView *open(QSize size)
    {
        m_view = new InvoiceListView;
        m_screen = std::make_unique<ScreenFixture>(m_view, size);
        waitLoaded();
        return m_view;
    }

    void waitLoaded()
    {
        // Both halves are needed. While a next page loads, the state is still InvoicesLoaded with
        // isLoadingMore set, so the state alone would let a test go on too early; an idle bloc
        // alone could also be one that ended in the error state.
        QTRY_VERIFY_WITH_TIMEOUT(BlocBase::runningHandlers() == 0
                                     && std::holds_alternative<InvoicesLoaded>(m_view->bloc()->state()),
                                 15000);
        // Lets events already queued, such as layout and repaint, reach the widgets before a test
        // reads them.
        QCoreApplication::processEvents();
    }

    // std::get throws if the list is loading or failed, so call this only after waitLoaded() or
    // inside a step known to keep the loaded state. Tests that need an invoice after a reload copy
    // it first.
    const InvoicesLoaded &loaded() { return std::get<InvoicesLoaded>(m_view->bloc()->state()); }

    // Gives null when the list has no widget for the index or the widget is of another class.
    // Tests that go to a far row therefore scroll to it first and then wait for a non-null result.
    InvoiceListItem *row(int index)
    {
        return qobject_cast<InvoiceListItem *>(m_view->list()->widgetForIndex(index));
    }

    // Dereferences the optional without a check, so the list must have sent at least one request
    // since the record was last cleared.
    QString lastQuery() { return query(*backend().lastRequestTo(kPath)); }

    // Every invoice of the demo shop of one status made a return, to show one in the lists.
    void addReturn(const char *type, const char *status, double total)
    {
        // The whole total is left open: paid is 0 and remaining equals the total. The date in 2099
        // puts the return ahead of the shop's other invoices when the newest come first.
        json invoice{{"number", std::string(type) == "sale_return" ? "SR-9001" : "PR-9001"}, {"type", type},
                     {"total", total}, {"paid", 0.0}, {"remaining", total}, {"status", status},
                     {"date", "2099-01-01T10:00:00"}};
        // A sale return belongs to a customer and any other type to a supplier, so the key changes
        // with the type while the id stays 3.
        invoice[std::string(type) == "sale_return" ? "customer_id" : "supplier_id"] = 3;
        backend().shop().insert("invoices", invoice);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        // Each test closes its window; with Qt's default, closing the last one would ask the
        // application to quit in the middle of the run.
        QApplication::setQuitOnLastWindowClosed(false);
        // A minute outlasts the longest wait in these tests (15 seconds), so a message is still
        // there to be read when a test gets round to it.
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
    }

    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        // The services outlive a single test: they are set up only when no invoices repository is
        // registered. The reset first drops whatever else was registered, and waitFor blocks until
        // the asynchronous setup is done.
        if (!sl.isRegistered<InvoicesRepository>()) {
            sl.resetForTesting();
            QCoro::waitFor(initServiceLocator());
        }
    }

    void cleanup()
    {
        // The screen goes first, so the view is torn down while the back end it talks to still
        // exists.
        m_screen.reset();
        m_shop.reset();
    }

    void startsWithTheSales()
    {
        open({960, 700});
        // With every status selected the query carries no status parameter at all, rather than
        // "status=all".
        QCOMPARE(lastQuery(), QStringLiteral("page=1&per_page=10&type=sale"));
        QVERIFY(m_view->isSale());
        QCOMPARE(m_view->selectedStatus(), QStringLiteral("all"));
        QCOMPARE(m_view->content()->shown(), ListContentArea::Shown::list);
        // One page of ten: at this size the narrow list does not go on to page 2 until it is
        // scrolled.
        QCOMPARE(m_view->list()->count(), 10);
        QVERIFY(row(0));
        QCOMPARE(row(0)->style(), InvoiceListItem::Style::row);
        // The object name carries the invoice's id, not its position, so it identifies the same
        // invoice wherever it stands in the list.
        QCOMPARE(row(0)->objectName(), QStringLiteral("invoice_%1").arg(loaded().invoices[0].id));
        QVERIFY(!m_view->list()->isFooterVisible());
        QVERIFY(m_view->toggleButton(true)->isChecked());
        QVERIFY(m_view->chip(QStringLiteral("all"))->isChecked());
    }

    // The toggle starts over with every status; a chip keeps the type; a tap on what is
    // selected loads page 1 again.
    void theToggleAndTheChips()
    {
        open({960, 700});
        const int requests = backend().requestCount(kPath);
        // The sales half is already selected, so this is the tap on the current choice.
        m_view->toggleButton(true)->click();
        // Checked straight after the click, with no waiting: the loading state and the loading
        // view must be in place before click() returns.
        QVERIFY(std::holds_alternative<InvoicesLoading>(m_view->bloc()->state()));
        QCOMPARE(m_view->content()->shown(), ListContentArea::Shown::loading);
        waitLoaded();
        QCOMPARE(backend().requestCount(kPath), requests + 1);
        m_view->chip(QStringLiteral("partial"))->click();
        waitLoaded();
        QCOMPARE(lastQuery(), QStringLiteral("page=1&per_page=10&type=sale&status=partial"));
        QVERIFY(m_view->chip(QStringLiteral("partial"))->isChecked());
        // Switching the type while "partial" is chosen shows that the status is dropped: the next
        // query has type=purchase and no status.
        m_view->toggleButton(false)->click();
        waitLoaded();
        QCOMPARE(lastQuery(), QStringLiteral("page=1&per_page=10&type=purchase"));
        QCOMPARE(m_view->selectedStatus(), QStringLiteral("all"));
        QVERIFY(m_view->chip(QStringLiteral("all"))->isChecked());
        QVERIFY(!m_view->chip(QStringLiteral("partial"))->isChecked());
        m_view->chip(QStringLiteral("unpaid"))->click();
        waitLoaded();
        QCOMPARE(lastQuery(), QStringLiteral("page=1&per_page=10&type=purchase&status=unpaid"));
        // Looks at the rows as well as the query, so the filter is seen to reach the listed
        // invoices.
        for (const InvoiceModel &invoice : loaded().invoices)
            QCOMPARE(invoice.status, QStringLiteral("unpaid"));
    }

    // A half of the toggle or a chip toggled as a screen reader toggles it (the check box's
    // "Toggle", which emits no click) asks for what a tap asks for, and a click asks once.
    void aToggleThroughTheAccessibilityBusIsATap_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("byClick");
        // The expected query is also the source of the expected marks: the test reads the type and
        // status back out of it.
        QTest::addColumn<QString>("query");
        QTest::newRow("purchases toggled") << "invoice_toggle_purchase" << false
                                           << "page=1&per_page=10&type=purchase";
        // Toggling a checked button would by itself leave it unchecked; this row and the one for
        // "all" cover a choice that must stay marked while it loads again.
        QTest::newRow("sales toggled while shown") << "invoice_toggle_sale" << false << "page=1&per_page=10&type=sale";
        QTest::newRow("partial toggled") << "invoice_chip_partial" << false
                                         << "page=1&per_page=10&type=sale&status=partial";
        QTest::newRow("all toggled while selected") << "invoice_chip_all" << false << "page=1&per_page=10&type=sale";
        QTest::newRow("purchases clicked") << "invoice_toggle_purchase" << true << "page=1&per_page=10&type=purchase";
        QTest::newRow("paid clicked") << "invoice_chip_paid" << true << "page=1&per_page=10&type=sale&status=paid";
    }
    void aToggleThroughTheAccessibilityBusIsATap()
    {
        QFETCH(QString, control);
        QFETCH(bool, byClick);
        QFETCH(QString, query);
        open({960, 700});
        // The controls are found by object name, which lets one data column name either a half of
        // the toggle or a chip.
        auto *button = m_view->findChild<QPushButton *>(control);
        QVERIFY(button);
        const int requests = backend().requestCount(kPath);
        // The two ways in differ: a mouse click makes the button emit clicked, while the
        // accessibility action changes its checked state without a click. A view listening to both
        // must still send a single request.
        if (byClick)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QVERIFY(a11y::act(button, QAccessibleActionInterface::toggleAction()));
        waitLoaded();
        // Exactly one more: zero would mean the toggle was ignored, two that one tap was handled
        // twice.
        QCOMPARE(backend().requestCount(kPath), requests + 1);
        QCOMPARE(lastQuery(), query);
        // the marks show what is listed, to the eye and to the bus
        const bool sale = !query.contains(QLatin1String("purchase"));
        QCOMPARE(m_view->isSale(), sale);
        QCOMPARE(m_view->toggleButton(true)->isChecked(), sale);
        QCOMPARE(m_view->toggleButton(false)->isChecked(), !sale);
        // Takes what follows the last "=". For "page=1&per_page=10&type=sale&status=partial" that
        // is "partial"; without "status=" the last value would be the type, so "all" is used
        // instead.
        const QString status = query.contains(QLatin1String("status=")) ? query.section(QLatin1Char('='), -1) : QStringLiteral("all");
        QCOMPARE(m_view->selectedStatus(), status);
        // Goes through all four chips, so a chip left checked beside the chosen one fails as
        // surely as a chosen one left unchecked.
        for (const QString &chip : {QStringLiteral("all"), QStringLiteral("paid"), QStringLiteral("partial"), QStringLiteral("unpaid")}) {
            QCOMPARE(m_view->chip(chip)->isChecked(), chip == status);
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(m_view->chip(chip));
            QVERIFY(node);
            // The accessible state is read apart from isChecked(), because a screen reader sees
            // this one and not the widget's property.
            QCOMPARE(bool(node->state().checked), chip == status);
        }
    }

    // Each row gives an invoice's raw fields, then the texts and colours its item must show for
    // them.
    void rowTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("numberText");
        QTest::addColumn<QString>("gridNumber");
        QTest::addColumn<QString>("totalText");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QColor>("badgeInk");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("totalInk");
        // Rose fill and rose total ink mark returns; the other rows use white and the dark ink.
        const QColor white(Qt::white), rose(0xFF, 0xF1, 0xF2), ink(0x1A, 0x1A, 0x2E), roseInk(0xE1, 0x1D, 0x48);
        QTest::newRow("sale") << "sale" << "INV-7" << "paid" << 35.0 << "2024-05-01" << "#INV-7" << "مبيعات #INV-7"
                              << "$ 35.0" << "2024-05-01" << "مدفوع" << QColor(0x05, 0x96, 0x69) << white << ink;
        // A return puts "- " before the amount, and the time is cut from the date:
        // "2024-05-01T10:30:00" shows as "2024-05-01".
        QTest::newRow("sale return") << "sale_return" << "SR-1" << "partial" << 20.0 << "2024-05-01T10:30:00" << "#SR-1"
                                     << "مرتجع مبيعات #SR-1" << "- $ 20.0" << "2024-05-01" << "جزئي"
                                     << QColor(0xD9, 0x77, 0x06) << rose << roseInk;
        // With an empty number the id stands in, here the 42 that rowTexts() gives each invoice;
        // an empty date stays empty.
        QTest::newRow("no number") << "purchase" << "" << "unpaid" << 12.5 << "" << "#42" << "مشتريات #42"
                                   << "$ 12.5" << "" << "غير مدفوع" << QColor(0xEF, 0x44, 0x44) << white << ink;
        // The status is matched by exact case: "PAID" is not "paid" and gets the same badge as an
        // unpaid invoice. The amount has no thousands separator and keeps both decimals.
        QTest::newRow("purchase return, capitals") << "purchase_return" << "PR-2" << "PAID" << 1500.25 << "2024-05-01"
                                                   << "#PR-2" << "مرتجع مشتريات #PR-2" << "- $ 1500.25" << "2024-05-01"
                                                   << "غير مدفوع" << QColor(0xEF, 0x44, 0x44) << rose << roseInk;
        // An unknown type has an empty label, which leaves the grid text starting with a space,
        // and it is drawn as an ordinary invoice, not as a return.
        QTest::newRow("unknown type") << "gift" << "G-1" << "partial" << 3.0 << "2024-05-01" << "#G-1" << " #G-1"
                                      << "$ 3.0" << "2024-05-01" << "جزئي" << QColor(0xD9, 0x77, 0x06) << white << ink;
    }

    void rowTexts()
    {
        QFETCH(QString, type);
        QFETCH(QString, number);
        QFETCH(QString, status);
        QFETCH(double, total);
        QFETCH(QString, date);
        QFETCH(QString, numberText);
        QFETCH(QString, gridNumber);
        QFETCH(QString, totalText);
        QFETCH(QString, dateText);
        QFETCH(QString, badge);
        QFETCH(QColor, badgeInk);
        QFETCH(QColor, fill);
        QFETCH(QColor, totalInk);
        // Goes through fromJson rather than setting fields, so the defaults and parsing that real
        // replies meet are part of what is tested.
        const InvoiceModel invoice = InvoiceModel::fromJson(json{{"id", 42}, {"number", number.toStdString()},
                                                                 {"type", type.toStdString()}, {"status", status.toStdString()},
                                                                 {"total", total}, {"date", date.toStdString()}});
        // A bare item without a list or back end is enough, since its texts and colours come from
        // the invoice, the style and the selection.
        InvoiceListItem item(InvoiceListItem::Style::row);
        item.setInvoice(invoice);
        QCOMPARE(item.numberText(), numberText);
        QCOMPARE(item.totalText(), totalText);
        QCOMPARE(item.dateText(), dateText);
        QCOMPARE(item.badgeText(), badge);
        QCOMPARE(item.badgeInk(), badgeInk);
        QCOMPARE(item.cardFill(), fill);
        QCOMPARE(item.totalInk(), totalInk);
        QVERIFY(item.accessibleName().contains(totalText));
        // The same item changes style without a second setInvoice(), so the number text must
        // follow the style: "#INV-7" as a row, with the type's label before it in the grid.
        item.setStyle(InvoiceListItem::Style::grid);
        QCOMPARE(item.numberText(), gridNumber);
        item.setSelected(true);
        QCOMPARE(item.cardBorder(), QColor(0x05, 0x96, 0x69));
    }

    // Scrolling near the end asks for the next page once; the loader row stands while it loads.
    void scrollingNearTheEndLoadsTheNextPage()
    {
        open({960, 700});
        // Forgets the request for page 1, so the count of 1 further down is the next page alone.
        backend().clearRequests();
        Fault slow;
        // Half a second keeps the reply away long enough to see isLoadingMore and the footer; an
        // immediate answer could slip past the checks.
        slow.delayMs = 500;
        backend().script("GET", kPath, slow);
        m_view->list()->verticalScrollBar()->setValue(m_view->list()->verticalScrollBar()->maximum());
        QTRY_VERIFY(loaded().isLoadingMore);
        QVERIFY(m_view->list()->isFooterVisible());
        // A second scroll, one step off the end, while page 2 is still on its way: it is near
        // enough to ask again, and must not.
        m_view->list()->verticalScrollBar()->setValue(m_view->list()->verticalScrollBar()->maximum() - 1);
        waitLoaded();
        // Ten rows of page 1 plus ten of page 2; the new page is added to the list and does not
        // replace it.
        QTRY_COMPARE(m_view->list()->count(), 20);
        QCOMPARE(backend().requestCount(kPath), 1);
        QCOMPARE(query(*backend().lastRequestTo(kPath)), QStringLiteral("page=2&per_page=10&type=sale"));
        QVERIFY(!m_view->list()->isFooterVisible());
    }

    // Offline, a next page the cache does not hold is no end of the list: it is asked for once
    // per scroll to the end, never again by the list itself, and loads once the back end answers.
    void anOfflineNextPageIsAskedForOncePerScroll()
    {
        open({960, 700});
        QVERIFY(loaded().hasMore);
        backend().clearRequests();
        // (a server error: a dropped connection is sent again once by the network layer itself)
        Fault offline = Fault::reply("{\"message\": \"down\"}", 503);
        // Only requests for page 2 fail, so page 1 would still load normally.
        offline.whenQuery = QPair<QString, QString>(QStringLiteral("page"), QStringLiteral("2"));
        // The fault has to last over several scrolls; it stands until clearFaults() further down.
        backend().script("GET", kPath, Fault::sticky(offline));
        QScrollBar *bar = m_view->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Waits for the request to go out; waitLoaded() then waits for the failure to be handled,
        // which must leave the list in its loaded state.
        QTRY_COMPARE(backend().requestCount(kPath), 1);
        waitLoaded();
        // the loader goes; whatever that moves, the list asks nothing more by itself
        QTest::qWait(300);
        // The fixed pause before this matters: a waiting comparison would pass at the first moment
        // the count is 1 and miss a second request sent shortly afterwards.
        QCOMPARE(backend().requestCount(kPath), 1);
        QVERIFY(!m_view->list()->isFooterVisible());
        QVERIFY2(loaded().hasMore, "an offline next page must not end the list");
        // The failed page leaves the ten rows already listed untouched.
        QCOMPARE(m_view->list()->count(), 10);

        // the user scrolls to the end again: one more request; then the back end is back
        bar->setValue(0);
        // A scroll bar signals only a change of value. It already stood at the end, so it is moved
        // to 0 first; setting the maximum again would otherwise do nothing.
        bar->setValue(bar->maximum());
        QTRY_COMPARE(backend().requestCount(kPath), 2);
        waitLoaded();
        QTest::qWait(300);
        QCOMPARE(backend().requestCount(kPath), 2);
        backend().clearFaults();
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(m_view->list()->count(), 20);
        // Still page 2 after two failures: a page that did not load must not advance the page
        // number, or its ten invoices would be skipped.
        QCOMPARE(query(*backend().lastRequestTo(kPath)), QStringLiteral("page=2&per_page=10&type=sale"));
    }

    // Another status's first page as long as the list on show, in a window it does not fill,
    // still gets its next page: there is nothing to scroll that could ask for it.
    void aFirstPageAsLongAsTheLastStillGetsItsNext()
    {
        json invoices = json::array();
        // Invoices 1 to 10 are paid and 11 to 40 unpaid, so "paid" has exactly one full page and
        // "unpaid" has three.
        for (int i = 0; i < 40; ++i) {
            const bool paid = i < 10;
            invoices.push_back({{"id", i + 1}, {"number", "S-" + std::to_string(i + 1)}, {"type", "sale"}, {"customer_id", 1},
                                {"total", 10.0}, {"paid", paid ? 10.0 : 0.0}, {"remaining", paid ? 0.0 : 10.0},
                                {"status", paid ? "paid" : "unpaid"}, {"date", "2026-01-10"}});
        }
        // Replaces the demo invoices before the view opens, so that its first load already sees
        // these.
        backend().shop().collection("invoices") = invoices;
        open({1280, 800});
        m_view->chip(QStringLiteral("paid"))->click();
        waitLoaded();
        // the ten paid ones, and the end of their list found
        QTRY_VERIFY(!loaded().hasMore && !loaded().isLoadingMore);
        // A full page of ten does not tell whether more follow; the list is known to end only
        // after a further request brings nothing.
        QCOMPARE(m_view->list()->count(), 10);
        // A maximum of 0 means nothing can be scrolled, which is the condition the test depends
        // on.
        QVERIFY2(m_view->list()->verticalScrollBar()->maximum() == 0, "ten cards must fit the window");
        backend().clearRequests();
        // The list goes from ten rows to ten other rows, so a grid that looked for missing rows
        // only when its count changed would stop here.
        m_view->chip(QStringLiteral("unpaid"))->click();
        // At least 20 and not exactly 20, because a grid still short of rows may go on to a third
        // page by itself.
        QTRY_VERIFY_WITH_TIMEOUT(m_view->list()->count() >= 20, 10000);
        const std::optional<HttpRequest> second = backend().lastRequestTo(kPath);
        QVERIFY(second);
        QCOMPARE(second->queryValue(QStringLiteral("status")), QStringLiteral("unpaid"));
        QVERIFY(second->queryValue(QStringLiteral("page")) != QStringLiteral("1"));
    }

    void anEmptyListSaysSo()
    {
        backend().shop().collection("invoices") = json::array();
        open({960, 700});
        QCOMPARE(m_view->content()->shown(), ListContentArea::Shown::empty);
        QCOMPARE(m_view->content()->emptyState()->message(), QStringLiteral("لا توجد فواتير"));
    }

    // Only a failing cache fails the list: the error view and the message, and a retry.
    void aFailedListShowsTheErrorAndRetries()
    {
        // Both sources have to fail: with the cache intact the list could still be filled while
        // offline.
        m_shop->breakCache();
        m_shop->goOffline(kPath);
        // Built by hand and not through open(), which waits for a loaded list that never comes
        // here.
        m_view = new InvoiceListView;
        m_screen = std::make_unique<ScreenFixture>(m_view, QSize(960, 700));
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<InvoicesError>(m_view->bloc()->state()), 15000);
        QCOMPARE(m_view->content()->shown(), ListContentArea::Shown::error);
        // Exactly one message, so the failure is not told twice.
        QTRY_COMPARE(m_screen->notices().size(), 1);
        // The header and chips stay usable around the error view, since only the content area
        // changes.
        QVERIFY(m_view->header()->isVisible() && m_view->chip(QStringLiteral("all"))->isVisible());
        // The back end and the cache are both put right before the retry, so that its load can
        // succeed.
        backend().clearFaults();
        DatabaseHelper::resetForTesting();
        DatabaseHelper::setDirectoryForTesting(QString());
        m_view->content()->errorState()->findChild<QPushButton *>()->click();
        // Read right after the click: the error view must give way to the loading view at once,
        // not when the reply arrives.
        QCOMPARE(m_view->content()->shown(), ListContentArea::Shown::loading);
        waitLoaded();
        QCOMPARE(m_view->content()->shown(), ListContentArea::Shown::list);
    }

    // Narrow: a row opens the page; back reloads nothing, a deletion there reloads page 1.
    void narrowRowsOpenThePage()
    {
        open({960, 700});
        QVERIFY(m_view->floatingButton(QStringLiteral("invoice_add_btn"))->isVisible());
        QVERIFY(!m_view->actionRow()->isVisible());
        const qint64 id = loaded().invoices[0].id;
        // Opens the row from the keyboard, so the Return key is covered here; the mouse has a test
        // of its own.
        QTest::keyClick(row(0), Qt::Key_Return);
        InvoiceDetailsView *page = nullptr;
        // The assignment sits inside the waited condition: the cast is tried again until the
        // details page is on top, and the pointer is then ready to use.
        QTRY_VERIFY_WITH_TIMEOUT((page = qobject_cast<InvoiceDetailsView *>(m_screen->navigator()->top())), 5000);
        QCOMPARE(page->currentInvoice().id, id);
        // Lets the page finish its own read first, so that the count taken next is steady before
        // going back.
        QTRY_VERIFY_WITH_TIMEOUT(page->refreshesDone() == 1, 15000);
        const int requests = backend().requestCount(kPath);
        m_screen->navigator()->pop();
        QTRY_COMPARE(m_screen->navigator()->top(), static_cast<QWidget *>(m_view));
        // Gives an unwanted reload time to show itself before the count is compared.
        QTest::qWait(200);
        for (const HttpRequest &r : backend().requests()) if (r.path == kPath) qDebug() << "REQ" << r.queryValue(QStringLiteral("page")).value_or(QString()) << r.queryValue(QStringLiteral("type")).value_or(QString());
        QCOMPARE(backend().requestCount(kPath), requests);

        QTest::keyClick(row(0), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT((page = qobject_cast<InvoiceDetailsView *>(m_screen->navigator()->top())), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(page->refreshesDone() == 1, 15000);
        page->_confirmDelete();
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog())), 5000);
        dialog->confirmButton()->click();
        // The test does not pop the page: after the deletion the page must leave by itself.
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->navigator()->top(), static_cast<QWidget *>(m_view), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(kPath), requests + 1, 10000);
        waitLoaded();
        // The deleted invoice was the first in the list, so a different id in that place shows
        // that the reload took effect.
        QVERIFY(loaded().invoices[0].id != id);
    }

    // A row half under the bottom edge opens with one click: taking the focus from the press does
    // not scroll it (and the space kept clear of the floating buttons) from under the pointer.
    void aRowHalfInViewOpensWithOneClick()
    {
        open({960, 700});
        LazyListView *list = m_view->list();
        QTRY_VERIFY(row(1));
        // the second row's top in view, its bottom below the list's edge
        const int rowHeight = row(1)->height();
        // y() plus the scroll value is the row's place in the content; the rest leaves half its
        // height above the edge. With a viewport of 150, a row height of 100 and a place of 120,
        // the value is 120 - (150 - 50) = 20, which puts the row from 100 to 200, half of it in
        // view.
        list->verticalScrollBar()->setValue(row(1)->y() + list->verticalScrollBar()->value()
                                            - (list->viewport()->height() - rowHeight / 2));
        QCoreApplication::processEvents();
        // The scroll bar clamps what it is given, so in a tall window the second row may not be
        // the one at the edge. The search takes the first row that starts above the viewport's
        // bottom and ends below it.
        InvoiceListItem *half = nullptr;
        for (int i = 0; i < 10 && !half; ++i)
            if (InvoiceListItem *r = row(i); r && r->isVisible() && r->y() < list->viewport()->height()
                                             && r->y() + r->height() > list->viewport()->height())
                half = r;
        QVERIFY(half);
        // Noted before the click, while the row's widget still maps to its place in the list.
        const qint64 id = loaded().invoices[std::size_t(list->indexOfWidget(half))].id;
        const int scrolled = list->verticalScrollBar()->value();
        // The point is in the row's own coordinates, halfway between its top and the viewport's
        // edge: a row at 100 in a viewport of 150 is clicked at 25, inside the part that can be
        // seen.
        QTest::mouseClick(half, Qt::LeftButton, {}, QPoint(half->width() / 2, (list->viewport()->height() - half->y()) / 2));
        InvoiceDetailsView *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = qobject_cast<InvoiceDetailsView *>(m_screen->navigator()->top())), 5000);
        QCOMPARE(page->currentInvoice().id, id);
        // An unchanged scroll value shows that taking the focus did not bring the row fully into
        // view.
        QCOMPARE(list->verticalScrollBar()->value(), scrolled);
        QTRY_VERIFY_WITH_TIMEOUT(page->refreshesDone() == 1, 15000);
    }

    // The new-invoice and new-return buttons open the editor for the toggle's type; closing it
    // reloads whatever it returned; leaving the bulk payment without saving reloads nothing.
    void theNarrowButtons()
    {
        open({960, 700});
        m_view->toggleButton(false)->click();
        waitLoaded();
        // Both types belong to the purchases side, because the toggle was switched first; with
        // sales on show the same buttons would open sale types.
        const struct { const char *tag; const char *type; } buttons[] = {
            {"return_add_btn", "purchase_return"}, {"invoice_add_btn", "purchase"}};
        for (const auto &button : buttons) {
            // Counted anew in each round, since closing the previous editor has already added a
            // request.
            const int requests = backend().requestCount(kPath);
            m_view->floatingButton(QString::fromLatin1(button.tag))->click();
            QWidget *editor = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((editor = m_screen->navigator()->top()) != m_view, 5000);
            QVERIFY(qobject_cast<CreateInvoiceView *>(editor));
            QCOMPARE(qobject_cast<CreateInvoiceView *>(editor)->draft().type(), QString::fromLatin1(button.type));
            // Nothing was saved, yet one reload is expected: the list does not depend on what the
            // editor returns.
            m_screen->navigator()->pop();
            QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(kPath), requests + 1, 10000);
            waitLoaded();
        }
        const int requests = backend().requestCount(kPath);
        m_view->floatingButton(QStringLiteral("bulk_payment_btn"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PaymentFormView *>(m_screen->navigator()->top()), 5000);
        m_screen->navigator()->pop();
        // The absence of a request can only be checked after a pause; leaving the payment form
        // must not add one.
        QTest::qWait(200);
        for (const HttpRequest &r : backend().requests()) if (r.path == kPath) qDebug() << "REQ" << r.queryValue(QStringLiteral("page")).value_or(QString()) << r.queryValue(QStringLiteral("type")).value_or(QString());
        QCOMPARE(backend().requestCount(kPath), requests);
        // the header's pill does what the new-invoice button does
        m_view->newPill()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->navigator()->top() != m_view, 5000);
        QCOMPARE(qobject_cast<CreateInvoiceView *>(m_screen->navigator()->top())->draft().type(), QStringLiteral("purchase"));
        m_screen->navigator()->pop();
    }

    void theLayoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("desktop");
        // The two widths stand on either side of the switch: 1099 is still narrow and 1100 is
        // already desktop.
        QTest::newRow("1099") << 1099 << false;
        QTest::newRow("1100") << 1100 << true;
    }

    void theLayoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, desktop);
        open({width, 760});
        QCOMPARE(m_view->isDesktopLayout(), desktop);
        // The floating buttons and the action row replace each other, so the same actions are
        // never offered twice in one layout.
        for (const char *tag : {"bulk_payment_btn", "return_add_btn", "invoice_add_btn"})
            QCOMPARE(m_view->floatingButton(QString::fromLatin1(tag))->isVisible(), !desktop);
        QCOMPARE(m_view->actionRow()->isVisible(), desktop);
        QCOMPARE(m_view->newPill()->isVisible(), !desktop);
        QCOMPARE(m_view->list()->isGridMode(), desktop);
    }

    // Desktop: columns by the grid's width, narrowed by the open panel; a card opens the panel,
    // another swaps its details, the cross shuts it.
    void theGridAndItsPanel()
    {
        open({1600, 900});
        LazyListView *grid = m_view->list();
        QVERIFY(grid->isGridMode());
        // Compared with the shared rule at the grid's present width and not with a fixed number;
        // the same check is repeated once the panel has taken its share.
        QCOMPARE(grid->columnCount(), ResponsiveLayout::gridColumnsForWidth(grid->width()));
        const int wideColumns = grid->columnCount();
        QCOMPARE(row(0)->style(), InvoiceListItem::Style::grid);
        const InvoiceModel first = loaded().invoices[0];
        // Emits the row's signal directly, so the test does not depend on where the card lies or
        // what has the focus.
        Q_EMIT row(0)->clicked();
        // Waits until the panel has reached its full width of 380; the grid has its final width
        // only then.
        QTRY_COMPARE_WITH_TIMEOUT(m_view->sidePanel()->currentWidth(), 380, 5000);
        QCOMPARE(m_view->selectedInvoice()->id, first.id);
        QVERIFY(row(0)->isSelected());
        QVERIFY(m_view->panelDetails() && m_view->panelDetails()->isEmbedded());
        QCOMPARE(m_view->panelDetails()->currentInvoice().id, first.id);
        // Waited for, because the grid lays itself out again after its width has changed.
        QTRY_VERIFY(grid->columnCount() <= wideColumns);
        QCOMPARE(grid->columnCount(), ResponsiveLayout::gridColumnsForWidth(grid->width()));
        // A QPointer, so details that were destroyed and rebuilt could not pass as the same ones:
        // it would have turned null.
        QPointer<InvoiceDetailsView> firstDetails = m_view->panelDetails();
        Q_EMIT row(0)->clicked();  // the same invoice keeps its details
        QCOMPARE(m_view->panelDetails(), firstDetails.data());
        Q_EMIT row(1)->clicked();
        QCOMPARE(m_view->panelDetails()->currentInvoice().id, loaded().invoices[1].id);
        // Selection moves with the panel, and only one of the two cards may be marked.
        QVERIFY(!row(0)->isSelected() && row(1)->isSelected());
        // a filter change keeps the panel
        m_view->toggleButton(false)->click();
        waitLoaded();
        // The selected invoice is a sale and the list now shows purchases, so the selection does
        // not need its card to be listed.
        QVERIFY(m_view->selectedInvoice());
        QCOMPARE(m_view->sidePanel()->currentWidth(), 380);
        m_view->panelFrame()->closeButton()->click();
        // Closing is complete at width 0, and the selection must be cleared with it.
        QTRY_COMPARE_WITH_TIMEOUT(m_view->sidePanel()->currentWidth(), 0, 5000);
        QVERIFY(!m_view->selectedInvoice());
    }

    // The panel's delete: cancelling changes nothing; confirming deletes, shuts the panel, tells
    // the success and reloads page 1.
    void thePanelDeletes()
    {
        open({1280, 800});
        // A copy, since the reload after the deletion replaces the list it came from.
        const InvoiceModel first = loaded().invoices[0];
        Q_EMIT row(0)->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_view->sidePanel()->currentWidth(), 380, 5000);
        m_view->panelFrame()->deleteButton()->click();
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog())), 5000);
        QCOMPARE(dialog->text(), QStringLiteral("هل أنت متأكد من حذف هذه الفاتورة؟"));
        dialog->cancelButton()->click();
        QTRY_VERIFY(!m_screen->topDialog());
        QVERIFY(m_view->selectedInvoice());
        // Asks the shop itself, so that cancelling is known to have left the record alone and not
        // merely the view.
        QVERIFY(backend().shop().find("invoices", first.id));

        m_view->panelFrame()->deleteButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog())), 5000);
        dialog->confirmButton()->click();
        // The panel lets go of the invoice first; the success message and the reload are waited
        // for after it.
        QTRY_VERIFY(!m_view->selectedInvoice());
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("تم حذف الفاتورة بنجاح")), 10000);
        waitLoaded();
        // Gone from the shop and, in the next check, from the top of the list as well.
        QVERIFY(!backend().shop().find("invoices", first.id));
        QVERIFY(loaded().invoices[0].id != first.id);
        // restored from the trash, it is listed again
        QVERIFY(!backend().shop().trashOf("invoices").empty());
        QVERIFY(backend().shop().restore("invoices", first.id));
    }

    void thePanelEditsInADialog()
    {
        open({1280, 800});
        Q_EMIT row(0)->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_view->sidePanel()->currentWidth(), 380, 5000);
        // the panel's details read, lines with their products
        auto *details = qobject_cast<InvoiceDetailsView *>(m_view->panelFrame()->body());
        QVERIFY(details);
        // The lines arrive with the read of the single invoice; a first line with its product
        // shows that it has landed.
        QTRY_VERIFY_WITH_TIMEOUT(!details->currentInvoice().items.empty() && details->currentInvoice().items.front().product,
                                 10000);
        const int requests = firstPageLoads();
        m_view->panelFrame()->editButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->topDialog(), 5000);
        const CreateInvoiceView *editor = m_screen->topDialog()->findChild<CreateInvoiceView *>();
        QCOMPARE(editor->draft().type(), QStringLiteral("sale"));
        // each line may rise to its product's stock plus what the invoice holds of it
        QVERIFY(!editor->draft().cart().empty());
        for (const CartEntry &entry : editor->draft().cart()) {
            // Read from the shop's own record, with 0 when it has no quantity, so the expected
            // limit does not come from the code under test.
            const qint64 onHand = backend().shop().find("products", entry.productId)->value("quantity", qint64(0));
            // Saving an edit first gives back what the invoice holds, so with 5 on hand and 2 on
            // the line the limit is 7.
            QCOMPARE(entry.stock, onHand + entry.quantity);
        }
        // Dismissing the editor shuts the panel and reloads page 1 once, even though nothing was
        // changed.
        m_screen->topDialog()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->selectedInvoice(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(firstPageLoads(), requests + 1, 10000);
    }

    // "تعديل" before the panel's first read has landed: the editor opens on the invoice's details
    // (lines with their products' stock), never on the card's copy.
    void thePanelEditsTheDetailsBeforeItsFirstRead()
    {
        open({1280, 800});
        // a sale whose every line's product has some stock, so the two copies' limits differ
        int index = -1;
        // Stops at the first match; index stays -1 when there is none, and the check after the
        // loop then fails the test.
        for (std::size_t i = 0; i < loaded().invoices.size() && index < 0; ++i) {
            const InvoiceModel &candidate = loaded().invoices[i];
            bool stocked = candidate.type == InvoiceModel::typeSale && !candidate.items.empty();
            for (const InvoiceItem &line : candidate.items) {
                // A product the shop does not have counts as out of stock, so a single such line
                // rules the invoice out.
                const auto product = backend().shop().find("products", line.productId);
                stocked = stocked && product && product->value("quantity", qint64(0)) > 0;
            }
            if (stocked)
                index = int(i);
        }
        QVERIFY(index >= 0);
        const InvoiceModel first = loaded().invoices[std::size_t(index)];
        const QString path = kPath + QStringLiteral("/") + QString::number(first.id);
        Fault late;
        // Three seconds hold back the read of this one invoice, long enough to open the panel and
        // press edit before it lands.
        late.delayMs = 3000;
        backend().script("GET", path, late);
        // The invoice may lie outside the view, where the list need not have a widget for it;
        // scrolling there first makes row(index) available.
        m_view->list()->scrollToIndex(index);
        QTRY_VERIFY(row(index));
        Q_EMIT row(index)->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_view->sidePanel()->currentWidth(), 380, 5000);
        auto *details = qobject_cast<InvoiceDetailsView *>(m_view->panelFrame()->body());
        QVERIFY(details);
        QTRY_VERIFY_WITH_TIMEOUT(details->isRefreshing(), 5000);
        // Together with isRefreshing() this proves the read has started and not finished, which is
        // the moment the test is about.
        QCOMPARE(details->refreshesDone(), 0);
        m_view->panelFrame()->editButton()->click();
        // The ten seconds allow for the three-second delay, since the editor may have to wait for
        // the details.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->topDialog() && m_screen->topDialog()->findChild<CreateInvoiceView *>(), 10000);
        const CreateInvoiceView *editor = m_screen->topDialog()->findChild<CreateInvoiceView *>();
        QCOMPARE(editor->draft().cart().size(), first.items.size());
        for (const CartEntry &entry : editor->draft().cart()) {
            const qint64 onHand = backend().shop().find("products", entry.productId)->value("quantity", qint64(0));
            // With nothing on hand the limit would equal the line's own quantity, and the right
            // copy could not be told from the wrong one: 0 + 2 is 2, while 5 + 2 is 7.
            QVERIFY(onHand > 0);
            QCOMPARE(entry.stock, onHand + entry.quantity);
        }
        m_screen->topDialog()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->selectedInvoice(), 5000);
    }

    // Narrow window: a payment or an edit made on an invoice's page shows in the list on coming
    // back (page 1 of its type read again), as the desktop panel's does.
    void aChangeOnTheNarrowPageReloadsTheList_data()
    {
        QTest::addColumn<bool>("payment");
        QTest::newRow("payment") << true;
        QTest::newRow("edit") << false;
    }

    void aChangeOnTheNarrowPageReloadsTheList()
    {
        QFETCH(bool, payment);
        open({960, 700});
        int index = -1;
        // Needs an amount still open, or there would be nothing to pay, and at least one line, so
        // that the editor has something to save.
        for (std::size_t i = 0; i < loaded().invoices.size() && index < 0; ++i)
            if (loaded().invoices[i].remaining > 0 && !loaded().invoices[i].items.empty())
                index = int(i);
        QVERIFY(index >= 0);
        const InvoiceModel invoice = loaded().invoices[std::size_t(index)];
        m_view->list()->scrollToIndex(index);
        QTRY_VERIFY(row(index));
        QTest::keyClick(row(index), Qt::Key_Return);
        InvoiceDetailsView *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = qobject_cast<InvoiceDetailsView *>(m_screen->navigator()->top())), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(page->refreshesDone() == 1, 15000);
        // Taken after the page's first read, so only the reload caused by coming back is measured.
        const int loads = firstPageLoads();
        if (payment) {
            QVERIFY(page->payButton());
            page->payButton()->click();
            PaymentFormView *form = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((form = qobject_cast<PaymentFormView *>(m_screen->navigator()->top())), 5000);
            form->amountField()->setFocus();
            // Pays exactly what is open, written with two decimals: 12.5 is typed as "12.50".
            typeText(form->amountField(), QString::number(invoice.remaining, 'f', 2));
            // The button becomes usable only once the typed amount is accepted, so the click has
            // to wait for it.
            QTRY_VERIFY(form->submitButton()->isEnabled());
            QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        } else {
            page->editInvoice();
            CreateInvoiceView *editor = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((editor = qobject_cast<CreateInvoiceView *>(m_screen->navigator()->top())), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(editor->saveButton()->isEnabled(), 10000);
            // paid in full from the editor
            editor->paidField()->setFocus();
            // The field may already hold the amount paid so far; selecting it makes the typing
            // replace it instead of adding digits to it.
            editor->paidField()->selectAll();
            const std::optional<qint64> total = editor->draft().totalCents();
            QVERIFY(total.has_value());
            // The draft counts in cents, so 4875 is typed as "48.75".
            typeText(editor->paidField(), QString::number(double(*total) / 100.0, 'f', 2));
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        }
        // Both ways return to the details page and not to the list, so the rest of the test is the
        // same for the two rows.
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->navigator()->top(), static_cast<QWidget *>(page), 15000);
        // The first read came when the page opened; the second must follow the change, and brings
        // the new status.
        QTRY_VERIFY_WITH_TIMEOUT(page->refreshesDone() == 2, 15000);
        QCOMPARE(page->currentInvoice().status, QStringLiteral("paid"));
        m_screen->navigator()->pop();
        QTRY_COMPARE(m_screen->navigator()->top(), static_cast<QWidget *>(m_view));
        QTRY_COMPARE_WITH_TIMEOUT(firstPageLoads(), loads + 1, 10000);
        waitLoaded();
        // Without this flag the loop would pass when the invoice is missing from the list
        // altogether.
        bool found = false;
        for (const InvoiceModel &shown : loaded().invoices) {
            if (shown.id == invoice.id) {
                found = true;
                QCOMPARE(shown.status, QStringLiteral("paid"));
            }
        }
        QVERIFY(found);
    }

    void theDesktopActions()
    {
        open({1280, 800});
        m_view->toggleButton(false)->click();
        waitLoaded();
        // The names are the action row's own, and the types follow the purchases side chosen
        // above.
        for (const auto &[name, type] : {std::pair{"return", "purchase_return"}, std::pair{"invoice", "purchase"}}) {
            // Counts loads of page 1 only, as the grid may ask for further pages in the meantime.
            const int requests = firstPageLoads();
            m_view->actionButton(QString::fromLatin1(name))->click();
            QTRY_VERIFY_WITH_TIMEOUT(m_screen->topDialog(), 5000);
            QCOMPARE(m_screen->topDialog()->findChild<CreateInvoiceView *>()->draft().type(),
                     QString::fromLatin1(type));
            m_screen->topDialog()->reject();
            QTRY_COMPARE_WITH_TIMEOUT(firstPageLoads(), requests + 1, 10000);
            waitLoaded();
        }
        const int requests = firstPageLoads();
        m_view->actionButton(QStringLiteral("payment"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->topDialog() && m_screen->topDialog()->findChild<PaymentFormView *>(), 5000);
        m_screen->topDialog()->reject();
        QTRY_VERIFY(!m_screen->topDialog());
        // Leaves time for a reload that should not come: unlike the two editors, a payment dialog
        // dismissed unsaved leaves the list as it is.
        QTest::qWait(200);
        QCOMPARE(firstPageLoads(), requests);
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sale");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("panel");
        // Two sizes by four statuses by two types give 16 rows, and the two with a panel make 18;
        // the sizes cover the desktop and the narrow layout.
        for (const QSize size : {QSize(1280, 800), QSize(960, 700)}) {
            const QString w = QString::number(size.width());
            for (const char *status : {"all", "paid", "partial", "unpaid"}) {
                // The tag also names the picture, for example "invoices_sales_all_1280", so tags
                // must stay unique.
                QTest::addRow("invoices_sales_%s_%s", status, qPrintable(w)) << size << true << QString::fromLatin1(status) << false;
                QTest::addRow("invoices_purchases_%s_%s", status, qPrintable(w)) << size << false << QString::fromLatin1(status) << false;
            }
        }
        QTest::newRow("invoices_grid_panel_1280") << QSize(1280, 800) << true << QStringLiteral("all") << true;
        QTest::newRow("invoices_grid_panel_1600") << QSize(1600, 900) << true << QStringLiteral("all") << true;
    }

    // A return stands first in both lists (its date is the newest).
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, sale);
        QFETCH(QString, status);
        QFETCH(bool, panel);
        // Added before the view opens. The statuses decide where they appear: the sale return
        // under "all" and "partial", the purchase return under "all" and "unpaid".
        addReturn("sale_return", "partial", 20.0);
        addReturn("purchase_return", "unpaid", 48.75);
        open(size);
        // The type comes before the status, because switching the toggle sets the status back to
        // "all".
        if (!sale) {
            m_view->toggleButton(false)->click();
            waitLoaded();
        }
        if (status != QLatin1String("all")) {
            m_view->chip(status)->click();
            waitLoaded();
        }
        if (panel) {
            // Row 0 is the return, so the second card is opened to show an ordinary invoice in the
            // panel.
            Q_EMIT row(1)->clicked();
            QTRY_COMPARE_WITH_TIMEOUT(m_view->sidePanel()->currentWidth(), 380, 5000);
            // The picture waits for the details to be read, so it does not catch them half filled.
            QTRY_VERIFY_WITH_TIMEOUT(m_view->panelDetails()->refreshesDone() == 1, 15000);
        }
        // A short pause lets the last repaints settle before the picture is taken.
        QTest::qWait(150);
        m_screen->screenshot(QString::fromLatin1(QTest::currentDataTag()));
    }
};

// Supplies main() with the application object that initTestCase() needs. The .moc include after it
// is required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestInvoiceListView)
#include "tst_invoice_list_view.moc"
