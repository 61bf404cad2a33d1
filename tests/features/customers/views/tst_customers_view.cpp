// The customers screen against the test back end, in both layouts: what the list and the grid
// show, the delayed search, paging, pull-to-refresh and retry, the side panel with edit and
// delete, the add buttons and the cached list without a connection.
#include "core/di/service_locator.h"
#include "core/widgets/app_bar_add_button.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_search_bar.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/list_content_area.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "features/customers/presentation/views/customer_details_view.h"
#include "features/customers/presentation/views/customer_form_view.h"
#include "features/customers/presentation/views/customers_view.h"
#include "features/customers/presentation/widgets/customer_list_item.h"
#include "kit/bloc/bloc.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/side_panel.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
// Both the filter over the recorded requests and the target of the scripted faults, so it has to
// be the path the customers list is loaded from.
const QString kPath = QStringLiteral("/api/customers");
}

// Apart from debtDisplay(), which calls two static functions, the tests open the view, wait for
// showsList(), drive real widgets, and then compare the screen with the requests or records held
// by the test back end. Loading is asynchronous, so whatever depends on a reply is polled with the
// QTRY macros.
class TestCustomersView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    // Declared after the shop, so it is also destroyed before it if cleanup() has not already done
    // so.
    std::unique_ptr<ScreenFixture> m_screen;
    // A plain pointer into the open screen. It is handed to the ScreenFixture in open() and
    // nothing here deletes it, so it must not be used once m_screen is reset.
    CustomersView *m_view = nullptr;

    TestBackend &backend() { return m_shop->backend(); }

    // Returns without waiting for the first page, so callers wait for showsList() before they
    // touch rows or read the loaded state.
    CustomersView *open(QSize size)
    {
        m_view = new CustomersView;
        m_screen = std::make_unique<ScreenFixture>(m_view, size);
        return m_view;
    }

    // Checks the widget and the bloc together. Once it holds, std::get<CustomersLoaded> on the
    // state cannot throw, which the tests rely on directly after waiting for it.
    bool showsList() const
    {
        return m_view->content()->shown() == ListContentArea::Shown::list
               && std::holds_alternative<CustomersLoaded>(m_view->bloc()->state());
    }

    // Looks the tile up by object name on every call and gives null while the list has no tile for
    // that id. Tests therefore wait for it before using it, and call it again after a reload
    // instead of keeping the pointer.
    CustomerListItem *tile(qint64 id) const
    {
        return m_view->list()->findChild<CustomerListItem *>(QStringLiteral("customer_%1").arg(id));
    }

    int secondPageRequests() const
    {
        // Each comparison adds 0 or 1. A request without a page parameter compares unequal and is
        // not counted.
        int count = 0;
        for (const HttpRequest &request : m_shop->backend().requests())
            count += request.path == kPath && request.queryValue(QStringLiteral("page")) == QLatin1String("2");
        return count;
    }

    // The search texts of the first-page requests sent so far, oldest first.
    QStringList searches() const
    {
        QStringList texts;
        for (const HttpRequest &request : m_shop->backend().requests()) {
            if (request.path == kPath && request.queryValue(QStringLiteral("page")) == QLatin1String("1"))
                texts << request.queryValue(QStringLiteral("search")).value_or(QStringLiteral("<none>"));
        }
        return texts;
    }

    // Clicks the middle of the widget, in its own coordinates. A null widget is recorded as a
    // failure and ends this helper, but the calling test function carries on.
    void click(QWidget *widget)
    {
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        // Screens are opened and closed from test to test; without this, closing the last window
        // would ask the application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        // The waits below run up to 15 seconds, so notices must stay up longer than that to be
        // readable afterwards.
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
        // Short enough to keep the tests quick, but not zero, so there is still a pause for the
        // typing to be collected in.
        CustomersView::setSearchDelay(60ms);
    }

    // Qt Test runs this before each test function and again for each data row, so changes to the
    // shop or faults in one row do not reach the next.
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
    }

    // The screen goes first, while the back end that its view talks to still exists.
    void cleanup()
    {
        m_screen.reset();
        m_view = nullptr;
        m_shop.reset();
    }

    // A row shows the debt with its decimals, a card a whole number without the sign: -25.5 gives
    // "$ -25.5" and "$ 26". The 12.5 row pins the rounding of halves, as rounding to even would
    // give 12 instead of 13. Only a debt above zero counts as a debtor; zero and credit share the
    // green look.
    void debtDisplay_data()
    {
        QTest::addColumn<double>("debt");
        QTest::addColumn<QString>("rowAmount");
        QTest::addColumn<QString>("rowLabel");
        QTest::addColumn<QString>("cardAmount");
        QTest::addColumn<bool>("debtor");
        QTest::newRow("settled") << 0.0 << "$ 0.0" << "زبون" << "$ 0" << false;
        QTest::newRow("in credit") << -25.5 << "$ -25.5" << "زبون" << "$ 26" << false;
        QTest::newRow("a debtor") << 1200.75 << "$ 1200.75" << "عليه دين" << "$ 1201" << true;
        QTest::newRow("a half") << 12.5 << "$ 12.5" << "عليه دين" << "$ 13" << true;
    }

    void debtDisplay()
    {
        QFETCH(double, debt);
        QFETCH(QString, rowAmount);
        QFETCH(QString, rowLabel);
        QFETCH(QString, cardAmount);
        QFETCH(bool, debtor);
        // The empty name and the absent phone are deliberate input: they bring out the fallback
        // avatar text and the "no number" subtitle checked below.
        const CustomerModel customer = CustomerModel::fromJson(json{{"id", 1}, {"name", ""}, {"debt", debt}});
        const AccountTileContent row = CustomerListItem::rowContent(customer);
        QCOMPARE(row.amount, rowAmount);
        QCOMPARE(row.label, rowLabel);
        QCOMPARE(row.amountColor, debtor ? AppColors::red : AppColors::green);
        QCOMPARE(row.subtitle, QStringLiteral("لا يوجد رقم"));
        QCOMPARE(row.avatarText, QStringLiteral("؟"));
        const AccountTileContent card = CustomerListItem::cardContent(customer);
        QCOMPARE(card.amount, cardAmount);
        QCOMPARE(card.amountTint, debtor ? AppColors::redTint : AppColors::greenTint);
    }

    // One size on each side of the switch between the two layouts.
    void showsTheShopsCustomers_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("1280x800") << QSize(1280, 800) << true;
        QTest::newRow("960x700") << QSize(960, 700) << false;
    }

    void showsTheShopsCustomers()
    {
        QFETCH(QSize, size);
        QFETCH(bool, desktop);
        open(size);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QCOMPARE(m_view->isDesktopLayout(), desktop);
        QCOMPARE(m_view->appBar()->isVisible(), !desktop);
        QCOMPARE(m_view->floatingAddButton()->isVisible(), !desktop);
        QCOMPARE(m_view->desktopAddButton()->isVisible(), desktop);
        QCOMPARE(m_view->list()->isGridMode(), desktop);
        // The tiles may come after the list itself is on show, so this wait has to precede the
        // lines that dereference tile(3).
        QTRY_VERIFY(tile(3));
        QCOMPARE(tile(3)->shape(), desktop ? AccountTile::Shape::card : AccountTile::Shape::row);
        QCOMPARE(tile(3)->content().title, QStringLiteral("فادي العمر"));
        QCOMPARE(tile(3)->content().amount, desktop ? QStringLiteral("$ 111") : QStringLiteral("$ 111.0"));
        QVERIFY(tile(3)->accessibleName().contains(QStringLiteral("فادي العمر")));
        if (desktop)  // the whole width for the grid: more than 1200 pixels
            QCOMPARE(m_view->list()->columnCount(), 4);
        m_screen->screenshot(QStringLiteral("customers_list_%1x%2").arg(size.width()).arg(size.height()));
    }

    void searchWaitsForThePause()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        // Drops the initial load from the record, so that searches() starts empty and holds just
        // what the typing causes.
        backend().clearRequests();
        QLineEdit *field = m_view->searchBar()->lineEdit();
        field->setFocus();
        typeText(field, QStringLiteral("فاد"));
        // The whole list is compared, so a request per keystroke would fail: "ف" would come first
        // and the list could not become the single expected text.
        QTRY_COMPARE_WITH_TIMEOUT(searches(), QStringList{QStringLiteral("فاد")}, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        for (const CustomerModel &c : std::get<CustomersLoaded>(m_view->bloc()->state()).customers)
            QVERIFY(c.name.contains(QStringLiteral("فاد")));
        // an emptied field loads everybody again
        field->selectAll();
        // With everything selected, one Backspace empties the field in a single change, so no
        // shorter search text comes in between.
        QTest::keyClick(field, Qt::Key_Backspace);
        // The parentheses keep the comma inside the braces from splitting the macro's arguments.
        QTRY_COMPARE_WITH_TIMEOUT(searches(), (QStringList{QStringLiteral("فاد"), QString()}), 15000);
    }

    void refreshAndRetryLoadEverybody()
    {
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        typeText(m_view->searchBar()->lineEdit(), QStringLiteral("zz-nobody"));
        QTRY_VERIFY_WITH_TIMEOUT(m_view->content()->emptyState(), 15000);
        QCOMPARE(m_view->content()->emptyState()->message(), QStringLiteral("لا يوجد زبائن مطابقين للبحث"));
        m_screen->screenshot(QStringLiteral("customers_empty_960x700"));
        backend().clearRequests();
        // The refresh asks with an empty search although the field still holds its text, so
        // afterwards the full list is shown under "zz-nobody".
        m_view->content()->findChild<PullToRefresh *>()->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(searches(), QStringList{QString()}, 15000);
        QCOMPARE(m_view->searchBar()->text(), QStringLiteral("zz-nobody"));
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);

        // a failed list, with nothing cached to answer: the error with its retry
        m_shop->breakCache();
        m_shop->goOffline(kPath);
        m_view->content()->findChild<PullToRefresh *>()->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(m_view->content()->errorState(), 15000);
        QVERIFY(!m_screen->notices().isEmpty());
        // Lifting the fault lets the retry be answered, and clearing the record leaves the retry's
        // own request as the single entry compared at the end.
        backend().clearFaults();
        backend().clearRequests();
        click(m_view->content()->errorState()->retryButton());
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QCOMPARE(searches(), QStringList{QString()});
    }

    void pagesOnScroll()
    {
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        Fault slow;
        // Holds the reply back long enough for the polling below to catch the loader before the
        // page arrives.
        slow.delayMs = 400;
        backend().script("GET", kPath, slow);
        QScrollBar *bar = m_view->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // while the next page loads, the list ends with the loader
        QTRY_VERIFY_WITH_TIMEOUT(m_view->list()->isFooterVisible(), 15000);
        // Pages hold ten customers here, so the second one brings the count from 10 to 20.
        QTRY_COMPARE_WITH_TIMEOUT(m_view->list()->count(), 20, 15000);
        QVERIFY(!m_view->list()->isFooterVisible());
        QCOMPARE(backend().lastRequestTo(kPath)->queryValue(QStringLiteral("page")), QStringLiteral("2"));
    }

    // A next page that fails while the cache holds nothing for it: an error notice, the list
    // stays on show and open for more, and asks for the page again only when scrolled to.
    void aFailedNextPageKeepsTheListAndIsAskedForOncePerScroll()
    {
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        Fault down = Fault::reply("{\"message\": \"down\"}", 503);
        // Limits the fault to requests for page 2; the first page would still be answered.
        down.whenQuery = QPair<QString, QString>(QStringLiteral("page"), QStringLiteral("2"));
        backend().script("GET", kPath, Fault::sticky(down));
        QScrollBar *bar = m_view->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(secondPageRequests(), 1, 15000);
        // The count above is reached when the request is sent. This waits until the failure has
        // been handled too, with no bloc handler left running.
        QTRY_VERIFY_WITH_TIMEOUT(BlocBase::runningHandlers() == 0 && showsList(), 15000);
        // A repeat that the list started by itself needs time to show up. Without the pause, the
        // count of 1 below would prove little.
        QTest::qWait(300);
        QCOMPARE(secondPageRequests(), 1);
        QVERIFY(showsList());
        QCOMPARE(m_view->list()->count(), 10);
        const auto *loaded = std::get_if<CustomersLoaded>(&m_view->bloc()->state());
        QVERIFY(loaded);
        // hasMore has to survive the failure, because the scroll further down relies on the list
        // still asking for page 2.
        QVERIFY2(loaded->hasMore, "a failed next page must not end the list");
        // scrolled to the end again, once the back end answers: the page comes
        backend().clearFaults();
        // The bar already stands at its end, and setting an unchanged value emits no signal. Going
        // to 0 first makes the next line a real scroll.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(m_view->list()->count(), 20, 15000);
        // The failed request and the successful one; the record is not cleared in this test.
        QCOMPARE(secondPageRequests(), 2);
    }

    void theCachedListShowsOffline()
    {
        open({1280, 800});
        // A short first page asks for the next one by itself, a layout pass after it shows: the
        // list has settled when nothing runs and no further page was asked for a while later.
        const auto loadedPage = [this] {
            // 0 stands for "no list loaded", and settledList() does not accept it as a settled
            // page.
            const auto *loaded = std::get_if<CustomersLoaded>(&m_view->bloc()->state());
            return loaded ? loaded->currentPage : 0;
        };
        // Reads the page number, waits 300 ms and reads it again. If page 1 was read and page 2
        // arrived in the pause, the numbers differ and the next try starts from 2; if that stays,
        // the list has settled. Gives false when the list is not idle within 15 seconds, or after
        // 20 tries.
        const auto settledList = [this, &loadedPage] {
            for (int tries = 0; tries < 20; ++tries) {
                if (!QTest::qWaitFor([this] { return showsList() && BlocBase::runningHandlers() == 0; }, 15000))
                    return false;
                const int page = loadedPage();
                QTest::qWait(300);
                if (showsList() && BlocBase::runningHandlers() == 0 && page != 0 && loadedPage() == page)
                    return true;
            }
            return false;
        };
        QVERIFY(settledList());
        // A copy, not a reference, since the refresh replaces the state it is read from.
        const auto before = std::get<CustomersLoaded>(m_view->bloc()->state()).customers;
        const int asked = backend().requestCount(kPath);
        m_shop->goOffline(kPath);
        m_view->content()->findChild<PullToRefresh *>()->refresh();
        // Without this wait settledList() could pass on the old list, before the refresh had sent
        // anything.
        QTRY_VERIFY_WITH_TIMEOUT(backend().requestCount(kPath) > asked, 15000);
        QVERIFY(settledList());
        QCOMPARE(std::get<CustomersLoaded>(m_view->bloc()->state()).customers, before);
        // the rows are the saved copy, and the screen says so
        QCOMPARE(m_screen->notices(), QStringList{QStringLiteral("تعذّر تحديث الزبائن: المعروض نسخة محفوظة قد تكون قديمة")});
    }

    void thePanelShowsTheSelectedCustomer()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && tile(3), 15000);
        click(tile(3));
        QVERIFY(m_view->selectedCustomer());
        QCOMPARE(m_view->selectedCustomer()->id, 3);
        // The selection is checked at once, but the width is polled because it may take a while to
        // reach its final value.
        QTRY_COMPARE(m_view->sidePanel()->currentWidth(), 380);
        QVERIFY(tile(3)->isSelected());
        // the panel takes a column away from the grid
        QTRY_COMPARE(m_view->list()->columnCount(), 3);
        auto *details = qobject_cast<CustomerDetailsView *>(m_view->panelFrame()->body());
        QVERIFY(details && details->isEmbedded());
        QCOMPARE(details->customer().id, 3);
        m_screen->screenshot(QStringLiteral("customers_panel_1280x800"));

        // a search that leaves the customer out keeps the panel on it
        typeText(m_view->searchBar()->lineEdit(), QStringLiteral("zz-nobody"));
        QTRY_VERIFY_WITH_TIMEOUT(m_view->content()->emptyState(), 15000);
        // The selected customer is held apart from the loaded list, so an empty search result does
        // not clear it.
        QCOMPARE(m_view->selectedCustomer()->id, 3);
        QVERIFY(m_view->sidePanel()->isOpen());
        click(m_view->panelFrame()->closeButton());
        QVERIFY(!m_view->selectedCustomer());
        QTRY_COMPARE(m_view->sidePanel()->currentWidth(), 0);
    }

    void deletingFromThePanel()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && tile(3), 15000);
        click(tile(3));
        click(m_view->panelFrame()->deleteButton());
        // The dialog is polled for first and fetched again on the next line, as the macro does not
        // hand back the pointer it tested.
        QTRY_VERIFY(qobject_cast<ConfirmDialog *>(m_screen->topDialog()));
        auto *dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog());
        QCOMPARE(dialog->text(), QStringLiteral("هل أنت متأكد من حذف هذا الزبون؟"));
        m_screen->screenshot(QStringLiteral("customers_delete_1280x800"));
        click(dialog->confirmButton());
        // the panel closes at once, before the outcome is known
        QTRY_VERIFY(!m_view->selectedCustomer());
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("تم حذف الزبون بنجاح")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        for (const CustomerModel &c : std::get<CustomersLoaded>(m_view->bloc()->state()).customers)
            QVERIFY(c.id != 3);
        // Looks at the back end's own records, so a tile merely dropped from the screen would not
        // pass. The local copy also makes begin() and end() belong to the same array.
        const json trash = backend().shop().trashOf("customers");
        QVERIFY(std::any_of(trash.begin(), trash.end(), [](const json &c) { return c["id"] == 3; }));
    }

    void editingFromThePanel()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && tile(4), 15000);
        click(tile(4));
        click(m_view->panelFrame()->editButton());
        QTRY_VERIFY(m_screen->topDialog() && m_screen->topDialog()->findChild<CustomerFormView *>());
        auto *form = m_screen->topDialog()->findChild<CustomerFormView *>();
        QVERIFY(form->isEdit());
        m_screen->screenshot(QStringLiteral("customer_form_edit_1280x800"));
        form->nameField()->setText(QStringLiteral("اسم جديد"));
        click(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->topDialog(), 15000);
        // the form's result reaches the screen after its dialog has gone
        QTRY_VERIFY(!m_view->selectedCustomer());
        // The order matters: tile(4) may be null while the reload replaces the rows, so it is
        // tested before its content is read. Each poll looks it up afresh.
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && tile(4) && tile(4)->content().title == QStringLiteral("اسم جديد"), 15000);
        QCOMPARE(backend().shop().find("customers", 4).value()["name"], json("اسم جديد"));
    }

    void theKeyboardOpensACustomer_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow: its page") << QSize(960, 700);
        QTest::newRow("desktop: the side panel") << QSize(1280, 800);
    }

    void theKeyboardOpensACustomer()
    {
        QFETCH(QSize, size);
        open(size);
        // Waiting for idle handlers keeps a page still loading from changing the list while the
        // keys are sent.
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && BlocBase::runningHandlers() == 0, 15000);
        const auto &customers = std::get<CustomersLoaded>(m_view->bloc()->state()).customers;
        QVERIFY(customers.size() >= 2);
        // The ids are copied out because the customers reference points into the bloc's state,
        // which later events may replace.
        const qint64 first = customers[0].id;
        const qint64 second = customers[1].id;
        QTRY_VERIFY(tile(first) && tile(second));
        tile(first)->setFocus();
        // the next row (or the next card, right to left) is one arrow away
        QTest::keyClick(QApplication::focusWidget(), m_view->isDesktopLayout() ? Qt::Key_Left : Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), tile(second));
        // Sent to whatever has the focus, which the line above has shown to be the second tile;
        // the first was only focused, not opened.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (m_view->isDesktopLayout()) {
            QVERIFY(m_view->selectedCustomer());
            QCOMPARE(m_view->selectedCustomer()->id, second);
            QTRY_VERIFY(m_view->sidePanel()->isOpen());
        } else {
            // Depth 2 is the customers page with the details page on top of it.
            QTRY_COMPARE(m_screen->navigator()->depth(), 2);
            auto *details = qobject_cast<CustomerDetailsView *>(m_screen->navigator()->top());
            QVERIFY(details);
            QCOMPARE(details->customer().id, second);
        }
    }

    void addingOnDesktop()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        click(m_view->desktopAddButton());
        QTRY_VERIFY(m_screen->topDialog() && m_screen->topDialog()->findChild<CustomerFormView *>());
        auto *form = m_screen->topDialog()->findChild<CustomerFormView *>();
        QVERIFY(!form->isEdit());
        // At most 70% of the window's width and 90% of its height, here 896 by 720, with one pixel
        // allowed for rounding.
        QVERIFY(m_screen->topDialog()->width() <= 1280 * 0.7 + 1);
        QVERIFY(m_screen->topDialog()->height() <= 800 * 0.9 + 1);
        // Cleared before saving, so the request expected at the end can only be the reload that
        // follows the save.
        backend().clearRequests();
        form->nameField()->setText(QStringLiteral("زبون جديد"));
        form->phoneField()->setText(QStringLiteral("0999111222"));
        click(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->topDialog(), 15000);
        // contains() on a string list compares whole entries, so the trailing space is part of the
        // expected text.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("تمت إضافة الزبون بنجاح ")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(searches() == QStringList{QString()}, 15000);
    }

    // The title bar's add reloads whatever the form did; the floating one only after a save.
    void narrowAddButtons()
    {
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QCOMPARE(m_view->floatingAddButton()->accessibleName(), QStringLiteral("إضافة زبون"));
        for (const bool fromAppBar : {true, false}) {
            backend().clearRequests();
            // The buttons have different types, and the cast gives the conditional expression one
            // common pointer type.
            click(fromAppBar ? static_cast<QWidget *>(m_view->appBarAddButton()) : m_view->floatingAddButton());
            QTRY_VERIFY(qobject_cast<CustomerFormView *>(m_screen->navigator()->top()));
            if (fromAppBar)
                m_screen->screenshot(QStringLiteral("customer_form_add_960x700"));
            // Leaves the form without saving, so that the two buttons can be told apart by whether
            // a reload follows.
            m_screen->navigator()->pop();
            QTRY_COMPARE(m_screen->navigator()->depth(), 1);
            // For the floating button the expected count is 0, which would hold at once. The pause
            // gives an unwanted reload time to be recorded first.
            QTest::qWait(50);
            QTRY_COMPARE_WITH_TIMEOUT(searches().size(), fromAppBar ? 1 : 0, 15000);
        }
        // a row opens the customer's details as a page; coming back reloads
        QTRY_VERIFY(tile(3));
        backend().clearRequests();
        click(tile(3));
        QTRY_VERIFY(qobject_cast<CustomerDetailsView *>(m_screen->navigator()->top()));
        m_screen->navigator()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(searches(), QStringList{QString()}, 15000);
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestCustomersView)
#include "tst_customers_view.moc"
