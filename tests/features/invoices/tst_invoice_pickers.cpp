// The invoice editor's person and product pickers against the test back end: the debounced
// search, the paging, the dropping of answers that belong to an older search (first pages and
// next pages), the price each invoice type shows, the ticks and their order, and what the
// person field shows once someone is chosen.
#include "core/widgets/app_theme.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_placeholder.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "features/invoices/presentation/widgets/invoice_person_dropdown.h"
#include "features/invoices/presentation/widgets/invoice_product_search_dialog.h"
#include "features/invoices/presentation/widgets/invoice_search_screen.h"
#include "features/products/data/repositories/products_repository.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "core/di/service_locator.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "support/accessibility_probe.h"
#include "support/await_task.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <map>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
const QString kProducts = QStringLiteral("/api/products");
const QString kCustomers = QStringLiteral("/api/customers");
const QString kSuppliers = QStringLiteral("/api/suppliers");

QByteArray body(const json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// A page of `count` products named after `prefix`.
json productPage(int count, const std::string &prefix, int firstId = 1)
{
    json rows = json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"id", firstId + i}, {"name", prefix + std::to_string(firstId + i)}, {"quantity", 5},
                        {"sell_price", 10.5}, {"buy_price", 7}});
    return {{"data", rows}};
}
} // namespace

class TestInvoicePickers : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ScreenFixture> m_screen;
    QWidget *m_host = nullptr;
    std::vector<std::vector<json>> m_confirmed;

    TestBackend &backend() { return m_shop->backend(); }

    InvoiceSearchScreen *screen() const
    {
        return m_screen ? m_screen->window()->findChild<InvoiceSearchScreen *>() : nullptr;
    }

    bool idle() const { return screen() && !screen()->isLoading() && !screen()->isLoadingMore(); }

    // The product picker of a `type` invoice over a bare page, in a window so low that a page of
    // ten overflows it by more than the 200 pixels that ask for the next page.
    InvoiceSearchScreen *openProducts(const QString &type, QSize size = {960, 360})
    {
        m_confirmed.clear();
        m_host = new QWidget;
        m_screen = std::make_unique<ScreenFixture>(m_host, size);
        InvoiceProductSearchDialog::show(m_host, type, [this](const std::vector<json> &products) {
            m_confirmed.push_back(products);
        }, QColor(0x05, 0x96, 0x69));
        QTest::qWaitFor([this] { return screen() != nullptr; }, 5000);
        return screen();
    }

    QStringList productSearches() const
    {
        QStringList texts;
        for (const HttpRequest &request : m_shop->backend().requests())
            if (request.path == kProducts)
                texts << request.queryValue(QStringLiteral("search")).value_or(QStringLiteral("<none>")) + QLatin1Char('#')
                             + request.queryValue(QStringLiteral("page")).value_or(QString());
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        QApplication::setQuitOnLastWindowClosed(false);
        InvoiceSearchScreen::setSearchDelay(80ms);
    }

    void init() { m_shop = std::make_unique<ShopFixture>(); }

    void cleanup()
    {
        m_screen.reset();
        m_shop.reset();
    }

    // The sell price on sales and sale returns, the buy price on purchases; "price" stands in for
    // a missing one, never for an unreadable one.
    void eachTypeShowsItsPrice_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("prices");
        QTest::newRow("sale") << "sale" << QStringList{"10.5 $", "4.0 $", "0.0 $"};
        QTest::newRow("sale_return") << "sale_return" << QStringList{"10.5 $", "4.0 $", "0.0 $"};
        QTest::newRow("purchase") << "purchase" << QStringList{"7.0 $", "4.0 $", "2.0 $"};
        QTest::newRow("purchase_return") << "purchase_return" << QStringList{"7.0 $", "4.0 $", "2.0 $"};
    }
    void eachTypeShowsItsPrice()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, prices);
        backend().script("GET", kProducts, Fault::reply(body({{"data", json::array({
            {{"id", 1}, {"name", "أ"}, {"sell_price", 10.5}, {"buy_price", "7"}},
            {{"id", 2}, {"name", "ب"}, {"price", 4}},
            {{"id", 3}, {"name", "ج"}, {"sell_price", "abc"}, {"buy_price", 2}, {"price", 9}}})}})));
        openProducts(type);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() == 3, 15000);
        // every product is asked for, in stock or not
        const HttpRequest first = *backend().lastRequestTo(kProducts);
        QVERIFY(!first.queryValue(QStringLiteral("in_stock")));
        QCOMPARE(first.queryValue(QStringLiteral("search")), std::optional<QString>(QString()));
        for (int i = 0; i < 3; ++i) {
            QWidget *row = screen()->list()->widgetForIndex(i);
            QVERIFY(row);
            QVERIFY2(row->accessibleName().contains(prices[i]), qPrintable(row->accessibleName()));
        }
    }

    // Ticked rows go over in the order ticked, once, and the picker closes; the bar counts them.
    void ticksAreHandedOverInTheirOrder()
    {
        openProducts(QStringLiteral("sale"), QSize(960, 900));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() >= 6, 15000);
        QVERIFY(!screen()->confirmButton()->isVisible());
        for (int index : {3, 1, 5, 0, 0})
            screen()->activate(index);  // 0 ticked and unticked again
        QVERIFY(screen()->confirmButton()->isVisible());
        QCOMPARE(screen()->confirmButton()->text(), QStringLiteral("إضافة 3 منتجات"));
        QVERIFY(screen()->list()->widgetForIndex(3)->accessibleName().endsWith(QStringLiteral("، محدد")));
        const std::vector<json> rows = screen()->rows();
        QTest::mouseClick(screen()->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen() || !screen()->isVisible());
        QCOMPARE(m_confirmed.size(), std::size_t(1));
        QCOMPARE(m_confirmed[0], (std::vector<json>{rows[3], rows[1], rows[5]}));
    }

    // With the keyboard: the search field has the focus, Down enters the list, the arrows move and
    // Space ticks; the list is one Tab stop, so Tab goes on to the confirm button (Shift+Tab back
    // to the search field), and Space there hands the ticked rows over.
    void theKeyboardTicksAndConfirms()
    {
        openProducts(QStringLiteral("sale"), QSize(960, 900));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() >= 6, 15000);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen()->searchField()));
        QTest::keyClick(screen()->searchField(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), screen()->list()->widgetForIndex(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(screen()->ticked(), (std::vector<int>{1, 2}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen()->searchField()));
        QTest::keyClick(screen()->searchField(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen()->confirmButton()));
        const std::vector<json> rows = screen()->rows();
        QTest::keyClick(screen()->confirmButton(), Qt::Key_Space);
        QTRY_VERIFY(!screen() || !screen()->isVisible());
        QCOMPARE(m_confirmed, (std::vector<std::vector<json>>{{rows[1], rows[2]}}));
    }

    // At the smaller window the fonts grow more than the height: a row still holds its name and
    // its price with room above and below.
    void aRowHoldsItsTwoLinesAtBothSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x700") << QSize(960, 700);
    }
    void aRowHoldsItsTwoLinesAtBothSizes()
    {
        QFETCH(QSize, size);
        openProducts(QStringLiteral("sale"), size);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !screen()->rows().empty() && screen()->list()->widgetForIndex(0), 15000);
        const int texts = QFontMetrics(AppTheme::font(14, QFont::Bold)).height() + QFontMetrics(AppTheme::font(12, QFont::Bold)).height();
        QVERIFY2(screen()->list()->widgetForIndex(0)->height() >= texts + 12,
                 qPrintable(QStringLiteral("%1 < %2").arg(screen()->list()->widgetForIndex(0)->height()).arg(texts + 12)));
    }

    void untickingEveryRowHidesTheBarAndTheBackArrowHandsNothingOver()
    {
        openProducts(QStringLiteral("purchase"));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !screen()->rows().empty(), 15000);
        screen()->activate(0);
        screen()->activate(0);
        QVERIFY(!screen()->confirmButton()->isVisible());
        QTest::mouseClick(screen()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen() || !screen()->isVisible());
        QVERIFY(m_confirmed.empty());
    }

    // Scrolled to its end the list asks for the next page; ticks stay; a search drops them, and
    // two quick keystrokes make one request with the whole text.
    void pagesAndDebouncedSearch()
    {
        openProducts(QStringLiteral("sale"));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() == 10, 15000);
        QTRY_COMPARE(m_screen->window()->focusWidget(), screen()->searchField());
        screen()->activate(2);
        QScrollBar *bar = screen()->list()->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), screen()->page() >= 2 && idle()), 15000);
        QVERIFY(screen()->rows().size() > 10);
        QCOMPARE(screen()->ticked(), std::vector<int>{2});
        backend().clearRequests();
        typeText(screen()->searchField(), QStringLiteral("ab"));
        typeText(screen()->searchField(), QStringLiteral("c"));
        QTRY_VERIFY_WITH_TIMEOUT(backend().requestCount(kProducts) >= 1 && idle(), 15000);
        QTest::qWait(200);
        QCOMPARE(productSearches(), QStringList{QStringLiteral("abc#1")});
        QVERIFY(screen()->ticked().empty());
        QCOMPARE(screen()->bodyName(), QStringLiteral("empty"));
        QCOMPARE(screen()->emptyText()->text(), QStringLiteral("لا توجد نتائج لبحثك"));
        QCOMPARE(screen()->addButton()->text(), QStringLiteral("إضافة منتج جديد"));
        // the clear button lists everything again after the pause
        QTest::mouseClick(screen()->clearButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() == 10, 15000);
        QCOMPARE(productSearches().last(), QStringLiteral("#1"));
    }

    // A slow first page of an older search is dropped whatever it holds.
    void anOlderSearchsFirstPageIsDropped()
    {
        openProducts(QStringLiteral("sale"));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !screen()->rows().empty(), 15000);
        Fault slow = Fault::reply(body(productPage(3, "قديم")));
        slow.delayMs = 700;
        backend().script("GET", kProducts, slow);
        typeText(screen()->searchField(), QStringLiteral("x"));
        QTRY_VERIFY_WITH_TIMEOUT(productSearches().last() == QStringLiteral("x#1"), 15000);
        backend().script("GET", kProducts, Fault::reply(body(productPage(2, "جديد"))));
        typeText(screen()->searchField(), QStringLiteral("y"));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() == 2, 15000);
        QTest::qWait(900);  // the slow answer has come and gone
        QCOMPARE(screen()->rows().size(), std::size_t(2));
        QCOMPARE(screen()->rows()[0]["name"], json("جديد1"));
        QCOMPARE(screen()->searchQuery(), QStringLiteral("xy"));
    }

    // A next page asked for before a newer search lands without effect: the new search keeps its
    // rows, its page, its ticks, and can still load its own next page.
    void anOlderSearchsNextPageIsDropped()
    {
        openProducts(QStringLiteral("sale"));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() == 10, 15000);
        Fault slow = Fault::reply(body(productPage(10, "قديم", 500)));
        slow.delayMs = 700;
        backend().script("GET", kProducts, slow);
        screen()->loadMore();
        QVERIFY(screen()->isLoadingMore());
        QTRY_VERIFY_WITH_TIMEOUT(productSearches().last() == QStringLiteral("#2"), 15000);
        backend().script("GET", kProducts, Fault::reply(body(productPage(10, "جديد", 100))));
        typeText(screen()->searchField(), QStringLiteral("z"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen()->isLoading() && screen()->rows().size() == 10
                                     && screen()->rows()[0]["name"] == json("جديد100"), 15000);
        screen()->activate(4);
        QTest::qWait(900);  // the old page 2 has landed by now
        QCOMPARE(screen()->rows().size(), std::size_t(10));
        QCOMPARE(screen()->page(), 1);
        QCOMPARE(screen()->ticked(), std::vector<int>{4});
        QVERIFY(!screen()->isLoadingMore());
        backend().script("GET", kProducts, Fault::reply(body(productPage(3, "جديد", 110))));
        screen()->loadMore();
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() == 13, 15000);
        QCOMPARE(screen()->page(), 2);
        QCOMPARE(productSearches().last(), QStringLiteral("z#2"));
        QVERIFY(!screen()->hasMore());
    }

    // A failed next page keeps the rows and is asked for again; a failed first page shows the
    // empty view with its add button.
    void failuresShowNoMessage()
    {
        m_shop->breakCache();
        openProducts(QStringLiteral("sale"));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() == 10, 15000);
        m_shop->goOffline(kProducts);
        screen()->loadMore();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 15000);
        QCOMPARE(screen()->rows().size(), std::size_t(10));
        QCOMPARE(screen()->page(), 1);
        backend().clearFaults();
        screen()->loadMore();
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->page() == 2, 15000);
        m_shop->goOffline(kProducts);
        typeText(screen()->searchField(), QStringLiteral("q"));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->bodyName() == QLatin1String("empty"), 15000);
        QVERIFY(screen()->addButton()->isVisible());
    }

    // A next page that fails while the cache holds nothing for it (it was never fetched) is no
    // end of the list: the rows stay and the next scroll to the end loads it from the back end.
    void aFailedNextPageTheCacheDoesNotHoldIsAskedForAgain_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::newRow("server error") << QByteArray("{\"message\": \"down\"}") << 500;
        QTest::newRow("unreadable reply") << QByteArray("[1, 2, 3]") << 200;
    }
    void aFailedNextPageTheCacheDoesNotHoldIsAskedForAgain()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        openProducts(QStringLiteral("sale"));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() == 10, 15000);
        const std::vector<json> first = screen()->rows();
        Fault fails = Fault::reply(reply, status);
        fails.whenQuery = QPair<QString, QString>(QStringLiteral("page"), QStringLiteral("2"));
        backend().script("GET", kProducts, fails);
        QScrollBar *bar = screen()->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(productSearches().last() == QStringLiteral("#2") && idle(), 15000);
        QCOMPARE(screen()->rows(), first);
        QVERIFY2(screen()->hasMore(), "a failed next page must not end the list");
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->page() == 2, 15000);
        QCOMPARE(productSearches(), (QStringList{QStringLiteral("#1"), QStringLiteral("#2"), QStringLiteral("#2")}));
        // the rows of both pages in the back end's order, none twice
        const std::vector<json> second = awaitTask(sl.get<ProductsRepository>().getProducts(2));
        std::vector<json> expected = first;
        expected.insert(expected.end(), second.begin(), second.end());
        QCOMPARE(screen()->rows(), expected);
    }

    // A sale return lists customers and a purchase return suppliers; the search narrows by name
    // or phone on the client too, and keeps paging by what the back end sent.
    void thePersonPickerListsTheTypesPeople_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("path");
        QTest::newRow("sale_return") << "sale_return" << kCustomers;
        QTest::newRow("purchase_return") << "purchase_return" << kSuppliers;
    }
    void thePersonPickerListsTheTypesPeople()
    {
        QFETCH(QString, type);
        QFETCH(QString, path);
        auto *customers = new CustomersBloc(sl.get<CustomersRepository>());
        auto *suppliers = new SuppliersBloc(sl.get<SuppliersRepository>());
        std::optional<std::pair<qint64, QString>> picked;
        m_host = new QWidget;
        auto *column = new QVBoxLayout(m_host);
        auto *dropdown = new InvoicePersonDropdown(type, QColor(0xEF, 0x44, 0x44), std::nullopt,
                                                   type.contains(QLatin1String("sale")) ? QStringLiteral("الزبون") : QStringLiteral("المورد"),
                                                   [&picked](qint64 id, const QString &name) { picked = {id, name}; },
                                                   customers, suppliers, m_host);
        column->addWidget(dropdown);
        column->addStretch(1);
        customers->setParent(m_host);
        suppliers->setParent(m_host);
        m_screen = std::make_unique<ScreenFixture>(m_host, QSize(960, 360));
        customers->add(LoadCustomers{});
        suppliers->add(LoadSuppliers{});
        QTRY_VERIFY_WITH_TIMEOUT(!dropdown->isShowingPlaceholder(), 15000);
        QCOMPARE(dropdown->shownName(), QStringLiteral("اختر من القائمة..."));
        backend().clearRequests();
        QTest::mouseClick(dropdown->field(), Qt::LeftButton);
        QTRY_VERIFY(screen());
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() == 10, 15000);
        QCOMPARE(backend().requestCount(path), 1);
        // ten from the back end of which the search keeps fewer: paging goes on by the ten
        Fault page = Fault::reply(body({{"data", json::array({{{"id", 71}, {"name", "سامر"}, {"phone", "0944"}},
                                                              {{"id", 72}, {"name", "ليلى"}, {"phone", "0988"}},
                                                              {{"id", 73}, {"name", "x"}}, {{"id", 74}, {"name", "x"}},
                                                              {{"id", 75}, {"name", "x"}}, {{"id", 76}, {"name", "x"}},
                                                              {{"id", 77}, {"name", "x"}}, {{"id", 78}, {"name", "x"}},
                                                              {{"id", 79}, {"name", "x"}}, {{"id", 80}, {"name", "x"}}})}}));
        backend().script("GET", path, page);
        typeText(screen()->searchField(), QStringLiteral("098"));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() == 1, 15000);
        // the one row left cannot be scrolled: the next page is asked for by itself
        QTRY_VERIFY_WITH_TIMEOUT(backend().lastRequestTo(path)->queryValue(QStringLiteral("page")) == QStringLiteral("2"), 15000);
        QCOMPARE(backend().lastRequestTo(path)->queryValue(QStringLiteral("search")), std::optional<QString>(QStringLiteral("098")));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 15000);
        // a person found by a search: the field shows the name handed back
        QTest::keyClick(screen()->searchField(), Qt::Key_Down);
        QTRY_VERIFY(screen()->list()->widgetForIndex(0)->hasFocus());
        QTest::keyClick(screen()->list()->widgetForIndex(0), Qt::Key_Return);
        QTRY_VERIFY(!screen() || !screen()->isVisible());
        QCOMPARE(picked, (std::optional<std::pair<qint64, QString>>({72, QStringLiteral("ليلى")})));
        QCOMPARE(dropdown->shownName(), QStringLiteral("ليلى"));
        QCOMPARE(dropdown->field()->text(), QStringLiteral("ليلى"));
    }

    // Two customers of one name (the demo shop's two "هبة الشامي", one owing 277, the other
    // nothing) are told apart in the editor's person search by their phones, painted and read
    // out; the one already chosen carries the mark. At both window sizes.
    void namesakesAreToldApartByTheirPhones_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x700") << QSize(960, 700);
    }
    void namesakesAreToldApartByTheirPhones()
    {
        QFETCH(QSize, size);
        auto *customers = new CustomersBloc(sl.get<CustomersRepository>());
        m_host = new QWidget;
        auto *column = new QVBoxLayout(m_host);
        auto *dropdown = new InvoicePersonDropdown(QStringLiteral("sale"), QColor(0x05, 0x96, 0x69), 6,
                                                   QStringLiteral("الزبون"), [](qint64, const QString &) {}, customers,
                                                   nullptr, m_host);
        column->addWidget(dropdown);
        column->addStretch(1);
        customers->setParent(m_host);
        m_screen = std::make_unique<ScreenFixture>(m_host, size);
        customers->add(LoadCustomers{});
        QTRY_VERIFY_WITH_TIMEOUT(!dropdown->isShowingPlaceholder(), 15000);
        QTest::mouseClick(dropdown->field(), Qt::LeftButton);
        QTRY_VERIFY(screen());
        typeText(screen()->searchField(), QStringLiteral("هبة الشامي"));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->searchQuery() == QStringLiteral("هبة الشامي")
                                     && screen()->rows().size() == 2 && screen()->list()->widgetForIndex(1),
                                 15000);
        const std::map<qint64, QString> phones{{6, QStringLiteral("0925606349")}, {51, QStringLiteral("0969501409")}};
        for (int index : {0, 1}) {
            QWidget *row = screen()->list()->widgetForIndex(index);
            const qint64 id = screen()->rows().at(std::size_t(index)).value("id", qint64(0));
            QVERIFY2(phones.count(id), qPrintable(QString::number(id)));
            const QString phone = phones.at(id);
            QVERIFY2(a11y::paintedTexts(row).contains(phone), qPrintable(a11y::paintedTexts(row).join(QLatin1Char('|'))));
            QVERIFY2(row->accessibleName().contains(QStringLiteral("هبة الشامي")) && row->accessibleName().contains(phone),
                     qPrintable(row->accessibleName()));
            QCOMPARE(row->accessibleName().endsWith(QStringLiteral("تم الاختيار")), id == 6);
            QVERIFY(a11y::onScreen(row));
        }
        QVERIFY(screen()->list()->widgetForIndex(0)->accessibleName() != screen()->list()->widgetForIndex(1)->accessibleName());
        const QStringList unspoken = a11y::unspokenTexts(a11y::shownWindows());
        QVERIFY2(unspoken.isEmpty(), qPrintable(unspoken.join(QLatin1Char('\n'))));
        m_screen->screenshot(QStringLiteral("invoice_person_namesakes_%1x%2").arg(size.width()).arg(size.height()));
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x700") << QSize(960, 700);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        openProducts(QStringLiteral("sale"), size);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && screen()->rows().size() >= 10, 15000);
        screen()->activate(0);
        screen()->activate(2);
        m_screen->screenshot(QStringLiteral("invoice_product_picker") + suffix);
    }
};

QTEST_MAIN(TestInvoicePickers)
#include "tst_invoice_pickers.moc"
