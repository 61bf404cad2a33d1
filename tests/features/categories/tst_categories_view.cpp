// The categories screen and form on the test back end.
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/ui_helpers.h"
#include "features/categories/presentation/bloc/categories_bloc.h"
#include "features/categories/presentation/views/categories_view.h"
#include "features/categories/presentation/views/category_form_view.h"
#include "features/categories/presentation/widgets/category_list_item.h"
#include "kit/ui/lazy_list_view.h"
#include "support/catalog_screen_fixture.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Drives the categories screen and its form through their real widgets and checks the outcome in
// two places: what the widgets show and what the test back end received or stored. A test builds a
// CatalogScreenFixture, shows a view in it, then clicks, types or swipes as a user would. Replies
// arrive through the event loop, so results are polled with the QTRY macros, while a check that
// nothing more was sent first waits a short fixed time. Faults are scripted on the back end before
// the action that meets them. The helpers below find rows, play a swipe and count recorded
// requests.
const QString kPath = QStringLiteral("/api/categories");

// Null when the index has no row widget at the moment, or one of another type. Look the row up
// again after a reload or a scroll instead of keeping the pointer, since the list may show another
// widget there.
CategoryListItem *rowAt(CategoriesView *view, int index)
{
    return qobject_cast<CategoryListItem *>(view->list()->widgetForIndex(index));
}

// A swipe across the row from its end towards its start (left to right, right to left).
void swipe(CategoryListItem *row, double fraction)
{
    const int y = row->height() / 2;
    const int from = 10;
    // For a row 400 wide and a fraction of 0.6 this is 10 + 240 + 10 = 260, so the pointer travels
    // 250.
    const int to = from + int(row->width() * fraction) + 10;
    auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The event needs both a local and a global position, and both come from the same point so
        // that they agree whichever one the row reads.
        const QPointF global = row->mapToGlobal(QPointF(x, y));
        QMouseEvent e(type, row->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(row, &e);
    };
    // Follows Qt's rule for mouse events: the press names its button and counts it as held, a move
    // names none but keeps it held, and the release names it and no longer counts it as held.
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The drag goes in twelve steps instead of one jump. Multiplying before dividing keeps the
    // whole-number steps even: from 10 to 260 the first move lands on 30, and the twelfth exactly
    // on the end.
    for (int i = 1; i <= 12; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / 12, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Requests for page 1 of the categories.
int firstPages(TestBackend &backend)
{
    int count = 0;
    // The path has to match exactly, so a request to /api/categories/3 is not counted, and neither
    // is one for page 2. Each comparison adds 0 or 1.
    for (const HttpRequest &request : backend.requests())
        count += request.path == kPath && request.method == "GET" && request.queryValue(QStringLiteral("page")) == QLatin1String("1");
    return count;
}

// Counts DELETE requests to whatever path, so a zero means that no deletion at all was sent.
int deletes(TestBackend &backend)
{
    int count = 0;
    for (const HttpRequest &request : backend.requests())
        count += request.method == "DELETE" ? 1 : 0;
    return count;
}
} // namespace

// Each test function has a fixture of its own on the stack, so request counts and shop changes are
// read from that fixture alone. Qt Test runs a function once for each row of the _data function
// that shares its name.
class TestCategoriesView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test. A minute outlasts the five seconds a QTRY check waits by
    // default, so a notice does not time out before hasNotice looks for it.
    void initTestCase()
    {
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
    }

    void showsTheCategoriesWithTheirDotsAndDividers()
    {
        CatalogScreenFixture f;
        auto *view = f.show(new CategoriesView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        QCOMPARE(view->list()->count(), 10);
        // The rows need their widgets before rowAt is used below, as its result is dereferenced
        // without a null check.
        QTRY_COMPARE(view->list()->visibleRowWidgets().size(), 10);  // laid out, all in view
        CategoryListItem *first = rowAt(view, 0);
        QCOMPARE(first->objectName(), QStringLiteral("category_1"));
        QCOMPARE(first->accessibleName(), QStringLiteral("مواد غذائية"));
        QCOMPARE(first->countText(), QStringLiteral("41 منتج"));
        // the sixth dot has the first one's colour
        QCOMPARE(rowAt(view, 5)->dotColor(), QColor(0xF5, 0x9E, 0x0B));
        QCOMPARE(rowAt(view, 2)->dotColor(), QColor(0x7C, 0x3A, 0xED));
        // a first page of ten may have more: the list asks, page 2 is empty, the last row then
        // loses its divider
        QTRY_COMPARE(f.backend().requestCount(kPath), 2);
        // Polled, because the request is counted before its empty reply has necessarily reached
        // the list.
        QTRY_VERIFY(rowAt(view, 9)->isLast());
        QVERIFY(!rowAt(view, 8)->isLast());
    }

    // The widths lie on either side of the 1100 by which anEleventhCategoryIsReached picks the
    // desktop layout.
    void layoutFollowsTheWindowClass_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop") << QSize(1280, 800) << true;
        QTest::newRow("narrow") << QSize(1000, 700) << false;
    }

    // All three controls are looked up and used without a null check at both sizes, so the view
    // has to create them all and only hide those the layout does not want. findChild finds hidden
    // widgets too.
    void layoutFollowsTheWindowClass()
    {
        QFETCH(QSize, size);
        QFETCH(bool, desktop);
        CatalogScreenFixture f(size);
        auto *view = f.show(new CategoriesView);
        auto *fab = view->findChild<FloatingActionButton *>(QStringLiteral("categories_add_btn"));
        auto *add = view->findChild<QPushButton *>(QStringLiteral("categories_add"));
        auto *bar = view->findChild<AppGradientBar *>();
        QCOMPARE(fab->isVisible(), !desktop);
        QCOMPARE(add->isVisible(), desktop);
        QCOMPARE(bar->isVisible(), !desktop);
        QCOMPARE(fab->accessibleName(), QStringLiteral("إضافة تصنيف"));
        if (!desktop)
            QCOMPARE(bar->title(), QStringLiteral("التصنيفات"));
    }

    // The strings only steer the branches of the test: one that is neither "confirm" nor "cancel"
    // ends up pressing Escape.
    void swipeAsksAndDeletesOnlyOnYes_data()
    {
        QTest::addColumn<QString>("answer");  // "confirm", "cancel" or "escape"
        QTest::newRow("delete") << "confirm";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("dismissed") << "escape";
    }

    void swipeAsksAndDeletesOnlyOnYes()
    {
        QFETCH(QString, answer);
        CatalogScreenFixture f;
        auto *view = f.show(new CategoriesView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        // Lets the list ask for page 2 first, so that this request does not fall in the middle of
        // the swipe.
        QTRY_COMPARE(f.backend().requestCount(kPath), 2);
        QTRY_COMPARE(view->list()->visibleRowWidgets().size(), 10);
        CategoryListItem *row = rowAt(view, 3);
        // Copied before the swipe, because after a deletion the row may show another category or
        // be gone.
        const qint64 id = row->category().id;
        swipe(row, 0.6);
        QDialog *dialog = nullptr;
        // The assignment inside the check is repeated until a dialog is found, and leaves it in
        // the variable for the lines below. The swipe has returned by then, so the question must
        // not block its caller.
        QTRY_VERIFY((dialog = CatalogScreenFixture::visibleDialog(QStringLiteral("delete_confirmation"))) != nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("تأكيد الحذف"));
        QVERIFY(row->isAwaitingConfirmation());
        if (answer == QLatin1String("confirm"))
            dialog->findChild<QPushButton *>(QStringLiteral("delete_confirmation_confirm"))->click();
        else if (answer == QLatin1String("cancel"))
            dialog->findChild<QPushButton *>(QStringLiteral("delete_confirmation_cancel"))->click();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        if (answer == QLatin1String("confirm")) {
            QTRY_VERIFY(f.hasNotice(QStringLiteral("تم الحذف بنجاح"), false));
            QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
            QTRY_COMPARE(view->list()->count(), 9);
            // The newest entry in the back end's trash has to be the swiped category, which proves
            // that the right one went and not merely that the list got shorter.
            QCOMPARE(f.backend().shop().trashOf("categories").back()["id"].get<qint64>(), id);
            // Index 3 now belongs to the category that followed the deleted one, and it must not
            // inherit the swiped position.
            QCOMPARE(rowAt(view, 3)->dragExtent(), 0.0);
        } else {
            QTRY_COMPARE(row->dragExtent(), 0.0);
            // Gives a wrongly sent DELETE time to arrive; without the pause the zero below could
            // pass too early.
            QTest::qWait(50);
            QCOMPARE(deletes(f.backend()), 0);
            QCOMPARE(view->list()->count(), 10);
        }
    }

    void aFailedDeleteBringsTheRowBack()
    {
        CatalogScreenFixture f;
        auto *view = f.show(new CategoriesView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        QTRY_COMPARE(f.backend().requestCount(kPath), 2);
        Fault refused;
        refused.status = 409;
        refused.body = R"({"message":"Category already exists in products"})";
        // Aimed at id 2, which is the row at index 1 because the first row is category_1. It has
        // to be in place before the question is answered.
        f.backend().script("DELETE", kPath + QStringLiteral("/2"), refused);
        CategoryListItem *row = rowAt(view, 1);
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Delete);  // the keyboard's way to the same question
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = CatalogScreenFixture::visibleDialog(QStringLiteral("delete_confirmation"))) != nullptr);
        dialog->findChild<QPushButton *>(QStringLiteral("delete_confirmation_confirm"))->click();
        // The back end refuses in English, and the user must see the Arabic text, as an error.
        QTRY_VERIFY(f.hasNotice(QStringLiteral("هذا التصنيف موجود مسبقاً."), true));
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        QCOMPARE(view->list()->count(), 10);
        // The row is fetched anew, since the list may have rebuilt it after the failure.
        QTRY_COMPARE(rowAt(view, 1)->dragExtent(), 0.0);
        QVERIFY(!rowAt(view, 1)->isDismissed());
    }

    void theFormReloadsTheListHoweverItCloses_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("closed with the back arrow") << false;
    }

    void theFormReloadsTheListHoweverItCloses()
    {
        QFETCH(bool, save);
        CatalogScreenFixture f;
        auto *view = f.show(new CategoriesView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        QTRY_COMPARE(f.backend().requestCount(kPath), 2);
        // Lets any late request from opening the screen come in, so that it is part of the count
        // taken next and not mistaken for a reload.
        QTest::qWait(50);
        const int before = firstPages(f.backend());
        view->findChild<QPushButton *>(QStringLiteral("categories_add"))->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = CatalogScreenFixture::visibleDialog(QStringLiteral("page_dialog"))) != nullptr);
        auto *form = dialog->findChild<CategoryFormView *>();
        QVERIFY(form);
        QCOMPARE(form->appBar()->title(), QStringLiteral("إضافة تصنيف"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("حفظ التصنيف"));
        if (save) {
            // Two blanks on each side, which the stored name checked below must not have.
            form->nameField()->lineEdit()->insert(QStringLiteral("  قرطاسية  "));
            form->saveButton()->click();
            QTRY_VERIFY(!CatalogScreenFixture::visibleDialog(QStringLiteral("page_dialog")));
            QVERIFY(f.hasNotice(QStringLiteral("تمت الإضافة بنجاح"), false));
            // the name without its blanks
            QCOMPARE(f.backend().shop().collection("categories").back()["name"].get<std::string>(), "قرطاسية");
        } else {
            form->appBar()->backButton()->click();
            QTRY_VERIFY(!CatalogScreenFixture::visibleDialog(QStringLiteral("page_dialog")));
        }
        // the screen asks once more for page 1 (the form's own reload after a save aside)
        const int formReloads = save ? 1 : 0;
        // With one page 1 request beforehand, a save must bring the count to 3 and the back arrow
        // to 2.
        QTRY_COMPARE(firstPages(f.backend()), before + 1 + formReloads);
        // The polled check passes as soon as the number is reached; comparing again after a pause
        // catches a reload too many.
        QTest::qWait(50);
        QCOMPARE(firstPages(f.backend()), before + 1 + formReloads);
    }

    // The demo shop's ten categories are one full page; an 11th added through the form is on
    // page 2: the reloaded list asks for it and shows it, at both sizes.
    void anEleventhCategoryIsReached_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x700") << QSize(960, 700);
    }

    void anEleventhCategoryIsReached()
    {
        QFETCH(QSize, size);
        CatalogScreenFixture f(size);
        auto *view = f.show(new CategoriesView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        QTRY_COMPARE(f.backend().requestCount(kPath), 2);  // page 2, empty: ten in all
        // The null check comes first because the tenth row may not have a widget yet, above all in
        // the smaller window.
        QTRY_VERIFY(rowAt(view, 9) && rowAt(view, 9)->isLast());
        // Decides both which button opens the form and where the form appears: at 1280 in a page
        // dialog, at 960 as the navigator's top page.
        const bool desktop = size.width() >= 1100;
        // The cast gives both branches a common type; the two button classes are otherwise
        // unrelated pointers to the conditional operator.
        QAbstractButton *add = desktop ? static_cast<QAbstractButton *>(view->findChild<QPushButton *>(QStringLiteral("categories_add")))
                                       : view->findChild<FloatingActionButton *>(QStringLiteral("categories_add_btn"));
        QVERIFY(add && add->isVisible());
        add->click();
        CategoryFormView *form = nullptr;
        // Stays null, and is polled again, while the dialog is not up or the top page is still
        // another view.
        QTRY_VERIFY((form = desktop ? (CatalogScreenFixture::visibleDialog(QStringLiteral("page_dialog"))
                                           ? CatalogScreenFixture::visibleDialog(QStringLiteral("page_dialog"))->findChild<CategoryFormView *>()
                                           : nullptr)
                                    : qobject_cast<CategoryFormView *>(f.topPage())) != nullptr);
        form->nameField()->lineEdit()->insert(QStringLiteral("قرطاسية"));
        form->saveButton()->click();
        // Ten from page 1 and one from page 2. Index 10 exists only from here on, so the scroll
        // has to wait for this.
        QTRY_COMPARE(view->list()->count(), 11);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        view->list()->scrollToIndex(10);
        CategoryListItem *eleventh = nullptr;
        QTRY_VERIFY((eleventh = rowAt(view, 10)) != nullptr && eleventh->isVisible());
        QCOMPARE(eleventh->category().name, QStringLiteral("قرطاسية"));
        QTRY_VERIFY(eleventh->isLast());
        // After the scroll the tenth row may have no widget; if it has one, it must have given up
        // its place as the last.
        QVERIFY(!rowAt(view, 9) || !rowAt(view, 9)->isLast());
        CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("categories_eleventh_%1").arg(size.width()));
        // all of it in sight, in the list and in the window
        QWidget *viewport = view->list()->viewport();
        // The row's rectangle in viewport coordinates. contains() wants all of it inside, so a row
        // cut off at the edge fails, and the message then gives the numbers.
        const QRect inList(eleventh->mapTo(viewport, QPoint()), eleventh->size());
        QVERIFY2(viewport->rect().contains(inList), qPrintable(QStringLiteral("%1,%2 %3x%4 of %5x%6").arg(inList.x()).arg(inList.y())
                                                                   .arg(inList.width()).arg(inList.height())
                                                                   .arg(viewport->width()).arg(viewport->height())));
        // Checked separately, because a viewport that itself reached beyond the window would
        // satisfy the check above.
        const QRect inWindow(eleventh->mapTo(f.window(), QPoint()), eleventh->size());
        QVERIFY(f.window()->rect().contains(inWindow));
    }

    void formButtonRulesAndValidation()
    {
        CatalogScreenFixture f;
        auto *form = f.show(new CategoryFormView);
        QVERIFY(!form->saveButton()->isEnabled());
        QTest::keyClicks(form->nameField()->lineEdit(), QStringLiteral("   "));
        QVERIFY(!form->saveButton()->isEnabled());  // blanks only
        // asked to save anyway, the field says why and nothing is sent
        const int before = f.backend().requestCount(kPath);
        // Called directly, since a click on the disabled button would do nothing.
        form->submit();
        QCOMPARE(form->nameField()->errorText(), QStringLiteral("اسم التصنيف مطلوب"));
        QTest::qWait(20);
        QCOMPARE(f.backend().requestCount(kPath), before);
        QTest::keyClicks(form->nameField()->lineEdit(), QStringLiteral("x"));
        QVERIFY(form->saveButton()->isEnabled());

        // a refused name: told, and the form stays with the text, dimmed while it reloads
        form->nameField()->lineEdit()->setText(QStringLiteral("مشروبات"));
        Fault slow;
        // Only the GET is slowed, so the refusal of the save comes back quickly and the reload
        // after it lasts long enough to be seen dimmed.
        slow.delayMs = 300;
        f.backend().script("GET", kPath, slow);
        form->saveButton()->click();
        // Checked without waiting: the form must be dimmed and the button loading by the time the
        // click returns, which leaves no gap for a second save.
        QVERIFY(form->isDimmed());
        QVERIFY(form->saveButton()->isLoading());
        QTRY_VERIFY(f.hasNotice(QStringLiteral("الاسم مستخدم من قبل."), true));
        QVERIFY(form->isDimmed());  // the reload after the failure
        QTRY_VERIFY(!form->isDimmed());
        QCOMPARE(form->nameField()->text(), QStringLiteral("مشروبات"));
        QCOMPARE(f.topPage(), form);
    }

    void editModePrefillsAndRenames()
    {
        CatalogScreenFixture f;
        auto *form = f.show(new CategoryFormView(CategoryModel{3, QStringLiteral("ألبان وأجبان"), 30}));
        QCOMPARE(form->appBar()->title(), QStringLiteral("تعديل تصنيف"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("تحديث التصنيف"));
        QCOMPARE(form->nameField()->text(), QStringLiteral("ألبان وأجبان"));
        QVERIFY(form->saveButton()->isEnabled());
        // the same name is sent all the same
        QTest::keyClick(form->nameField()->lineEdit(), Qt::Key_Return);
        // Waits until the request exists, because the result is dereferenced below.
        QTRY_VERIFY(f.backend().lastRequestTo(kPath + QStringLiteral("/3")));
        const auto request = f.backend().lastRequestTo(kPath + QStringLiteral("/3"));
        QCOMPARE(request->method, QByteArray("PUT"));
        // The whole body is compared, so the name must be its only field; the id travels in the
        // path.
        QVERIFY(*request->jsonBody() == nlohmann::json({{"name", "ألبان وأجبان"}}));
        QTRY_VERIFY(f.hasNotice(QStringLiteral("تم التعديل بنجاح"), false));
    }

    // A short first page asks for its next by itself; when that page fails and the cache holds
    // nothing for it, the list stays open for more and asks no more by itself (one error notice,
    // one request), until the user pulls or scrolls.
    void aFailedNextPageIsAskedForOnceByAShortList()
    {
        CatalogScreenFixture f;
        Fault down = Fault::reply("{\"message\": \"down\"}", 503);
        // Limits the fault to page 2, so page 1 loads normally. The fault is sticky, so a repeated
        // request would fail as well and show up in the count.
        down.whenQuery = QPair<QString, QString>(QStringLiteral("page"), QStringLiteral("2"));
        f.backend().script("GET", kPath, Fault::sticky(down));
        auto *view = f.show(new CategoriesView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        QTRY_COMPARE(f.backend().requestCount(kPath), 2);
        // With no handler running, the failure has been dealt with; the pause that follows gives a
        // list that keeps asking time to betray itself.
        QTRY_VERIFY(BlocBase::runningHandlers() == 0);
        QTest::qWait(300);
        QCOMPARE(f.backend().requestCount(kPath), 2);
        QCOMPARE(view->bodyName(), QStringLiteral("list"));
        QCOMPARE(view->list()->count(), 10);
        const auto *loaded = std::get_if<CategoriesLoaded>(&view->bloc()->state());
        QVERIFY(loaded);
        QVERIFY2(loaded->hasMore, "a failed next page must not end the list");
    }

    void offlineShowsTheCachedList()
    {
        CatalogScreenFixture f;
        {
            // The first visit loads the list while the back end still answers, which fills the
            // cache. The inner scope keeps this pointer from being used once its page has been
            // popped.
            auto *view = f.show(new CategoriesView);
            QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
            f.navigator()->pop();
        }
        // Has to follow the first load; the new view below then has only the cache to take its ten
        // rows from.
        f.catalog().goOffline(kPath);
        auto *view = f.show(new CategoriesView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        QCOMPARE(view->list()->count(), 10);
        QVERIFY(!f.hasNotice(QString(), true));
    }
};

// Supplies a main function that creates the application and runs the slots. The moc output is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestCategoriesView)
#include "tst_categories_view.moc"
