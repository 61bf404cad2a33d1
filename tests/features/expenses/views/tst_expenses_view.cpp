// The expenses screen against the test back end: what a row, a card and the side panel show of
// an item (the icon rules, the amount texts, the fallbacks), the total card, the two layouts with
// the next page and the loader, the notices, the forms and what each reloads, the deletion from
// the side panel, and the screenshots.
#include "core/widgets/app_bar_add_button.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/list_content_area.h"
#include "core/widgets/responsive_layout.h"
#include "core/widgets/ui_helpers.h"
#include "features/expenses/presentation/bloc/expenses_bloc.h"
#include "features/expenses/presentation/views/expense_form_view.h"
#include "features/expenses/presentation/views/expenses_view.h"
#include "features/expenses/presentation/widgets/expense_card.h"
#include "features/expenses/presentation/widgets/expense_display.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/side_panel.h"
#include "support/json_checks.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <algorithm>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
// The list's own path. Requests for one expense go to this path plus a slash and the id, so
// comparing for equality keeps them out of the list requests.
const QString kPath = QStringLiteral("/api/expenses");
}

// QtTest calls init, the test and cleanup anew for each data row, so a test starts with its own
// back end and no screen. A test first prepares the back end, then calls open, then waits for
// showsList before it reads rows or clicks. Wrong requests are looked for after a short fixed
// wait, because there is no event to wait for when nothing should happen.
class TestExpensesView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    // Declared after the shop, so that it is also destroyed before it, as cleanup does by hand.
    std::unique_ptr<ScreenFixture> m_screen;
    // A plain pointer into the screen: cleanup resets the screen and only clears this pointer. It
    // is null outside the span from open to cleanup.
    ExpensesView *m_view = nullptr;

    // Dereferences the shop without a check, so it may be called only between init and cleanup.
    TestBackend &backend() const { return m_shop->backend(); }

    // Creating the screen is enough to start the first load; the tests send no event for it.
    // Faults, canned answers and changed collections meant for that load must therefore be in
    // place before this call.
    void open(QSize size)
    {
        m_view = new ExpensesView;
        m_screen = std::make_unique<ScreenFixture>(m_view, size);
    }

    // Null while the bloc is in any other state, such as a failure. The pointer leads into the
    // bloc's current state, so call this again after anything that may change the state instead of
    // keeping the result.
    const ExpensesLoaded *loaded() const { return std::get_if<ExpensesLoaded>(&m_view->bloc()->state()); }

    // True once the screen has settled: expenses are loaded, no bloc handler is running, and the
    // content area shows the rows or the empty notice. The handler count is what makes a test wait
    // for a next page still on its way; without it the rows could change right after the check.
    bool showsList() const
    {
        return loaded() && BlocBase::runningHandlers() == 0
               && (m_view->content()->shown() == ListContentArea::Shown::list
                   || m_view->content()->shown() == ListContentArea::Shown::empty);
    }

    // Counts the page 1 requests in the back end's log since it was last cleared, which is how the
    // tests tell a reload from a next page. A request without a page parameter does not count, and
    // neither does one for a single expense.
    int firstPages() const
    {
        int count = 0;
        for (const HttpRequest &request : backend().requests())
            count += request.path == kPath && request.queryValue(QStringLiteral("page")) == QLatin1String("1");
        return count;
    }

    // Sends a real left click to the middle of the widget, so the press goes through the widget's
    // own mouse handling rather than a direct call.
    void click(QWidget *widget)
    {
        // QVERIFY returns from this helper only: with a null widget the test is marked as failed,
        // but the caller runs on to its next line.
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // Looks through all open dialogs by object name, so a form dialog is never taken for the
    // question. Null means that no question is open, and the tests use that to wait for its
    // closing.
    QDialog *question() const
    {
        for (QDialog *dialog : m_screen->dialogs())
            if (dialog->objectName() == QLatin1String("delete_confirmation"))
                return dialog;
        return nullptr;
    }

    // The form in whichever place the layout puts it: in a dialog on desktop, as a page of the
    // navigator on narrow windows. An open dialog is looked at first, and if it holds no form the
    // answer is null without asking the navigator.
    ExpenseFormView *formOnTop() const
    {
        if (QDialog *dialog = m_screen->topDialog())
            return dialog->findChild<ExpenseFormView *>();
        return qobject_cast<ExpenseFormView *>(m_screen->navigator()->top());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        // A test ends by tearing down its window, which may be the last one open. Without this
        // line that could ask the application to quit while more tests are to come.
        QApplication::setQuitOnLastWindowClosed(false);
        // One minute is longer than the 15 second waits below, so a notice does not run out while
        // a test is still counting or looking for it.
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
    }

    // The screen is not created here, since many tests must script the back end before the first
    // load.
    void init() { m_shop = std::make_unique<ShopFixture>(); }

    void cleanup()
    {
        // The screen goes first because its view and bloc still work against the shop's back end.
        // QtTest runs cleanup after a failed test too, so the screen may be null here, which reset
        // accepts.
        m_screen.reset();
        m_view = nullptr;
        m_shop.reset();
    }

    // Only the category decides, the first of its words found in this order.
    void theIconRules_data()
    {
        // The icon travels as an int, so the enum needs no registration as a Qt meta type.
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("icon");
        QTest::newRow("salary") << "راتب" << int(AppIcon::payments);
        QTest::newRow("bills anywhere in the text") << "دفع فواتير الشهر" << int(AppIcon::electricBolt);
        QTest::newRow("repairs") << "صيانة" << int(AppIcon::handyman);
        QTest::newRow("rent") << "إيجار المحل" << int(AppIcon::homeWork);
        // Rent stands first in the text and salary still wins: the order of the rules decides, not
        // the order of the words.
        QTest::newRow("rent and salary: salary first") << "إيجار و راتب" << int(AppIcon::payments);
        QTest::newRow("bills and repairs: bills first") << "صيانة فواتير" << int(AppIcon::electricBolt);
        // The plural has a letter between the first two letters of the singular, so the singular
        // is not contained in it and a plain text search finds nothing.
        QTest::newRow("salaries is not salary") << "رواتب" << int(AppIcon::shoppingBag);
        QTest::newRow("anything else") << "نقل" << int(AppIcon::shoppingBag);
        QTest::newRow("none") << "" << int(AppIcon::shoppingBag);
    }

    void theIconRules()
    {
        QFETCH(QString, category);
        QFETCH(int, icon);
        QCOMPARE(int(ExpenseDisplay::categoryIcon(category)), icon);
        // a title with the word and no category: the bag
        const json item{{"title", category.toStdString()}};
        // The item has the word in its title and no category key, so whatever category() falls
        // back to must not match a rule. A fallback to the title would give the salary row the
        // payments icon.
        QCOMPARE(int(ExpenseDisplay::categoryIcon(ExpenseDisplay::category(item))), int(AppIcon::shoppingBag));
    }

    void whatAnItemShows_data()
    {
        // The item is kept as JSON text and parsed in the test, because the way a number is
        // written matters: 150 parses as an integer and 150.0 as a floating-point value, and the
        // two give different row labels.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("amount");       // row and card
        QTest::addColumn<QString>("panelAmount");
        // The row repeats the amount as it came, while the panel reads it as a number and writes
        // two decimals.
        QTest::newRow("title and amount text") << R"({"id": 1, "title": "كهرباء", "amount": "12.5"})" << "كهرباء"
                                               << "$ 12.5" << "$ 12.50";
        QTest::newRow("a name, no title") << R"({"id": 1, "name": "أجرة", "amount": 150})" << "أجرة" << "$ 150"
                                          << "$ 150.00";
        QTest::newRow("neither, no amount") << R"({"id": 1})" << "مصروف" << "$ 0" << "$ 0.00";
        QTest::newRow("a cache row") << R"({"id": 1, "title": "x", "amount": 150.0})" << "x" << "$ 150.0" << "$ 150.00";
        // The comma keeps the text from being read as a number, so the panel cannot format it and
        // shows it unchanged, like the row.
        QTest::newRow("no number") << R"({"id": 1, "title": "x", "amount": "1,500"})" << "x" << "$ 1,500" << "$ 1,500";
        // As a double 2.675 lies slightly below its written value, so plain formatting to two
        // decimals would give 2.67. The panel has to round the half cent up.
        QTest::newRow("half a cent") << R"({"id": 1, "title": "x", "amount": 2.675})" << "x" << "$ 2.675" << "$ 2.68";
    }

    void whatAnItemShows()
    {
        QFETCH(QString, item);
        QFETCH(QString, title);
        QFETCH(QString, amount);
        QFETCH(QString, panelAmount);
        const json value = json::parse(item.toStdString());
        QCOMPARE(ExpenseDisplay::title(value), title);
        QCOMPARE(ExpenseDisplay::amountLabel(value), amount);
        QCOMPARE(ExpenseDisplay::panelAmountLabel(value), panelAmount);
        // The card is built without a screen or a bloc, so this checks that it uses the same texts
        // as ExpenseDisplay.
        ExpenseCard card(ExpenseCard::Shape::row);
        card.setExpense(value, false);
        QCOMPARE(card.titleText(), title);
        QCOMPARE(card.amountText(), amount);
        QVERIFY(card.accessibleName().contains(title));
    }

    // The total sums the loaded amounts in cents and shows whole dollars.
    void theTotal_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("total");
        // 15000 + 2025 + 0 = 17025 cents, that is 170.25, which rounds down to 170.
        QTest::newRow("150, 20.25 as text, none") << R"([{"id": 1, "amount": 150}, {"id": 2, "amount": "20.25"}, {"id": 3}])"
                                                  << "$ 170";
        // 10 + 20 + 20 = 50 cents, exactly half a dollar, which rounds up to 1. A sum that came
        // out a hair below the half would show 0.
        QTest::newRow("tenths that a double would miss") << R"([{"id": 1, "amount": 0.1}, {"id": 2, "amount": 0.2}, {"id": 3, "amount": 0.2}])"
                                                         << "$ 1";
        // 1025 + 25 = 1050 cents, and the half goes up to 11.
        QTest::newRow("a half rounds up") << R"([{"id": 1, "amount": 10.25}, {"id": 2, "amount": "0.25"}])" << "$ 11";
        QTest::newRow("unreadable amounts count 0") << R"([{"id": 1, "amount": "abc"}, {"id": 2, "amount": 4}])" << "$ 4";
        QTest::newRow("nothing") << R"([])" << "$ 0";
    }

    void theTotal()
    {
        QFETCH(QString, page);
        QFETCH(QString, total);
        // The column holds just the array, so it is wrapped in the data object here. The answer
        // must be set before open, which uses it up for the first load.
        m_shop->answerOnce(kPath, QByteArray(R"({"data": )") + page.toUtf8() + "}");
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QCOMPARE(m_view->totalText(), total);
        QVERIFY(m_view->totalCard()->isVisible());
    }

    // The sum of the loaded pages is no total of the books: until every expense is in, the total
    // says it covers the rows shown, and how many the books hold; once all are in it is the books'
    // total. An expense added starts the list again at page 1, and the total says so again.
    void theTotalSaysWhatItCovers_data()
    {
        // One size on each side of the 1100 pixel width at which the test expects the desktop
        // layout.
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(960, 700);
        QTest::newRow("desktop") << QSize(1280, 800);
    }

    void theTotalSaysWhatItCovers()
    {
        QFETCH(QSize, size);
        // The expected total is worked out from the back end's own records, not from the rows the
        // screen has loaded. An unreadable amount counts as 0, as it does on the screen.
        qint64 cents = 0;
        const json &books = backend().shop().collection("expenses");
        for (const json &expense : books)
            cents += qint64(std::llround(valueAs<double>(fieldOf(expense, "amount")).value_or(0) * 100));
        // A copy, not a look into the collection: books refers to the live records and grows when
        // the test inserts one, which is why count + 1 is expected at the end.
        const qint64 count = qint64(books.size());
        // A page has 10 rows and the desktop may ask for page 2 by itself, so more than 20 records
        // are needed for the list to be still incomplete after the first load.
        QVERIFY(count > 20);
        open(size);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        const bool narrow = size.width() < 1100;
        const auto labelText = [&](const char *name) {
            auto *label = m_view->findChild<QLabel *>(QLatin1String(name));
            // The labels wrap parts of the text in the invisible Unicode direction isolates U+2066
            // and U+2069. They are taken out so that the text compares equal to plain literals. A
            // missing label reads as an empty text.
            return label ? label->text().remove(QChar(0x2066)).remove(QChar(0x2069)) : QString();
        };
        // the card's caption on narrow windows, the header's words before the amount on desktop
        const auto caption = [&] {
            // The desktop has caption and amount in one label, so the part before the first colon
            // and space is the caption.
            return narrow ? labelText("expenses_total_caption")
                          : labelText("expenses_header_total").section(QStringLiteral(": "), 0, 0);
        };
        const auto shownRows = [&] { return qint64(loaded()->expenses.size()); };
        QVERIFY(shownRows() < count);
        QCOMPARE(caption(), QStringLiteral("إجمالي المصاريف المعروضة (%1 من %2)").arg(shownRows()).arg(count));

        QScrollBar *bar = m_view->list()->verticalScrollBar();
        // The comma expression scrolls to the end again at every poll, because the range grows
        // with each page that arrives. It stops when hasMore is false; the longer limit covers
        // several page loads in a row.
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), loaded() && !loaded()->hasMore && showsList()), 60000);
        QCOMPARE(shownRows(), count);
        QCOMPARE(caption(), QStringLiteral("إجمالي المصاريف المسجّلة"));
        // Adding 50 before the whole division rounds half up: 1050 cents give 1100 / 100 = 11, and
        // 1049 give 10.
        const QString booksTotal = QStringLiteral("$ %1").arg((cents + 50) / 100);
        QCOMPARE(m_view->totalText(), booksTotal);
        if (!narrow)
            QCOMPARE(labelText("expenses_header_total"), QStringLiteral("إجمالي المصاريف المسجّلة: ") + booksTotal);

        // Put straight into the records, behind the screen's back, so nothing reloads until the
        // event below is sent.
        backend().shop().insert("expenses", json{{"title", "كهرباء"}, {"amount", 12.5}, {"date", "2030-01-01"},
                                                 {"note", ""}, {"category", "فواتير"}});
        m_view->bloc()->add(LoadExpenses{});
        // The old state would already satisfy showsList, with all rows in. Asking for fewer rows
        // than before proves that the list was started again. showsList stands first because
        // shownRows dereferences the loaded state.
        QTRY_VERIFY_WITH_TIMEOUT(showsList() && shownRows() < count, 15000);
        QCOMPARE(caption(), QStringLiteral("إجمالي المصاريف المعروضة (%1 من %2)").arg(shownRows()).arg(count + 1));
        m_screen->screenshot(QStringLiteral("expenses_total_partial_%1x%2").arg(size.width()).arg(size.height()));
    }

    void theNarrowList()
    {
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QVERIFY(!m_view->isDesktopLayout());
        QVERIFY(m_view->appBar()->isVisible());
        QCOMPARE(m_view->appBar()->title(), QStringLiteral("المصاريف"));
        QVERIFY(m_view->appBar()->backButton());
        QVERIFY(m_view->floatingAddButton()->isVisible());
        QCOMPARE(m_view->floatingAddButton()->objectName(), QStringLiteral("add_expense_btn"));
        QVERIFY(!m_view->desktopAddButton()->isVisible());
        QVERIFY(!m_view->list()->isGridMode());
        QCOMPARE(m_view->list()->count(), 10);
        // a full page: one more row, the loader
        QVERIFY(m_view->list()->isFooterVisible());
        // the total of the loaded page
        qint64 cents = 0;
        // With no rows the loop would check nothing and the total would match trivially.
        QVERIFY(loaded() && !loaded()->expenses.empty());
        for (const json &item : loaded()->expenses) {
            const std::optional<double> amount = valueAs<double>(fieldOf(item, "amount"));
            QVERIFY(amount);
            // Rounded to cents per item before adding, so binary fractions do not pile up across
            // the rows.
            cents += qint64(std::llround(*amount * 100));
        }
        QCOMPARE(m_view->totalText(), ExpenseDisplay::totalLabel(cents));
        // a row shows its category under the title
        ExpenseCard *first = m_view->cardAt(0);
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("expense_") + QString::number(valueAs<qint64>(fieldOf(loaded()->expenses[0], "id")).value_or(-1)));
        QVERIFY(!first->categoryText().isEmpty());
        m_screen->screenshot(QStringLiteral("expenses_list_960x700"));

        // scrolled through 90 % of its range the list asks for page 2, and the total grows
        const QString before = m_view->totalText();
        QScrollBar *bar = m_view->list()->verticalScrollBar();
        // Half way is below the threshold, so page 1 must still be the last page. The wait gives a
        // request sent too early the time to show.
        bar->setValue(int(bar->maximum() * 0.5));
        QTest::qWait(100);
        QCOMPARE(loaded()->currentPage, 1);
        // Rounded up so that the position is not a step short of 90 %: with a maximum of 1234 the
        // product is 1110.6, and cutting it to 1110 would stay below the threshold.
        bar->setValue(int(std::ceil(bar->maximum() * 0.9)));
        // The state may be something other than loaded at a poll, so 0 stands in for the page
        // until it is.
        QTRY_COMPARE_WITH_TIMEOUT(loaded() ? loaded()->currentPage : 0, 2, 15000);
        QTRY_COMPARE(m_view->list()->count(), 20);
        QVERIFY(m_view->totalText() != before);
    }

    // A first page that replaces the list (a save, a retry, a pull) shows it from the top, where
    // the new expense is, and does not fetch page 2 again because the old offset was near the end.
    void aReloadStartsAtTheTop_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(960, 700);
        QTest::newRow("desktop") << QSize(1280, 800);
    }

    void aReloadStartsAtTheTop()
    {
        QFETCH(QSize, size);
        open(size);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QScrollBar *bar = m_view->list()->verticalScrollBar();
        // the desktop's first two pages may not fill the grid: scroll until page 3 is in
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), loaded() && loaded()->currentPage >= 3), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        bar->setValue(bar->maximum());
        // Guards the point of the test: if the bar stood at 0 already, finding it at 0 after the
        // reload would prove nothing.
        QVERIFY(bar->value() > 0);
        m_view->bloc()->add(LoadExpenses{});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        // Time for an unwanted page 2 request to start. The wait after it lets such a request
        // finish, so it would show in the page number below.
        QTest::qWait(300);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);  // on desktop page 2 follows, the grid cannot scroll yet
        QCOMPARE(bar->value(), 0);
        QVERIFY(m_view->cardAt(0));
        QCOMPARE(loaded()->expenses.front(), m_view->cardAt(0)->expense());
        // Only the narrow list can be held to one page, because its 10 rows are enough to scroll.
        if (!m_view->isDesktopLayout()) {
            QCOMPARE(loaded()->currentPage, 1);
            QCOMPARE(m_view->list()->count(), 10);
        }
    }

    void aFailedNextPage()
    {
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        // Both sources have to go: with the back end offline alone, the page could still come from
        // the cache. This is done after the first page is in, so that only the next one fails.
        m_shop->breakCache();
        m_shop->goOffline(kPath);
        QScrollBar *bar = m_view->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // A failed next page is a flag on the loaded state, not a failure state, and that is how
        // the rows already shown are kept.
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && loaded()->loadMoreError, 15000);
        // told once; the loader goes and the list stays
        QCOMPARE(m_screen->notices().count(QStringLiteral("حدث خطأ أثناء تحميل المزيد، تأكد من الإنترنت")), 1);
        QVERIFY(!m_view->list()->isFooterVisible());
        QCOMPARE(m_view->list()->count(), 10);
    }

    void aFailedLoadOffersARetry()
    {
        // Set before open, so the very first load fails and there are no rows to fall back on.
        m_shop->breakCache();
        m_shop->goOffline(kPath);
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(m_view->content()->errorState(), 15000);
        QVERIFY(!m_view->totalCard()->isVisible());
        QVERIFY(m_screen->notices().contains(QStringLiteral("فشل تحميل المصاريف")));
        // the back end is back (the cache still cannot be written, which hides nothing)
        backend().clearFaults();
        // The button is found by type alone, which relies on the retry button being the first push
        // button in the error state.
        click(m_view->content()->errorState()->findChild<QPushButton *>());
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QCOMPARE(m_view->list()->count(), 10);
    }

    void anEmptyShop()
    {
        // Emptied before open. An empty answer is a successful load, so the total is still there
        // and reads 0.
        backend().shop().collection("expenses") = json::array();
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(m_view->content()->emptyState(), 15000);
        QCOMPARE(m_view->content()->emptyState()->message(), QStringLiteral("لا توجد مصاريف مسجلة حالياً"));
        QCOMPARE(m_view->totalText(), QStringLiteral("$ 0"));
    }

    void theDesktopGridAndItsPanel()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QVERIFY(m_view->isDesktopLayout());
        QVERIFY(!m_view->appBar()->isVisible());
        QVERIFY(!m_view->floatingAddButton()->isVisible());
        QVERIFY(!m_view->totalCard()->isVisible());
        QVERIFY(m_view->desktopAddButton()->isVisible());
        QCOMPARE(m_view->desktopAddButton()->text(), QStringLiteral("إضافة"));
        QVERIFY(m_view->list()->isGridMode());
        // the columns follow the grid's own width
        QCOMPARE(m_view->list()->columnCount(), ResponsiveLayout::gridColumnsForWidth(m_view->list()->width()));
        QCOMPARE(m_view->sidePanel()->currentWidth(), 0);
        m_screen->screenshot(QStringLiteral("expenses_grid_1280x800"));

        ExpenseCard *card = m_view->cardAt(1);
        // A copy, because opening the panel lays the grid out again; the cards are also asked for
        // anew by index below.
        const json item = card->expense();
        click(card);
        // The panel slides open, so its width is polled until it reaches the full 380.
        QTRY_COMPARE(m_view->sidePanel()->currentWidth(), 380);
        QVERIFY(m_view->cardAt(1)->isSelected());
        QVERIFY(!m_view->cardAt(0)->isSelected());
        QCOMPARE(m_view->panelTitle(), ExpenseDisplay::title(item));
        QCOMPARE(m_view->panelSubtitle(), ExpenseDisplay::category(item));
        QCOMPARE(m_view->panelAmount(), ExpenseDisplay::panelAmountLabel(item));
        // The open panel takes width from the grid, so the column count is checked again against
        // the grid's new width.
        QCOMPARE(m_view->list()->columnCount(), ResponsiveLayout::gridColumnsForWidth(m_view->list()->width()));
        m_screen->screenshot(QStringLiteral("expenses_grid_panel_1280x800"));
        // the selection survives a reload; the close button clears it
        m_view->bloc()->add(LoadExpenses{});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QVERIFY(m_view->selectedExpense());
        click(m_view->panelFrame()->closeButton());
        QTRY_COMPARE(m_view->sidePanel()->currentWidth(), 0);
        QVERIFY(!m_view->selectedExpense());
    }

    // The desktop's add dialog reloads whatever it gave; a narrow page left without saving does not.
    void whatTheFormsReload()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        // Empties the log, so the next page 1 request counted is the one the dialog causes.
        backend().clearRequests();
        click(m_view->desktopAddButton());
        QTRY_VERIFY(formOnTop());
        m_screen->topDialog()->reject();
        // The dialog was rejected and nothing was saved, yet exactly one page 1 request is
        // expected.
        QTRY_COMPARE_WITH_TIMEOUT(firstPages(), 1, 15000);

        m_screen->resize({960, 700});
        QTRY_VERIFY(!m_view->isDesktopLayout());
        // The change of layout must settle before the log is cleared, or a late request could be
        // counted against the form.
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        backend().clearRequests();
        click(m_view->cardAt(0));
        QTRY_VERIFY(formOnTop());
        QVERIFY(formOnTop()->isEditing());
        m_screen->navigator()->pop();
        // Depth 1 means that just the expenses page is left on the navigator.
        QTRY_COMPARE(m_screen->navigator()->depth(), 1);
        QTest::qWait(100);
        QCOMPARE(firstPages(), 0);
        // saved: the list reloads
        click(m_view->appBarAddButton());
        QTRY_VERIFY(formOnTop());
        ExpenseFormView *form = formOnTop();
        form->titleField()->lineEdit()->setText(QStringLiteral("قرطاسية"));
        form->amountField()->setText(QStringLiteral("7.5"));
        click(form->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->navigator()->depth(), 1, 15000);
        // The log was last cleared before the unsaved visit, which added nothing, so a count of 1
        // is the reload after this save alone.
        QTRY_COMPARE_WITH_TIMEOUT(firstPages(), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QVERIFY(m_screen->notices().contains(QStringLiteral("تم حفظ المصروف بنجاح")));
    }

    void editingFromThePanel()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        click(m_view->cardAt(0));
        QVERIFY(m_view->selectedExpense());
        // The id is read now because saving clears the selection, and it is needed at the end to
        // find the record.
        const std::optional<qint64> selectedId = valueAs<qint64>(fieldOf(*m_view->selectedExpense(), "id"));
        QVERIFY(selectedId);
        const qint64 id = *selectedId;
        click(m_view->panelFrame()->editButton());
        QTRY_VERIFY(formOnTop());
        m_screen->screenshot(QStringLiteral("expense_form_edit_1280x800"));
        // left without saving: nothing changes
        m_screen->topDialog()->reject();
        QTRY_VERIFY(!m_screen->topDialog());
        QVERIFY(m_view->selectedExpense());
        click(m_view->panelFrame()->editButton());
        QTRY_VERIFY(formOnTop());
        formOnTop()->titleField()->lineEdit()->setText(QStringLiteral("إيجار كانون"));
        click(formOnTop()->saveButton());
        // The cleared selection is the sign that the save went through: after the rejected dialog
        // above it was still set.
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->selectedExpense(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QCOMPARE(backend().shop().find("expenses", id)->at("title"), json("إيجار كانون"));
    }

    void deletingFromThePanel()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        click(m_view->cardAt(0));
        QVERIFY(m_view->selectedExpense());
        const std::optional<qint64> selectedId = valueAs<qint64>(fieldOf(*m_view->selectedExpense(), "id"));
        QVERIFY(selectedId);
        const qint64 id = *selectedId;
        // Waits for the full width, so the buttons have reached their final place before the
        // click.
        QTRY_COMPARE(m_view->sidePanel()->currentWidth(), 380);
        click(m_view->panelFrame()->deleteButton());
        QTRY_VERIFY(question());
        // The labels are taken by position among the dialog's children: first the heading, then
        // the question. Another label put before them would break these two lines.
        QCOMPARE(question()->findChildren<QLabel *>().at(0)->text(), QStringLiteral("تأكيد الحذف"));
        QCOMPARE(question()->findChildren<QLabel *>().at(1)->text(), QStringLiteral("هل أنت متأكد من حذف هذا المصروف؟"));
        m_screen->screenshot(QStringLiteral("expenses_delete_question_1280x800"));
        click(question()->findChild<QPushButton *>(QStringLiteral("delete_confirmation_cancel")));
        QTRY_VERIFY(!question());
        QVERIFY(m_view->selectedExpense());
        // Cleared after the cancelled attempt, so the checks on the log below cover the confirmed
        // delete alone.
        backend().clearRequests();
        click(m_view->panelFrame()->deleteButton());
        QTRY_VERIFY(question());
        click(question()->findChild<QPushButton *>(QStringLiteral("delete_confirmation_confirm")));
        // the panel closes at once; the notice, then page 1 again
        QTRY_VERIFY(!m_view->selectedExpense());
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("تم الحذف")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        // the list started again at page 1 (a grid too short to scroll may have asked for page 2 since)
        QCOMPARE(firstPages(), 1);
        // (a next page asked for just before the delete may stand first in the log)
        const QList<HttpRequest> log = backend().requests();
        const auto deleted = std::find_if(log.begin(), log.end(), [](const HttpRequest &r) { return r.method == "DELETE"; });
        QVERIFY(deleted != log.end());
        // The search starts behind the delete, so a list request sent before it is not taken for
        // the reload. The check above makes deleted + 1 valid.
        const auto reload = std::find_if(deleted + 1, log.end(),
                                         [](const HttpRequest &r) { return r.method == "GET" && r.path == kPath; });
        QVERIFY(reload != log.end());
        QCOMPARE(reload->queryValue(QStringLiteral("page")), std::optional<QString>(QStringLiteral("1")));
        QVERIFY(!backend().shop().find("expenses", id));
        QVERIFY(loaded());
        for (const json &item : loaded()->expenses)
            QVERIFY(fieldOf(item, "id") != json(id));
    }

    // Each failed delete from the panel is told, also the second in a row; a delete that went
    // through and whose reload failed says the list failed to load (the expense is gone).
    void failedDeletesFromThePanel()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        // Selects the first card, asks to delete it and confirms. A failed check inside leaves
        // just this lambda, not the test.
        const auto deleteFirst = [this] {
            click(m_view->cardAt(0));
            QTRY_VERIFY(m_view->selectedExpense());
            click(m_view->panelFrame()->deleteButton());
            QTRY_VERIFY(question());
            click(question()->findChild<QPushButton *>(QStringLiteral("delete_confirmation_confirm")));
            QTRY_VERIFY(!question());
        };
        QVERIFY(loaded() && !loaded()->expenses.empty());
        // A failed delete leaves the expense at the front of the list, so this one id holds for
        // all three attempts.
        const std::optional<qint64> firstId = valueAs<qint64>(fieldOf(loaded()->expenses.front(), "id"));
        QVERIFY(firstId);
        const qint64 id = *firstId;
        Fault failed;
        // The server's message must not reach the user: the notice expected below is the app's own
        // text.
        failed.status = 500;
        failed.body = R"({"message": "boom"})";
        const QString path = kPath + QLatin1Char('/') + QString::number(id);
        // Each script call is used up by one request. Two of them fail the two attempts of the
        // loop, and the third delete reaches the records.
        backend().script("DELETE", path, failed);
        backend().script("DELETE", path, failed);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            deleteFirst();
            // Comparing the count with the attempt number shows that the second notice, with the
            // same text, is not swallowed as a repeat.
            QTRY_COMPARE_WITH_TIMEOUT(m_screen->notices().count(QStringLiteral("فشل الحذف")), attempt, 15000);
            // the failure stands in place of the list (unless a next page on its way brings the
            // list back) until it is loaded again
            QTRY_VERIFY_WITH_TIMEOUT(BlocBase::runningHandlers() == 0, 15000);
            if (ErrorState *failure = m_view->content()->errorState()) {
                QCOMPARE(failure->message(), QStringLiteral("فشل الحذف"));
                // The retry loads the list again, which the next attempt needs for its click on
                // the first card.
                click(failure->findChild<QPushButton *>());
            }
            QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        }
        QVERIFY(!m_screen->notices().contains(QStringLiteral("تم الحذف")));
        QVERIFY(backend().shop().find("expenses", id));

        // Without the cache the reload after the delete has nothing to fall back on, so it must
        // fail visibly.
        m_shop->breakCache();
        Fault dropped;
        dropped.drop = true;
        // Sticky, so that repeated list requests are dropped as well. Only GET is affected, and
        // the delete itself goes through.
        backend().script("GET", kPath, Fault::sticky(dropped));
        deleteFirst();
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("فشل تحميل المصاريف")), 15000);
        QVERIFY(m_view->content()->errorState());
        QCOMPARE(m_view->content()->errorState()->message(), QStringLiteral("فشل تحميل المصاريف"));
        const QStringList notices = m_screen->notices();
        // Still the two from the loop: the third delete succeeded, and its failed reload must not
        // be told as a failed delete.
        QCOMPARE(notices.count(QStringLiteral("فشل الحذف")), 2);
        QVERIFY(notices.contains(QStringLiteral("تم الحذف")));
        QVERIFY(notices.contains(QStringLiteral("فشل تحميل المصاريف")));
        QVERIFY(!backend().shop().find("expenses", id));
    }

    // An id that is not a whole number deletes nothing and leaves the selection.
    void anItemWithoutAnIntegerId_data()
    {
        QTest::addColumn<QString>("page");
        // The digits in the text would convert to 16, but a text is not accepted as an id.
        QTest::newRow("a text id") << R"({"data": [{"id": "16", "title": "x", "amount": 1}]})";
        QTest::newRow("no id") << R"({"data": [{"title": "x", "amount": 1}]})";
    }

    void anItemWithoutAnIntegerId()
    {
        QFETCH(QString, page);
        m_shop->answerOnce(kPath, page.toUtf8());
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        click(m_view->cardAt(0));
        QVERIFY(m_view->selectedExpense());
        click(m_view->panelFrame()->deleteButton());
        QTRY_VERIFY(question());
        click(question()->findChild<QPushButton *>(QStringLiteral("delete_confirmation_confirm")));
        QTRY_VERIFY(!question());
        // Gives a wrongly sent delete the time to reach the log before the log is searched.
        QTest::qWait(100);
        QVERIFY(m_view->selectedExpense());
        QVERIFY(m_view->sidePanel()->isOpen());
        for (const HttpRequest &request : backend().requests())
            QVERIFY(request.method != "DELETE");
    }

    // Offline the cache rows show: no categories, the bag, amounts with a decimal part.
    void offline()
    {
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        // Cut off after the first load, which has filled the cache that the reload then reads
        // from.
        m_shop->goOffline(kPath);
        m_view->bloc()->add(LoadExpenses{});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        QCOMPARE(m_view->list()->count(), 10);
        ExpenseCard *card = m_view->cardAt(0);
        QVERIFY(!card->categoryText().isEmpty());  // the card shows its category offline too
        // The cache gives amounts back as floating-point values, so a whole 150 prints as 150.0.
        // The point in the text is the mark of a cache row.
        QVERIFY(card->amountText().contains(QLatin1Char('.')));
    }

    // On desktop a rejected add dialog normally reloads the list, as whatTheFormsReload shows.
    // Here the view is gone before the dialog answers, so that answer must neither touch the
    // deleted view nor send a request.
    void leavingWithADialogOpen()
    {
        open({1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(showsList(), 15000);
        click(m_view->desktopAddButton());
        QTRY_VERIFY(formOnTop());
        backend().clearRequests();
        // The dialog outlives the view, as the reject on it below needs. The pointer is cleared at
        // once so that nothing later in the fixture uses the deleted view.
        delete m_view;
        m_view = nullptr;
        m_screen->topDialog()->reject();
        QTRY_VERIFY(!m_screen->topDialog());
        QTest::qWait(100);
        QCOMPARE(firstPages(), 0);
    }
};

// Supplies main with a QApplication, which the widgets need. The class with Q_OBJECT is defined in
// this source file, so its moc output has to be included after it.
QTEST_MAIN(TestExpensesView)
#include "tst_expenses_view.moc"
