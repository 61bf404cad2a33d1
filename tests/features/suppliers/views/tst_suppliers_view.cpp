// The suppliers screen against the test back end, where it differs from the customers screen:
// balances, search at every change, the loader while more may follow, failures with the notice
// alone, the reload after a delete, and the freshest balance handed to the form.
#include "core/di/service_locator.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_search_bar.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/list_content_area.h"
#include "core/widgets/ui_helpers.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "features/suppliers/presentation/views/supplier_details_view.h"
#include "features/suppliers/presentation/views/supplier_form_view.h"
#include "features/suppliers/presentation/views/suppliers_view.h"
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
// Path of the list itself. Requests for one supplier go to this path plus "/<id>", so the exact
// comparisons below leave them out.
const QString kPath = QStringLiteral("/api/suppliers");
}

// Every test gets a new shop, and those that need the screen open it themselves. The tests then
// drive real widgets and wait, with QTRY macros, for what the bloc, the widgets or the back end's
// request log show. Most waits allow 15 seconds because the answers come back asynchronously.
class TestSuppliersView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    // Shows m_view, which is only borrowed here: cleanup() resets this fixture and then nulls the
    // pointer, without deleting the view itself.
    std::unique_ptr<ScreenFixture> m_screen;
    SuppliersView *m_view = nullptr;

    // Usable between init() and cleanup() only, since the shop lives no longer than one test.
    TestBackend &backend() { return m_shop->backend(); }

    // Left to the tests rather than done in init(), so that a test can first empty the shop or
    // take the back end down and have the view's first load meet that state.
    void open(QSize size)
    {
        m_view = new SuppliersView;
        m_screen = std::make_unique<ScreenFixture>(m_view, size);
    }

    // Asks both the widget and the bloc, as either may change before the other. Once it has held,
    // std::get<SuppliersLoaded> on the same state does not throw.
    bool showsList() const
    {
        return m_view->content()->shown() == ListContentArea::Shown::list
               && std::holds_alternative<SuppliersLoaded>(m_view->bloc()->state());
    }

    // Finds the tile by its object name, such as "supplier_2" for id 2. The result is null while
    // no such tile exists, so it can serve directly as a wait condition.
    AccountTile *tile(qint64 id) const
    {
        return m_view->list()->findChild<AccountTile *>(QStringLiteral("supplier_%1").arg(id));
    }

    // Counts the requests logged since the last clearRequests(), each match adding 1. A request
    // without a page parameter does not match.
    int secondPageRequests() const
    {
        int count = 0;
        for (const HttpRequest &request : m_shop->backend().requests())
            count += request.path == kPath && request.queryValue(QStringLiteral("page")) == QLatin1String("2");
        return count;
    }

    QStringList searches() const
    {
        QStringList texts;
        for (const HttpRequest &request : m_shop->backend().requests()) {
            if (request.path == kPath && request.queryValue(QStringLiteral("page")) == QLatin1String("1"))
                texts << request.queryValue(QStringLiteral("search")).value_or(QStringLiteral("<none>"));
        }
        return texts;
    }

    // A null widget fails the test here instead of crashing in the next line. QVERIFY returns from
    // this helper alone, so the calling test still runs on.
    void click(QWidget *widget)
    {
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        // Closing one test's window must not end the application for the tests after it.
        QApplication::setQuitOnLastWindowClosed(false);
        // Notices must outlast the 15 second waits, or one could vanish before a test counts or
        // reads it.
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
    }

    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
    }

    void cleanup()
    {
        // The screen goes first, because its view still talks to the back end that the shop owns.
        m_screen.reset();
        m_view = nullptr;
        m_shop.reset();
    }

    void balanceDisplay_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("owed");
        // The sign is dropped from the amount: -1250.4 shows as 1250, and the badge and colour
        // alone say who owes.
        QTest::newRow("the shop owes") << -1250.4 << "$ 1250" << "مطلوب منا" << true;
        // A half rounds away from zero, so 300.5 shows as 301.
        QTest::newRow("in the shop's favour") << 300.5 << "$ 301" << "لنا رصيد" << false;
        QTest::newRow("settled") << 0.0 << "$ 0" << "خالص" << false;
        // The badge follows the balance before rounding: -0.4 shows as 0 but still counts as owed,
        // unlike a true 0.
        QTest::newRow("owed, less than a half") << -0.4 << "$ 0" << "مطلوب منا" << true;
    }

    // Checks the static functions that turn a supplier into tile contents, so no screen is opened.
    // The row carries a badge with its tint, while the card has the same amount and no badge.
    void balanceDisplay()
    {
        QFETCH(double, balance);
        QFETCH(QString, amount);
        QFETCH(QString, badge);
        QFETCH(bool, owed);
        const SupplierModel supplier = SupplierModel::fromJson(json{{"id", 1}, {"name", "شركة"}, {"balance", balance}});
        const AccountTileContent row = SuppliersView::rowContent(supplier);
        QCOMPARE(row.amount, amount);
        QCOMPARE(row.label, badge);
        QCOMPARE(row.amountColor, owed ? AppColors::red : AppColors::green);
        QCOMPARE(*row.labelTint, owed ? AppColors::redTint : AppColors::greenTint);
        // The JSON above has no phone, so the subtitle falls back to the text for a missing
        // number.
        QCOMPARE(row.subtitle, QStringLiteral("بدون رقم"));
        const AccountTileContent card = SuppliersView::cardContent(supplier);
        QCOMPARE(card.amount, amount);
        QVERIFY(card.label.isEmpty());
    }

    void showsTheShopsSuppliers_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("desktop");
        // The two sizes stand on either side of the layout switch: the wide one shows a grid
        // without the app bar, the narrow one a list with it.
        QTest::newRow("1280x800") << QSize(1280, 800) << true;
        QTest::newRow("960x700") << QSize(960, 700) << false;
    }

    void showsTheShopsSuppliers()
    {
        QFETCH(QSize, size);
        QFETCH(bool, desktop);
        open(size);
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && tile(1), 15000);
        QCOMPARE(m_view->list()->isGridMode(), desktop);
        QCOMPARE(m_view->appBar()->isVisible(), !desktop);
        QCOMPARE(tile(1)->content().amount, QStringLiteral("$ 329"));
        // twelve suppliers: a full first page, so the loader stands at the end at once (a desktop
        // grid too short to scroll asks for the second page by itself)
        if (!desktop) {
            // A page of ten that came back full cannot tell whether it was the last, so hasMore
            // stays true until a shorter page arrives.
            QVERIFY(std::get<SuppliersLoaded>(m_view->bloc()->state()).hasMore);
            QVERIFY(m_view->list()->isFooterVisible());
        } else {
            // The second page brings the remaining two suppliers. Being short of ten it ends the
            // list, and the footer with the loader goes.
            QTRY_COMPARE_WITH_TIMEOUT(m_view->list()->count(), 12, 15000);
            QVERIFY(!m_view->list()->isFooterVisible());
        }
        m_screen->screenshot(QStringLiteral("suppliers_list_%1x%2").arg(size.width()).arg(size.height()));
        if (desktop) {
            click(tile(1));
            // Waits for the panel's full width, so that the screenshot does not catch it half
            // open.
            QTRY_COMPARE(m_view->sidePanel()->currentWidth(), 380);
            m_screen->screenshot(QStringLiteral("suppliers_panel_1280x800"));
        }
    }

    void searchesAtEveryChange()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        // Drops the unfiltered first load from the log, leaving searches() with what the typing
        // causes.
        backend().clearRequests();
        typeText(m_view->searchBar()->lineEdit(), QStringLiteral("شرك"));
        // Three letters typed one after another give three requests, one for each text on the way.
        // None may be merged or skipped.
        QTRY_COMPARE_WITH_TIMEOUT(searches(), (QStringList{QStringLiteral("ش"), QStringLiteral("شر"), QStringLiteral("شرك")}),
                                  15000);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        // The state must belong to the last text typed, not to one of the two shorter searches
        // before it.
        QCOMPARE(std::get<SuppliersLoaded>(m_view->bloc()->state()).searchQuery, QStringLiteral("شرك"));

        // a pull reloads the list with its own search
        backend().clearRequests();
        m_view->content()->findChild<PullToRefresh *>()->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(searches(), QStringList{QStringLiteral("شرك")}, 15000);

        typeText(m_view->searchBar()->lineEdit(), QStringLiteral("zz"));
        QTRY_VERIFY_WITH_TIMEOUT(m_view->content()->emptyState(), 15000);
        // A search without matches has its own message, different from the one for a shop with no
        // suppliers in anEmptyShop().
        QCOMPARE(m_view->content()->emptyState()->message(), QStringLiteral("لا توجد نتائج مطابقة"));
    }

    void anEmptyShop()
    {
        // Emptied before open(), so the very first load already finds nothing.
        backend().shop().collection("suppliers") = json::array();
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(m_view->content()->emptyState(), 15000);
        QCOMPARE(m_view->content()->emptyState()->message(), QStringLiteral("لا يوجد موردين حالياً"));
        m_screen->screenshot(QStringLiteral("suppliers_empty_960x700"));
    }

    // A next page that fails while the cache holds nothing for it: an error notice, the list
    // stays on show and open for more, and asks for the page again only when scrolled to.
    void aFailedNextPageKeepsTheListAndIsAskedForOncePerScroll()
    {
        // A low window makes the ten rows of the first page overflow, so the second page is not
        // asked for until the test scrolls.
        open({960, 500});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        Fault down = Fault::reply("{\"message\": \"down\"}", 503);
        // Limits the fault to page 2. The first page comes from the same path and must still load.
        down.whenQuery = QPair<QString, QString>(QStringLiteral("page"), QStringLiteral("2"));
        // The fault stays in force until clearFaults(), so a repeated request would fail as well
        // and show up in the count.
        backend().script("GET", kPath, Fault::sticky(down));
        QScrollBar *bar = m_view->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(secondPageRequests(), 1, 15000);
        // Waits until no bloc handler is running, so the checks below see the state after the
        // failure and not one still in the making.
        QTRY_VERIFY_WITH_TIMEOUT(BlocBase::runningHandlers() == 0 && showsList(), 15000);
        // Gives an unwanted retry time to reach the log. Without the pause the count of 1 would
        // prove little.
        QTest::qWait(300);
        QCOMPARE(secondPageRequests(), 1);
        QVERIFY(showsList());
        QCOMPARE(m_view->list()->count(), 10);
        const auto *loaded = std::get_if<SuppliersLoaded>(&m_view->bloc()->state());
        QVERIFY(loaded);
        QVERIFY2(loaded->hasMore, "a failed next page must not end the list");
        // scrolled to the end again, once the back end answers: the page comes
        backend().clearFaults();
        // A scroll bar reports only changes of its value. It already stands at the maximum, so it
        // has to leave the end before a return there counts as scrolling.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(m_view->list()->count(), 12, 15000);
        // One failed request and one that succeeded: the second scroll asked exactly once.
        QCOMPARE(secondPageRequests(), 2);
    }

    void aFailureLeavesTheAreaEmpty()
    {
        // Both sources are taken away before the screen opens, so the first load has neither a
        // reply nor cached data to show.
        m_shop->breakCache();
        m_shop->goOffline(kPath);
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<SuppliersError>(m_view->bloc()->state()), 15000);
        // The area shows nothing at all, not the empty state, which would claim that the shop has
        // no suppliers.
        QCOMPARE(m_view->content()->shown(), ListContentArea::Shown::nothing);
        QCOMPARE(m_screen->notices().size(), 1);
    }

    void deletingReloadsTheWholeList()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && tile(2), 15000);
        // A filter is set first so that the reload can be told apart: after the delete the request
        // must carry no search, where a plain refresh would repeat this text.
        typeText(m_view->searchBar()->lineEdit(), QStringLiteral("مؤسسة"));
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && tile(2), 15000);
        click(tile(2));
        click(m_view->panelFrame()->deleteButton());
        QTRY_VERIFY(qobject_cast<ConfirmDialog *>(m_screen->topDialog()));
        QCOMPARE(qobject_cast<ConfirmDialog *>(m_screen->topDialog())->text(), QStringLiteral("هل أنت متأكد من حذف هذا المورد؟"));
        // Cleared with the dialog already up, so that the log holds just what follows the
        // confirmation.
        backend().clearRequests();
        click(qobject_cast<ConfirmDialog *>(m_screen->topDialog())->confirmButton());
        QTRY_VERIFY(!m_view->selectedSupplier());
        // The notice ends in the invisible variation selector U+FE0F, written as a number here
        // because it could not be seen in the text.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains((QStringLiteral("تم حذف المورد بنجاح ") + QChar(0xFE0F))), 15000);
        // the screen reloads the unfiltered list on the success notice
        QTRY_COMPARE_WITH_TIMEOUT(searches(), QStringList{QStringLiteral("<none>")}, 15000);
    }

    // The supplier is selected with one balance, which then changes on the back end. The form must
    // start from the reloaded list and not from the copy that was current at the click, or saving
    // would write the old balance back.
    void theFormGetsTheFreshestBalance()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && tile(1), 15000);
        click(tile(1));
        // a payment changed the balance since; the list is read again while the panel stays
        backend().shop().update("suppliers", 1, {{"balance", -200.5}});
        m_view->content()->findChild<PullToRefresh *>()->refresh();
        // Waits for the new balance to reach the tile (-200.5 shows as 201) before the form is
        // opened from the panel.
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && tile(1) && tile(1)->content().amount == QStringLiteral("$ 201"), 15000);
        click(m_view->panelFrame()->editButton());
        QTRY_VERIFY(m_screen->topDialog() && m_screen->topDialog()->findChild<SupplierFormView *>());
        auto *form = m_screen->topDialog()->findChild<SupplierFormView *>();
        m_screen->screenshot(QStringLiteral("supplier_form_edit_1280x800"));
        form->nameField()->setText(QStringLiteral("شركة الوادي"));
        click(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->topDialog(), 15000);
        const auto request = backend().lastRequestTo(kPath + QStringLiteral("/1"));
        // The test changed the name alone, so the balance in the request body is the one the form
        // was given.
        QCOMPARE((*request->jsonBody())["balance"], json(-200.5));
        // the form's result reaches the screen after its dialog has gone
        QTRY_VERIFY(!m_view->selectedSupplier());
    }

    void narrowDetailsReloadOnlyOnTrue()
    {
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && tile(3), 15000);
        QVERIFY(m_view->appBar()->backButton());
        backend().clearRequests();
        click(tile(3));
        QTRY_VERIFY(qobject_cast<SupplierDetailsView *>(m_screen->navigator()->top()));
        // Leaves the details without a result, which means that nothing changed.
        m_screen->navigator()->pop();
        QTRY_COMPARE(m_screen->navigator()->depth(), 1);
        // A reload that should not happen needs a moment to show itself before the log is checked
        // for being empty.
        QTest::qWait(50);
        QCOMPARE(searches().size(), 0);
        click(tile(3));
        QTRY_VERIFY(qobject_cast<SupplierDetailsView *>(m_screen->navigator()->top()));
        // The result true reports a change, and the list is then loaded once, without a search.
        m_screen->navigator()->pop(true);
        QTRY_COMPARE_WITH_TIMEOUT(searches(), QStringList{QStringLiteral("<none>")}, 15000);
    }
};

QTEST_MAIN(TestSuppliersView)
#include "tst_suppliers_view.moc"
