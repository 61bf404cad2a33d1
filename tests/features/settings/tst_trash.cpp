// The trash bin against the test back end: the repository's cache, the state holder's loads and
// restores (one, several, several failing part way) and the screen's tabs, selection and dialogs.
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "features/settings/data/repositories/trash_repository.h"
#include "features/settings/presentation/bloc/trash_bloc.h"
#include "features/settings/presentation/views/trash_view.h"
#include "features/settings/presentation/views/widgets/trash_tab.h"
#include "kit/navigation/navigator.h"
#include "support/accessibility_probe.h"
#include "support/shell_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

using json = nlohmann::json;

// Registers json with Qt's metatype system, which QTest::addColumn<json> and QFETCH(json, ...)
// need because each table cell travels as a QVariant. It has to stand at global scope, before the
// first use in a data function.
Q_DECLARE_METATYPE(json)

namespace {

const QString kLoadFailed = QStringLiteral("فشل تحميل سلة المهملات");

// Builds a scripted reply with a status and a JSON body, serialised to UTF-8 text. Callers use it
// for odd but successful replies (200) as well as for failures whose message must reach the user
// (500).
Fault replyWith(int status, const json &body)
{
    Fault fault;
    fault.status = status;
    fault.body = QByteArray::fromStdString(body.dump());
    return fault;
}

// The dropped connection is wrapped in Fault::sticky, so it has to be lifted: the offline test
// calls clearFaults() before it expects a real answer from the same path.
Fault droppedAlways()
{
    Fault fault;
    fault.drop = true;
    return Fault::sticky(fault);
}

QString restorePath(const QString &type, qint64 id)
{
    return QStringLiteral("/api/trash/%1/%2/restore").arg(type).arg(id);
}

// Flattens a state to one line of text so that a whole run of states can be compared as a
// QStringList. Two loaded expenses give "Loaded expenses 2"; an error "boom" after 302 was
// restored gives "Error boom restored 302", and without restored ids the text ends after the
// message.
QString describe(const TrashState &state)
{
    // The explicit QString return type keeps the branches alike, since std::visit demands one
    // return type for every alternative of the variant.
    return std::visit([](const auto &s) -> QString {
        using S = std::decay_t<decltype(s)>;
        // The alternative is chosen at compile time, so a branch may touch fields that other
        // states lack. The closing else takes whatever is left and needs a message member, so a
        // state added to the variant without one would not compile here.
        if constexpr (std::is_same_v<S, TrashInitial>)
            return QStringLiteral("Initial");
        else if constexpr (std::is_same_v<S, TrashLoading>)
            return QStringLiteral("Loading ") + s.type;
        else if constexpr (std::is_same_v<S, TrashLoaded>)
            return QStringLiteral("Loaded %1 %2").arg(s.type).arg(s.items.size());
        else if constexpr (std::is_same_v<S, TrashError>) {
            QStringList ids;
            for (qint64 id : s.restoredIds)
                ids << QString::number(id);
            return QStringLiteral("Error ") + s.message + (ids.isEmpty() ? QString() : QStringLiteral(" restored ") + ids.join(','));
        } else
            return QStringLiteral("Success ") + s.message;
    }, state);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so every
// case starts with a new fixture, repository and state holder and an empty list of published
// states. Restores made by one case therefore don't shift the counts another expects.
class TestTrash : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_app;
    std::unique_ptr<TrashRepository> m_repository;
    std::unique_ptr<TrashBloc> m_bloc;
    // One describe() text per stateChanged since init(). It is not cleared within a test, so the
    // counts given to settle() are totals from the start of the test, not per event.
    QStringList m_published;

    TestBackend &backend() { return m_app->backend(); }
    qsizetype trashSize(const char *type) { return qsizetype(backend().shop().trashOf(type).size()); }
    // Keeps the order of the back end's trash, so comparing the result checks the order as well as
    // the members.
    QList<qint64> trashIds(const char *type)
    {
        QList<qint64> ids;
        for (const auto &item : backend().shop().trashOf(type))
            ids << item["id"].get<qint64>();
        return ids;
    }

    // Blocks on the coroutine until the local database has answered. The key is the type behind
    // "trash_", so "expenses" is looked up as "trash_expenses".
    std::optional<json> cached(const QString &type)
    {
        return QCoro::waitFor(DatabaseHelper::instance().getLocalReport(QStringLiteral("trash_") + type));
    }

    // Waits until at least this many states have been published in total. The comparison that
    // follows in the caller then finds both missing and surplus states. A timeout leaves this
    // helper only, and the caller goes on to its own checks.
    void settle(int published)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_published.size() >= published, 15000);
        QTest::qWait(50);  // nothing further may follow
    }

private Q_SLOTS:
    void init()
    {
        // The fixture comes first because the repository is built on the shared client and the
        // state holder on the repository.
        m_app = std::make_unique<ShellFixture>();
        m_repository = std::make_unique<TrashRepository>(DioClient::instance());
        m_bloc = std::make_unique<TrashBloc>(*m_repository);
        m_published.clear();
        // The state is turned into text inside the slot, at the moment of the signal. Reading it
        // later would show just the newest state and lose the short-lived Loading ones.
        connect(m_bloc.get(), &BlocBase::stateChanged, this, [this] { m_published << describe(m_bloc->state()); });
    }

    // Tears down in the reverse order of init(), so the state holder goes before the repository it
    // was given, and both go before the application fixture.
    void cleanup()
    {
        m_bloc.reset();
        m_repository.reset();
        m_app.reset();
    }

    // ---- loading -----------------------------------------------------------------------------

    void replyShapes_data()
    {
        QTest::addColumn<json>("body");
        // The second item has a title but no name, which replyShapes() uses to check that the
        // title is used when there is no name.
        const json items = json::array({{{"id", 5}, {"name", "علبة"}}, {{"id", 6}, {"title", "أجرة"}}});
        QTest::newRow("data list") << json{{"data", items}};
        QTest::newRow("bare list") << items;
        // A null under "data" is not skipped in favour of another key: the list under "x" is
        // ignored and the load ends in the error.
        QTest::newRow("data null, the list itself is no list") << json{{"data", nullptr}, {"x", items}};
    }

    void replyShapes()
    {
        QFETCH(json, body);
        backend().script("GET", QStringLiteral("/api/trash/expenses"), replyWith(200, body));
        m_bloc->add(LoadTrash{QStringLiteral("expenses")});
        settle(2);
        // Checked before the branch below, because the reply is cached whole even when its shape
        // is then refused as a list.
        QCOMPARE(cached(QStringLiteral("expenses")).value_or(json()), body);  // as received
        // is_object() has to come first: the bare list row is an array, and looking up a string
        // key in an array throws.
        if (body.is_object() && body["data"].is_null()) {
            QCOMPARE(m_published, (QStringList{"Loading expenses", "Error " + kLoadFailed}));
            return;
        }
        QCOMPARE(m_published, (QStringList{"Loading expenses", "Loaded expenses 2"}));
        const auto &loaded = std::get<TrashLoaded>(m_bloc->state());
        QCOMPARE(TrashTab::itemTitle(loaded.items[1]), QStringLiteral("أجرة"));
    }

    // Three loads in a row: dropped with nothing cached (0 items), answered by the back end (3
    // items, which also fills the cache), then dropped again (the same 3 items, now from the
    // cache).
    void offlineShowsTheCachedReplyOrNothing()
    {
        backend().script("GET", QStringLiteral("/api/trash/customers"), droppedAlways());
        m_bloc->add(LoadTrash{QStringLiteral("customers")});
        settle(2);
        QCOMPARE(m_published, (QStringList{"Loading customers", "Loaded customers 0"}));  // no error either

        backend().clearFaults();
        m_bloc->add(LoadTrash{QStringLiteral("customers")});
        // Waits for the text of the last state instead of a count. The list already holds the
        // first load's two states, so last() is valid from the start.
        QTRY_COMPARE_WITH_TIMEOUT(m_published.last(), QStringLiteral("Loaded customers 3"), 15000);
        backend().script("GET", QStringLiteral("/api/trash/customers"), droppedAlways());
        m_bloc->add(LoadTrash{QStringLiteral("customers")});
        // Three loads of two states each make six in total; mid(4) below then leaves the pair of
        // the third load.
        settle(6);
        QCOMPARE(m_published.mid(4), (QStringList{"Loading customers", "Loaded customers 3"}));
    }

    void itemTitles_data()
    {
        QTest::addColumn<json>("item");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        // Both keys are present, so this row settles the precedence: the name wins over the title.
        QTest::newRow("name first") << json{{"id", 3}, {"name", "أ"}, {"title", "ب"}} << qint64(3) << "أ";
        QTest::newRow("title without name") << json{{"id", 4}, {"title", "ب"}} << qint64(4) << "ب";
        // A number stored as a JSON number, not as text, still has to become the title "1042".
        QTest::newRow("numeric number") << json{{"id", 9}, {"number", 1042}} << qint64(9) << "1042";
        // A null id counts as 0 and an item without name, title or number gets the fixed fallback
        // text, so neither lookup may throw on it.
        QTest::newRow("nothing to call it") << json{{"id", nullptr}} << qint64(0) << "عنصر غير معروف";
        // A textual id is not converted: "5" gives 0, not 5.
        QTest::newRow("id as text") << json{{"id", "5"}, {"name", "x"}} << qint64(0) << "x";
    }

    void itemTitles()
    {
        QFETCH(json, item);
        QFETCH(qint64, id);
        QFETCH(QString, title);
        QCOMPARE(TrashTab::itemId(item), id);
        QCOMPARE(TrashTab::itemTitle(item), title);
    }

    // ---- restoring ---------------------------------------------------------------------------

    void restoreOne()
    {
        m_bloc->add(RestoreItem{QStringLiteral("products"), 303});
        // A restore that succeeds publishes four states: its own Loading and Success, then the
        // Loading and Loaded of the reload that follows. Six products less the restored one leave
        // five.
        settle(4);
        QCOMPARE(m_published, (QStringList{"Loading products", "Success تمت الاستعادة بنجاح", "Loading products",
                                           "Loaded products 5"}));
        QVERIFY(backend().shop().find("products", 303));
    }

    void restoreOneThatFails()
    {
        m_bloc->add(RestoreItem{QStringLiteral("products"), 9999});  // not in the trash: 404
        settle(2);
        // Exactly two states means that the failed restore started no reload, and the trash still
        // holds its six products.
        QCOMPARE(m_published.size(), 2);
        QVERIFY(m_published[1].startsWith(QStringLiteral("Error ")));
        QCOMPARE(trashSize("products"), 6);
    }

    void restoreSeveral()
    {
        m_bloc->add(RestoreMultipleItems{QStringLiteral("products"), {302, 304, 306}});
        settle(4);
        QCOMPARE(m_published, (QStringList{"Loading products", "Success تمت استعادة 3 عناصر بنجاح", "Loading products",
                                           "Loaded products 3"}));
        // Products 302 to 307 start in the trash; taking out 302, 304 and 306 leaves the odd ids
        // in their old order.
        QCOMPARE(trashIds("products"), (QList<qint64>{303, 305, 307}));
    }

    void restoreSeveralFailingPartWay_data()
    {
        QTest::addColumn<int>("failingAt");
        QTest::addColumn<QList<qint64>>("restored");
        QTest::addColumn<QStringList>("states");
        // 302 comes back before 304 fails, so the error carries 302 and the list is loaded again:
        // six less one makes five.
        QTest::newRow("second fails") << 1 << QList<qint64>{302}
                                      << QStringList{"Loading products", "Error boom restored 302", "Loading products",
                                                     "Loaded products 5"};
        // nothing came back: no reload
        QTest::newRow("first fails") << 0 << QList<qint64>{} << QStringList{"Loading products", "Error boom"};
    }

    // Ids are restored one after another and the first failure ends the run. failingAt is an index
    // into ids: 1 scripts the failure for 304, so 302 is back in the shop while 304 and 306 are
    // not.
    void restoreSeveralFailingPartWay()
    {
        QFETCH(int, failingAt);
        QFETCH(QList<qint64>, restored);
        QFETCH(QStringList, states);
        const QList<qint64> ids = {302, 304, 306};
        backend().script("POST", restorePath(QStringLiteral("products"), ids[failingAt]), replyWith(500, {{"message", "boom"}}));
        m_bloc->add(RestoreMultipleItems{QStringLiteral("products"), ids});
        // The expected list also sets how long to wait: four states with a reload, two without.
        settle(int(states.size()));
        QCOMPARE(m_published, states);
        // Compares presence with expectation for all three ids, so an item restored by mistake
        // fails as surely as one that is missing.
        for (qint64 id : ids)
            QCOMPARE(bool(backend().shop().find("products", id)), restored.contains(id));
        // the rest were never sent
        for (int i = failingAt + 1; i < ids.size(); ++i)
            QCOMPARE(backend().requestCount(restorePath(QStringLiteral("products"), ids[i])), 0);
    }

    void handleError_data()
    {
        QTest::addColumn<int>("kind");  // 0 AppException, 1 std::runtime_error, 2 not an exception object
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString unexpected = QStringLiteral("حدث خطأ غير متوقع. حاول مرة أخرى.");
        // The blank at the end belongs to the message and must survive unchanged.
        QTest::newRow("client message") << 0 << "لا يوجد اتصال بالإنترنت " << "لا يوجد اتصال بالإنترنت ";
        QTest::newRow("empty message") << 0 << "" << unexpected;
        // The short text without advice is swapped for the longer one that asks the user to try
        // again.
        QTest::newRow("the bare unexpected") << 0 << "حدث خطأ غير متوقع" << unexpected;
        // For a std::runtime_error the leading "Exception: " is cut off, so the user sees "boom".
        QTest::newRow("prefix inside another error") << 1 << "Exception: boom" << "boom";
        QTest::newRow("not an exception") << 2 << "" << unexpected;
    }

    // The error is handed over as an exception_ptr, the form in which a caught exception of
    // unknown type can be passed on. The value 42 is not derived from std::exception, so it gets
    // past a catch for that class and needs the general text.
    void handleError()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        std::exception_ptr error;
        if (kind == 0)
            error = std::make_exception_ptr(AppException(text));
        else if (kind == 1)
            error = std::make_exception_ptr(std::runtime_error(text.toStdString()));
        else
            error = std::make_exception_ptr(42);
        QCOMPARE(TrashBloc::_handleError(error), expected);
    }

    // ---- the screen --------------------------------------------------------------------------

    TrashView *openTrash(int width = 1280)
    {
        m_app->open();
        m_app->resize(width, 800);
        if (!m_app->shell())
            return nullptr;
        m_app->navigator()->push(new TrashView);
        auto *view = qobject_cast<TrashView *>(m_app->waitForPage(QStringLiteral("trash")));
        return view;
    }

    // Asks for the current tab again on each poll, so a tab change during the wait is followed.
    // The row count is the sole sign that a load is done: a count already on screen returns at
    // once, so after an action callers wait for a different number. Null means that it never
    // matched.
    TrashTab *waitForRows(TrashView *view, int rows)
    {
        TrashTab *tab = nullptr;
        QTest::qWaitFor([&] {
            tab = view->currentTab();
            return tab && tab->rows().size() == rows;
        }, 15000);
        return tab && tab->rows().size() == rows ? tab : nullptr;
    }

    // An empty text stands for "no notice yet", which lets callers poll it before the label
    // exists.
    QString noticeText()
    {
        auto *label = m_app->window()->findChild<QLabel *>(QStringLiteral("appNotificationMessage"));
        return label ? label->text() : QString();
    }

    // Waits for the dialog itself, so callers can use it straight after the click that opens it. A
    // failed QVERIFY in here leaves just this helper, not the calling test.
    void confirm(bool yes)
    {
        QDialog *dialog = m_app->waitForDialog();
        QVERIFY(dialog);
        auto *button = dialog->findChild<QPushButton *>(yes ? QStringLiteral("confirmDialogConfirm")
                                                            : QStringLiteral("confirmDialogCancel"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void everyTabLoadsItsType()
    {
        TrashView *view = openTrash();
        QVERIFY(view);
        QCOMPARE(view->tabBar()->count(), 5);
        // The trash sizes in tab order: tab 0 is products with 6, tab 1 has 3, and so on. A wrong
        // type on a tab shows up in the count or in the type comparison.
        const QList<int> sizes = {6, 3, 2, 4, 3};
        for (int i = 0; i < 5; ++i) {
            view->tabBar()->setCurrentIndex(i);
            TrashTab *tab = waitForRows(view, sizes[i]);
            QVERIFY2(tab, qPrintable(TrashView::types()[i].type));
            QCOMPARE(tab->type(), TrashView::types()[i].type);
        }
        // The loop ends on the last tab, whose three rows are already shown, so this reads its
        // first title without another load.
        QCOMPARE(waitForRows(view, 3)->rows()[0]->title(), QStringLiteral("فاتورة الهاتف"));
    }

    void selectionAndSelectAll()
    {
        TrashView *view = openTrash();
        QVERIFY(view);
        TrashTab *tab = waitForRows(view, 6);
        QVERIFY(tab);
        QVERIFY(!tab->restoreSelectedButton()->isVisible());
        // A click on the row and a click on its tick box are two ways to the same selection. Rows
        // follow the trash order, so rows 0 and 2 are ids 302 and 304.
        QTest::mouseClick(tab->rows()[0], Qt::LeftButton);
        QTest::mouseClick(tab->rows()[2]->checkBox(), Qt::LeftButton);
        QCOMPARE(tab->selection(), (QSet<qint64>{302, 304}));
        QVERIFY(tab->rows()[0]->isSelected());
        QVERIFY(tab->restoreSelectedButton()->isVisible());
        QCOMPARE(tab->restoreSelectedButton()->text(), QStringLiteral("استعادة (2)"));
        // A second click on a chosen row takes it out again, which leaves 304.
        QTest::mouseClick(tab->rows()[0], Qt::LeftButton);
        QCOMPARE(tab->selection(), (QSet<qint64>{304}));

        // Starting from a partial selection, "select all" completes it to six instead of clearing
        // it.
        QTest::mouseClick(tab->selectAllLabel(), Qt::LeftButton);
        QCOMPARE(tab->selection().size(), 6);
        QVERIFY(tab->selectAllBox()->isChecked());
        QCOMPARE(tab->selectAllLabel()->text(), QStringLiteral("إلغاء التحديد"));
        QTest::mouseClick(tab->selectAllBox(), Qt::LeftButton);
        QVERIFY(tab->selection().isEmpty());
        QCOMPARE(tab->selectAllLabel()->text(), QStringLiteral("تحديد الكل"));

        // another tab and back: loaded anew, nothing selected
        QTest::mouseClick(tab->rows()[1], Qt::LeftButton);
        view->tabBar()->setCurrentIndex(1);
        QVERIFY(waitForRows(view, 3));
        // Counted before going back, so the check below proves exactly one new request for this
        // visit, whatever was sent earlier.
        const int before = backend().requestCount(QStringLiteral("/api/trash/products"));
        view->tabBar()->setCurrentIndex(0);
        // The tab is fetched again instead of reusing the old pointer, and must show six rows with
        // the earlier choice of row 1 gone.
        tab = waitForRows(view, 6);
        QVERIFY(tab->selection().isEmpty());
        QCOMPARE(backend().requestCount(QStringLiteral("/api/trash/products")), before + 1);
    }

    // The tick boxes toggled as a screen reader toggles them (the check box's "Toggle", which emits
    // no click) choose what a click chooses, and the choice is what is restored.
    void theTicksToggledThroughTheAccessibilityBus_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("toggled") << false;
        QTest::newRow("clicked") << true;
    }
    void theTicksToggledThroughTheAccessibilityBus()
    {
        QFETCH(bool, byClick);
        TrashView *view = openTrash();
        QVERIFY(view);
        TrashTab *tab = waitForRows(view, 6);
        QVERIFY(tab);
        // Both ways of ticking give a bool, so one sequence serves both data rows. A click has no
        // result to report and counts as done, while the accessibility action can be refused.
        const auto tick = [byClick](QCheckBox *box) {
            if (byClick) {
                QTest::mouseClick(box, Qt::LeftButton);
                return true;
            }
            return a11y::act(box, QAccessibleActionInterface::toggleAction());
        };
        QVERIFY(tick(tab->selectAllBox()));
        QCOMPARE(tab->selection().size(), 6);
        QVERIFY(tab->selectAllBox()->isChecked());
        QVERIFY(tick(tab->selectAllBox()));
        QVERIFY(tab->selection().isEmpty());
        QVERIFY(!tab->selectAllBox()->isChecked());
        QVERIFY(tick(tab->rows()[0]->checkBox()));
        QVERIFY(tick(tab->rows()[2]->checkBox()));
        // Row 4 is ticked and then unticked, so it must end up neither chosen nor sent: the
        // selection stays at 302 and 304.
        QVERIFY(tick(tab->rows()[4]->checkBox()));
        QVERIFY(tick(tab->rows()[4]->checkBox()));
        QCOMPARE(tab->selection(), (QSet<qint64>{302, 304}));
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(tab->rows()[i]->checkBox()->isChecked(), i == 0 || i == 2);
            // Checks the state that a screen reader is told, besides the widget's own, so the two
            // can't drift apart unnoticed.
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(tab->rows()[i]->checkBox());
            QVERIFY(node);
            QCOMPARE(bool(node->state().checked), i == 0 || i == 2);
        }
        QCOMPARE(tab->restoreSelectedButton()->text(), QStringLiteral("استعادة (2)"));
        QTest::mouseClick(tab->restoreSelectedButton(), Qt::LeftButton);
        confirm(true);
        QVERIFY(waitForRows(view, 4));
        // Goes through all six ids: one request each for 302 and 304, none for the others. Ids
        // that were chosen and dropped again along the way, as by "select all", must leave no
        // trace.
        for (qint64 id : {302, 303, 304, 305, 306, 307})
            QCOMPARE(backend().requestCount(restorePath(QStringLiteral("products"), id)), id == 302 || id == 304 ? 1 : 0);
    }

    void itemsWithoutIdShareOne()
    {
        // The reply is sticky so that any further load of the tab gets the same two items without
        // ids.
        backend().script("GET", QStringLiteral("/api/trash/products"),
                         Fault::sticky(replyWith(200, {{"data", {{{"name", "أ"}}, {{"name", "ب"}}}}})));
        TrashView *view = openTrash();
        QVERIFY(view);
        TrashTab *tab = waitForRows(view, 2);
        QVERIFY(tab);
        QTest::mouseClick(tab->rows()[0], Qt::LeftButton);
        // The selection is a set of ids, so choosing the first row marks the second one too: both
        // carry the same id.
        QVERIFY(tab->rows()[1]->isSelected());
        // one id for two items: never "all"
        QTest::mouseClick(tab->selectAllLabel(), Qt::LeftButton);
        QCOMPARE(tab->selectAllLabel()->text(), QStringLiteral("تحديد الكل"));
    }

    void restoreOneFromTheScreen()
    {
        TrashView *view = openTrash();
        QVERIFY(view);
        TrashTab *tab = waitForRows(view, 6);
        QVERIFY(tab);
        // cancelling sends nothing
        QTest::mouseClick(tab->rows()[1]->restoreButton(), Qt::LeftButton);
        confirm(false);
        // Leaves time for a request to arrive; without the pause the count of 0 could be read
        // before a wrongly sent one got through.
        QTest::qWait(100);
        QCOMPARE(backend().requestCount(restorePath(QStringLiteral("products"), 303)), 0);

        QTest::mouseClick(tab->rows()[1]->restoreButton(), Qt::LeftButton);
        QDialog *dialog = m_app->waitForDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmDialogText"))->text(),
                 QStringLiteral("هل تريد إرجاع هذا العنصر إلى القائمة النشطة؟"));
        confirm(true);
        tab = waitForRows(view, 5);
        QVERIFY(tab);
        // The notice is polled because it need not be up at the moment the list has shrunk to five
        // rows.
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), QStringLiteral("تمت الاستعادة بنجاح"), 15000);
        QVERIFY(backend().shop().find("products", 303));
    }

    void restoreTheSelectionFailingPartWay()
    {
        TrashView *view = openTrash();
        QVERIFY(view);
        TrashTab *tab = waitForRows(view, 6);
        QVERIFY(tab);
        for (int i : {0, 2, 4})
            QTest::mouseClick(tab->rows()[i], Qt::LeftButton);
        // Affects one attempt at 304: the second round below sends the same path again and
        // succeeds without the fault being cleared.
        backend().script("POST", restorePath(QStringLiteral("products"), 304), replyWith(500, {{"message", "تعذرت الاستعادة"}}));
        QTest::mouseClick(tab->restoreSelectedButton(), Qt::LeftButton);
        QDialog *dialog = m_app->waitForDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmDialogText"))->text(),
                 QStringLiteral("هل تريد إرجاع 3 عناصر إلى القائمة النشطة؟"));
        confirm(true);
        // the first came back and leaves the list and the selection; the failed one and the one
        // never sent stay chosen, and the failure is told
        tab = waitForRows(view, 5);
        QVERIFY(tab);
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), QStringLiteral("تعذرت الاستعادة"), 15000);
        QCOMPARE(tab->selection(), (QSet<qint64>{304, 306}));
        QCOMPARE(tab->restoreSelectedButton()->text(), QStringLiteral("استعادة (2)"));
        QVERIFY(backend().shop().find("products", 302));
        QCOMPARE(backend().requestCount(restorePath(QStringLiteral("products"), 306)), 0);

        // the rest, successfully
        QTest::mouseClick(tab->restoreSelectedButton(), Qt::LeftButton);
        confirm(true);
        // Five rows less 304 and 306 leave three.
        tab = waitForRows(view, 3);
        QVERIFY(tab);
        QTRY_VERIFY_WITH_TIMEOUT(tab->selection().isEmpty(), 15000);
        QCOMPARE(trashIds("products"), (QList<qint64>{303, 305, 307}));
    }

    void anEmptyTypeSaysSo()
    {
        // Offline and with nothing cached, the load yields an empty list, which must lead to the
        // empty view.
        backend().script("GET", QStringLiteral("/api/trash/products"), droppedAlways());
        TrashView *view = openTrash(960);
        QVERIFY(view);
        // The widget may not exist yet on the first polls, so it is looked up and tested for null
        // before isVisible() is called on it.
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QWidget *>(QStringLiteral("trash_empty"))
                                     && view->findChild<QWidget *>(QStringLiteral("trash_empty"))->isVisible(), 15000);
        auto *message = view->findChild<QLabel *>(QStringLiteral("emptyStateMessage"));
        QCOMPARE(message->text(), QStringLiteral("لا توجد محذوفات حالياً"));
        QVERIFY(!m_app->window()->findChild<QWidget *>(QStringLiteral("appSnackBar")));
    }
};

QTEST_MAIN(TestTrash)
#include "tst_trash.moc"
