/*
 * Checks how a Navigator's stack of pages and dialogs ends the waits of those who opened them.
 * Each push or showDialog gives a task; capture() stores its result in an optional, so an empty
 * optional means still waiting and a filled one means completed. Results are polled with the QTRY
 * macros, which run the event loop until the task has finished. The fixture starts with one page,
 * so depths count that page too.
 */
#include "kit/navigation/navigator.h"
#include "kit/navigation/navigator_key.h"
#include "support/navigator_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <optional>

namespace {
// The object name is how the tests later recognise which page is on top.
QWidget *page(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    return w;
}

// Starts awaiting `task` and stores its result when it completes.
template<typename T>
void capture(QCoro::Task<T> &&task, std::optional<T> &out)
{
    // The callback writes through a reference, so the optional must still exist whenever the task
    // completes.
    std::move(task).then([&out](T value) { out = std::move(value); });
}
} // namespace

class TestNavigator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pushAwaitsThePoppedResult()
    {
        NavigatorFixture f;
        std::optional<QVariant> result;
        capture(f.navigator()->push(page("form")), result);
        // The fixture's first page plus "form".
        QCOMPARE(f.navigator()->depth(), 2);
        QCOMPARE(f.navigator()->currentWidget()->objectName(), QStringLiteral("form"));
        QVERIFY(f.navigator()->pop(true));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toBool(), true);
        QCOMPARE(f.navigator()->depth(), 1);
        QVERIFY(!f.navigator()->pop());  // the first page stays
    }

    void replacingEveryPageCompletesThemWithoutResult()
    {
        NavigatorFixture f;
        std::optional<QVariant> first, second;
        capture(f.navigator()->push(page("a")), first);
        capture(f.navigator()->push(page("b")), second);
        f.navigator()->pushAndRemoveAll(page("login"));
        // Depth 1 shows that the fixture's first page was removed as well, not just "a" and "b".
        QCOMPARE(f.navigator()->depth(), 1);
        QCOMPARE(f.navigator()->top()->objectName(), QStringLiteral("login"));
        QTRY_VERIFY(first.has_value() && second.has_value());
        // The optional is filled but the QVariant inside is invalid: the wait ended, with no
        // result to give.
        QVERIFY(!first->isValid());
        QVERIFY(!second->isValid());
    }

    void pushReplacementSwapsTheTopPage()
    {
        NavigatorFixture f;
        std::optional<QVariant> old;
        capture(f.navigator()->push(page("login")), old);
        // The second argument becomes the result of the page being replaced, and the new page
        // takes its place, so the depth stays at 2.
        f.navigator()->pushReplacement(page("dash"), QStringLiteral("replaced"));
        QCOMPARE(f.navigator()->depth(), 2);
        QCOMPARE(f.navigator()->top()->objectName(), QStringLiteral("dash"));
        QTRY_VERIFY(old.has_value());
        QCOMPARE(old->toString(), QStringLiteral("replaced"));
    }

    void popToFirstClosesPagesAndDialogs()
    {
        NavigatorFixture f;
        f.navigator()->push(page("a"));
        f.navigator()->push(page("b"));
        std::optional<int> code;
        auto *dialog = new QDialog;
        capture(f.navigator()->showDialog(dialog), code);
        // The dialog has to be on screen before popToFirst can be shown to close it.
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(Navigator::of(dialog), f.navigator());
        f.navigator()->popToFirst();
        QCOMPARE(f.navigator()->depth(), 1);
        QCOMPARE(f.navigator()->top()->objectName(), QStringLiteral("home_placeholder"));
        QTRY_VERIFY(code.has_value());
        // A dialog closed by the navigator reports the same code as one the user cancels.
        QCOMPARE(*code, int(QDialog::Rejected));
    }

    void dialogResultIsAwaited()
    {
        NavigatorFixture f;
        std::optional<int> code;
        auto *dialog = new QDialog;
        // Becomes null when the dialog is deleted, which a raw pointer could not show.
        QPointer<QDialog> guard(dialog);
        capture(f.navigator()->showDialog(dialog), code);
        QTRY_VERIFY(dialog->isVisible());
        dialog->accept();
        QTRY_VERIFY(code.has_value());
        QCOMPARE(*code, int(QDialog::Accepted));
        QTRY_VERIFY(guard.isNull());  // deleted after it finished
        QVERIFY(f.navigator()->openDialogs().isEmpty());
    }

    void navigatorOfFindsTheStack()
    {
        NavigatorFixture f;
        auto *p = page("p");
        // A child of the page, not the page itself, so the lookup has to climb through parents.
        auto *child = new QWidget(p);
        f.navigator()->push(p);
        QCOMPARE(Navigator::of(child), f.navigator());
        QWidget loose;
        QCOMPARE(Navigator::of(&loose), nullptr);
    }

    void destroyedNavigatorEndsPendingWaits()
    {
        // Declared outside the block so that it outlives the navigator, whose destruction
        // completes the task.
        std::optional<QVariant> result;
        {
            NavigatorFixture f;
            capture(f.navigator()->push(page("a")), result);
        }
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->isValid());
        // The global key must not keep pointing at the destroyed navigator.
        QVERIFY(navigatorKey.isNull());
    }
};

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
