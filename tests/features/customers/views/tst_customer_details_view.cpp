// The customer's details against the test back end: the person's card, the debt and the history
// with a chip for every payment status and returns drawn apart, an entry that cannot be read,
// the payments of an invoice, a payment recorded from the page, the statement's save and print
// notices from the toolbar and the menu, and deleting from the page.
#include "core/di/service_locator.h"
#include "core/utils/cache_helper.h"
#include "core/widgets/account_details_body.h"
#include "core/widgets/account_invoice_card.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "features/customers/presentation/views/customer_details_view.h"
#include "features/customers/presentation/views/customers_view.h"
#include "features/invoices/presentation/views/invoice_details_view.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/progress_spinner.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Keeps the thread pool's workers busy while it lives, so work handed to them waits: a test can
// look at what the program shows while a document is still being laid out.
class HeldWorkers
{
public:
    // With the limit at one thread, the waiting task takes up the pool's only place, and work of
    // the same priority started later queues behind it. The constructor does not wait for that
    // task to begin.
    HeldWorkers()
    {
        // The pool is shared by the whole process, so its limit is remembered here and put back by
        // the destructor.
        m_count = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] { m_release.acquire(); });
    }
    // The order matters. The waiting task ends only once the semaphore is released, so waiting for
    // the pool first would hang. The task also uses this object's semaphore, so the pool must be
    // done before the object goes. The queued work has therefore run, still on one thread, when
    // the limit is restored.
    ~HeldWorkers()
    {
        m_release.release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_count);
    }
    HeldWorkers(const HeldWorkers &) = delete;
    HeldWorkers &operator=(const HeldWorkers &) = delete;

private:
    QSemaphore m_release;
    int m_count = 0;
};


struct Entry
{
    QString kind;      // paid, partial, unpaid, return
    QString chip;
    QColor chipInk;
    QString amount;
    bool isReturn;
};

} // namespace

// Each test gets a new shop, opens the details view in a ScreenFixture and waits for loaded()
// before it reads the page. The helpers find an entry by its kind: addCustomer() records the ids,
// key() turns an id into an object name, and row() and card() search the history for that name.
class TestCustomerDetailsView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_desktop;
    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ScreenFixture> m_screen;
    // Not owned here: the view goes with the screen that shows it, so the pointer must not be used
    // once m_screen has been reset.
    CustomerDetailsView *m_view = nullptr;

    TestBackend &backend() { return m_shop->backend(); }

    // A customer of the shop with one invoice of each kind, a return among them, and (unless
    // `unreadable` is false) an entry that is no invoice: an invoice whose status is not a text.
    qint64 addCustomer(const QString &name, double debt, bool unreadable = true)
    {
        // The null phone brings out the page's text for a missing number. A debt of 0 makes the
        // page work the figure out from the invoices; another value is shown as it is.
        const json customer = backend().shop().insert(
            "customers", {{"name", name.toStdString()}, {"phone", nullptr}, {"address", "حمص - الإنشاءات"}, {"debt", debt}});
        const qint64 id = customer["id"].get<qint64>();
        // Gives the entries one customer and one date, so dates cannot decide their order in the
        // history. The id returned by the shop is what the tests later find the card by.
        const auto add = [&](json invoice) {
            invoice["customer_id"] = id;
            invoice["date"] = "2026-02-03T10:00:00.000000Z";
            return backend().shop().insert("invoices", invoice)["id"].get<qint64>();
        };
        // The two payments, 60 and 40, make up the total of 100, and the invoice's own page is
        // expected to list both.
        m_ids["paid"] = add({{"number", "S-1"}, {"type", "sale"}, {"total", 100.0}, {"paid", 100.0}, {"remaining", 0.0},
                             {"status", "paid"},
                             {"payments", json::array({{{"id", 1}, {"amount", 60.0}, {"date", "2026-02-03"}, {"note", nullptr}},
                                                       {{"id", 2}, {"amount", 40.0}, {"date", "2026-02-05"}, {"note", "نقداً"}}})}});
        m_ids["partial"] = add({{"number", "S-2"}, {"type", "sale"}, {"total", 150.0}, {"paid", 50.0},
                                {"remaining", 100.0}, {"status", "partial"}});
        // The empty number is on purpose: the card then has to use the invoice's id as its title.
        m_ids["unpaid"] = add({{"number", ""}, {"type", "sale"}, {"total", 30.0}, {"paid", 0.0}, {"remaining", 30.0},
                               {"status", "unpaid"}});
        // A return with the same status as S-2, so the status alone cannot tell the two apart.
        m_ids["return"] = add({{"number", "SR-1"}, {"type", "sale_return"}, {"total", 40.0}, {"paid", 20.0},
                               {"remaining", 20.0}, {"status", "partial"}});
        if (unreadable)
            m_ids["unreadable"] = add({{"number", "S-9"}, {"type", "sale"}, {"total", 5.0}, {"status", 5}});
        return id;
    }
    // From kind to invoice id, for the customer added last: adding another one in the same test
    // takes over the kinds.
    QHash<QString, qint64> m_ids;

    // The view is handed just an id and a placeholder name, as if it came from a list. A page that
    // shows the shop's name has therefore read the account from the back end.
    CustomerDetailsView *open(qint64 id, bool embedded, QSize size = {960, 700})
    {
        CustomerModel customer;
        customer.id = id;
        customer.name = QStringLiteral("من القائمة");
        m_view = new CustomerDetailsView(customer, embedded);
        m_screen = std::make_unique<ScreenFixture>(m_view, size);
        return m_view;
    }

    AccountDetailsBody *body() const { return m_view->body(); }

    // Asks the page and the bloc, so a test goes on only when the account has arrived and is also
    // the part being shown.
    bool loaded() const
    {
        return body()->shown() == AccountDetailsBody::Shown::account
               && std::holds_alternative<CustomerDetailsLoaded>(m_view->bloc()->state());
    }

    QString key(const QString &kind) const { return QStringLiteral("customer_invoice_%1").arg(m_ids.value(kind)); }

    // The history's row of an entry, or -1.
    int row(const QString &kind) const
    {
        for (int row = 0; row < body()->historyCount(); ++row) {
            if (body()->historyKey(row) == key(kind))
                return row;
        }
        return -1;
    }

    // The card of an entry, scrolled into view (the history makes cards for the rows in view).
    AccountInvoiceCard *card(const QString &kind) const
    {
        const int at = row(kind);
        // An entry with no row is still searched for in the whole view, so a null result means
        // that no card for it exists anywhere on the page.
        if (at < 0)
            return m_view->findChild<AccountInvoiceCard *>(key(kind));
        body()->historyList()->scrollToIndex(at);
        // The object name is compared as well, so a widget that belongs to another entry counts as
        // not found.
        auto *found = qobject_cast<AccountInvoiceCard *>(body()->historyList()->widgetForIndex(at));
        return found && found->objectName() == key(kind) ? found : nullptr;
    }

    // The item is the end of the action's object name: share, print or delete. A failed QVERIFY
    // leaves this helper, not the test that called it; the test is marked as failed but runs on.
    void trigger(const QString &item)
    {
        QVERIFY(m_view->menu());
        auto *action = m_view->menu()->findChild<QAction *>(QStringLiteral("customer_menu_") + item);
        QVERIFY(action);
        action->trigger();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(AppTheme::install(*qApp));
        // Tests close their windows one after another, and the last one to close would otherwise
        // ask the application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        // A minute is longer than the waits for a notice, up to 30 s, so a notice does not expire
        // before it is read and counted.
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
        // the statements go to this desktop folder
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
        // On Linux the Desktop folder may be named by a file in the configuration folder, so
        // setting HOME alone could still lead to the real one.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        m_desktop = m_dir.filePath(QStringLiteral("home/Desktop"));
    }

    void init()
    {
        // Made anew each time, since cleanup() removes the whole home folder and some tests take
        // the desktop away.
        QVERIFY(QDir().mkpath(m_desktop));
        m_shop = std::make_unique<ShopFixture>();
        // The services stay registered from one test to the next; they are set up only when the
        // repository is not there yet.
        if (!sl.isRegistered<CustomersRepository>()) {
            sl.resetForTesting();
            QCoro::waitFor(initServiceLocator());
        }
    }

    void cleanup()
    {
        // The screen goes first, so no page is left open on a shop that has gone.
        m_screen.reset();
        m_shop.reset();
        QDir(m_dir.filePath(QStringLiteral("home"))).removeRecursively();
    }

    void showsThePersonAndTheDebtFromTheInvoices()
    {
        // a debt of 0 is worked out from what the invoices leave open, the return counting against it
        open(addCustomer(QStringLiteral("سامر الحلبي"), 0.0), false);
        // The minute is an upper bound: the macro keeps running the event loop and goes on as soon
        // as the condition holds.
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        QCOMPARE(m_view->appBar()->title(), QStringLiteral("ملف الزبون"));
        QCOMPARE(body()->nameText(), QStringLiteral("سامر الحلبي"));
        QCOMPARE(body()->avatarText(), QStringLiteral("س"));
        QCOMPARE(body()->phoneText(), QStringLiteral("لا يوجد رقم"));
        QCOMPARE(body()->addressText(), QStringLiteral("حمص - الإنشاءات"));
        QCOMPARE(body()->figureLabel(), QStringLiteral("إجمالي الديون المستحقة"));
        // The partial invoice leaves 100 open and the unpaid one 30, the return takes off 20: 100
        // + 30 - 20 = 110. The paid invoice leaves 0, and the unreadable entry has no remaining
        // amount to count.
        QCOMPARE(body()->figureAmount(), QStringLiteral("110.00 $"));
        QCOMPARE(m_view->shownDebt(), 110.0);
        // the page has no toolbar: its statement is in the menu
        QVERIFY(!body()->shareButton());
        QVERIFY(m_view->menuButton() && !m_view->menuButton()->accessibleName().isEmpty());
    }

    void drawsAChipForEveryEntry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("isReturn");
        // A card shows the invoice's total with one decimal, where the page's own figure has two.
        // The title starts with two blanks before the number.
        QTest::newRow("paid") << "paid" << "  S-1" << "مدفوع" << QColor(0x05, 0x96, 0x69) << "100.0 $" << false;
        QTest::newRow("partial") << "partial" << "  S-2" << "جزئي" << QColor(0xD9, 0x77, 0x06) << "150.0 $" << false;
        // The id is not known until the shop has stored the invoice, so the title is left empty
        // here and filled in by the test.
        QTest::newRow("unpaid, titled by its id") << "unpaid" << "" << "غير مدفوع" << QColor(0xEF, 0x44, 0x44) << "30.0 $"
                                                  << false;
        // Chip and colour are those of the partial sale; the minus before the amount and
        // isReturn() are what set a return apart.
        QTest::newRow("return") << "return" << "  SR-1" << "جزئي" << QColor(0xD9, 0x77, 0x06) << "- 40.0 $" << true;
    }
    void drawsAChipForEveryEntry()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, chip);
        QFETCH(QColor, ink);
        QFETCH(QString, amount);
        QFETCH(bool, isReturn);
        open(addCustomer(QStringLiteral("زبون"), 0.0), true, {1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        AccountInvoiceCard *found = card(kind);
        QVERIFY(found);
        QCOMPARE(found->titleText(), title.isEmpty() ? QStringLiteral("  %1").arg(m_ids.value(kind)) : title);
        QCOMPARE(found->dateText(), QStringLiteral("2026-02-03"));
        QCOMPARE(found->statusChip()->text(), chip);
        QCOMPARE(found->statusChip()->color(), ink);
        QCOMPARE(found->amountText(), amount);
        QCOMPARE(found->isReturn(), isReturn);
        // the person the entry does not name is the account's
        QCOMPARE(found->invoice().customerName, QStringLiteral("زبون"));
    }

    void anUnreadableEntryDrawsNoCard()
    {
        open(addCustomer(QStringLiteral("زبون"), 12.0), false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        // Five entries were stored and four can be read. The unreadable one takes no row at all,
        // not even an empty one.
        QCOMPARE(body()->historyCount(), 4);
        QVERIFY(!card(QStringLiteral("unreadable")));
        // the rest of the page stands, in the order received (newest first)
        QCOMPARE(row(QStringLiteral("return")), 0);
        // The cards as drawn and the rows as counted must start with the same entry.
        QCOMPARE(body()->shownInvoiceCards().first()->objectName(), body()->historyKey(0));
        QCOMPARE(body()->figureAmount(), QStringLiteral("12.00 $"));
    }

    // A card opens the invoice's own page (click, Enter or Space); the account is read again when
    // it closes.
    void anInvoiceOpensItsPageFromTheKeyboard()
    {
        open(addCustomer(QStringLiteral("زبون"), 0.0), false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        AccountInvoiceCard *paid = card(QStringLiteral("paid"));
        // A card that does not take the focus could not be reached with the keyboard, so this is
        // checked before the key is sent.
        QVERIFY(paid && paid->focusPolicy() == Qt::StrongFocus);
        paid->setFocus();
        QTest::keyClick(paid, Qt::Key_Return);
        InvoiceDetailsView *page = nullptr;
        // The assignment sits inside the condition, so it is repeated on each try and page is set
        // once the invoice's view is on top.
        QTRY_VERIFY_WITH_TIMEOUT((page = qobject_cast<InvoiceDetailsView *>(m_screen->navigator()->top())), 5000);
        QCOMPARE(page->currentInvoice().id, m_ids["paid"]);
        QVERIFY(!page->isEmbedded());
        // The page reads the invoice itself after opening; the payments are counted only when that
        // first read is done.
        QTRY_VERIFY_WITH_TIMEOUT(page->refreshesDone() == 1, 15000);
        QCOMPARE(page->paymentTexts().size(), 2);
        // Counted before going back, so that one more request to the same path proves the account
        // was read again after the page closed.
        const int reads = m_shop->backend().requestCount(QStringLiteral("/api/customers/%1").arg(m_view->customer().id));
        page->appBar()->backButton()->click();
        // The cast gives both sides the same pointer type, which the comparing macro needs.
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->navigator()->top(), static_cast<QWidget *>(m_view), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_shop->backend().requestCount(QStringLiteral("/api/customers/%1").arg(m_view->customer().id)),
                                  reads + 1, 15000);
    }

    void aPaymentFromThePageLowersTheDebt_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QSize>("size");
        QTest::newRow("page") << false << QSize(960, 700);
        QTest::newRow("side panel") << true << QSize(1280, 800);
    }
    void aPaymentFromThePageLowersTheDebt()
    {
        QFETCH(bool, embedded);
        QFETCH(QSize, size);
        // The recorded debt of 130 differs from the 110 the invoices leave open, so the figure
        // also shows which of the two the page uses.
        const qint64 id = addCustomer(QStringLiteral("زبون يدفع"), 130.0);
        open(id, embedded, size);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        QCOMPARE(body()->figureAmount(), QStringLiteral("130.00 $"));
        body()->paymentButton()->click();
        PaymentFormView *form = nullptr;
        // The form is looked for in the window and then in the top dialog, so the test holds
        // whichever of them shows it.
        QTRY_VERIFY_WITH_TIMEOUT((form = m_screen->window()->findChild<PaymentFormView *>())
                                     || (m_screen->topDialog() && (form = m_screen->topDialog()->findChild<PaymentFormView *>())),
                                 15000);
        QVERIFY(form->isBulk() && form->isCustomer());
        // The form must already have this customer chosen, since it was opened from the customer's
        // own page.
        QCOMPARE(form->chosenPersonId(), std::optional<qint64>(id));
        form->amountField()->setFocus();
        typeText(form->amountField(), QStringLiteral("50.25"));
        QTRY_VERIFY(form->submitButton()->isEnabled());
        form->submitButton()->click();
        // 130.00 less the 50.25 typed is 79.75. The figure changes without the page being opened
        // again, and the form must be gone by then.
        QTRY_COMPARE_WITH_TIMEOUT(body()->figureAmount(), QStringLiteral("79.75 $"), 15000);
        QVERIFY(!m_screen->window()->findChild<PaymentFormView *>());
        const auto request = backend().lastRequestTo(QStringLiteral("/api/payments"));
        QVERIFY(request);
    }

    void tellsHowTheStatementWent_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("action");   // share or print
        QTest::addColumn<QString>("obstacle"); // none, no desktop, desktop is a file, too long a name
        QTest::addColumn<QString>("notice");   // %1: the saved file's path, %2: the Desktop folder (isolated)
        // A save from the toolbar names the file in its notice, one from the menu names only the
        // desktop. The rows keep the two wordings apart.
        QTest::newRow("toolbar save") << true << "share" << "none" << "تم حفظ الملف على سطح المكتب: %1";
        QTest::newRow("menu save") << false << "share" << "none" << "تم حفظ الملف على سطح المكتب";
        // a profile without a Desktop folder gets one; a file in its place is told, with why
        QTest::newRow("toolbar save, no desktop yet") << true << "share" << "no desktop" << "تم حفظ الملف على سطح المكتب: %1";
        QTest::newRow("menu save, no desktop yet") << false << "share" << "no desktop" << "تم حفظ الملف على سطح المكتب";
        // The escapes are invisible isolate marks around the path: they keep its left-to-right
        // text from being reordered inside the Arabic sentence. The notice is compared exactly, so
        // they belong to the expected text.
        QTest::newRow("toolbar save, a file for the desktop")
            << true << "share" << "desktop is a file" << "تعذّرت مشاركة التقرير: تعذّر إنشاء مجلد سطح المكتب \u2068%2\u2069";
        QTest::newRow("menu save, a file for the desktop")
            << false << "share" << "desktop is a file" << "تعذّرت مشاركة التقرير: تعذّر إنشاء مجلد سطح المكتب \u2068%2\u2069";
        QTest::newRow("toolbar print fails") << true << "print" << "long name" << "تعذّرت طباعة التقرير";
        QTest::newRow("menu print fails") << false << "print" << "long name"
                                          << "تعذّرت طباعة التقرير، تأكد من اتصالك بالإنترنت";
        // a statement with a line missing is worse than none: an entry that cannot be read fails it
        QTest::newRow("toolbar save, unreadable entry") << true << "share" << "unreadable" << "تعذّرت مشاركة التقرير";
        QTest::newRow("toolbar print, unreadable entry") << true << "print" << "unreadable" << "تعذّرت طباعة التقرير";
    }
    void tellsHowTheStatementWent()
    {
        QFETCH(bool, embedded);
        QFETCH(QString, action);
        QFETCH(QString, obstacle);
        QFETCH(QString, notice);
        const QString name = QStringLiteral("سامر الحلبي");
        // Only the "unreadable" rows get the broken entry, because it would make the statement
        // fail in the other rows too.
        open(addCustomer(name, 0.0, obstacle == QStringLiteral("unreadable")), embedded,
             embedded ? QSize(1280, 800) : QSize(960, 700));
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        // a shop name this long makes the statement's header taller than a page (a person's name
        // is held to two lines)
        const std::optional<json> shopName = CacheHelper::getData(QStringLiteral("shop_name"));
        // Set up before the name is changed and run on every way out, a failed QVERIFY included,
        // since the saved name would otherwise reach later tests. If there was no name, a null is
        // saved.
        const auto restoreShopName = qScopeGuard([shopName] {
            QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), shopName.value_or(json())));
        });
        // Four characters repeated 6,000 times make a name of 24,000 characters.
        if (obstacle == QStringLiteral("long name"))
            QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"),
                                                         json(QStringLiteral("اسم ").repeated(6000).toStdString()))));
        // Both cases start by removing the folder init() made. One leaves its place empty, so the
        // save has to create it; the other then puts a file there.
        if (obstacle == QStringLiteral("no desktop") || obstacle == QStringLiteral("desktop is a file"))
            QVERIFY(QDir(m_desktop).removeRecursively());
        if (obstacle == QStringLiteral("desktop is a file")) {
            // Closed at the end of this block, which leaves an empty file with the folder's name,
            // so no folder can be made at that path.
            QFile blocker(m_desktop);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        if (embedded)
            (action == QStringLiteral("share") ? body()->shareButton() : body()->printButton())->click();
        else
            trigger(action);
        // The file is named after the customer, with the blank between the two names turned into
        // an underscore.
        const QString path = m_desktop + QStringLiteral("/كشف_حساب_سامر_الحلبي.pdf");
        // Rows without a placeholder come through unchanged.
        const QString expected = QString(notice).replace(QStringLiteral("%1"), path).replace(QStringLiteral("%2"), m_desktop);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(expected), 30000);
        // One press gives one notice: a failure told twice, or told together with a success, would
        // be caught here.
        QCOMPARE(m_screen->notices().size(), 1);
        // A file is expected after a save that worked, also when the desktop folder had to be made
        // first. A print or a failed save must leave none at this path.
        const bool saved = action == QStringLiteral("share")
                           && (obstacle == QStringLiteral("none") || obstacle == QStringLiteral("no desktop"));
        QCOMPARE(QFile::exists(path), saved);
        QVERIFY(!m_view->findChild<QDialog *>(QStringLiteral("pdf_print_preview")));
    }

    void aPrintThatOpensSaysNothing()
    {
        // The entries are all readable, as a broken one would fail the statement before a preview
        // could open.
        open(addCustomer(QStringLiteral("زبون"), 0.0, false), true, {1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        {
            // the statement's layout cannot end before the busy state is looked at
            const HeldWorkers held;
            // The checks that follow do not run the event loop, so the click itself must have set
            // the busy state.
            body()->printButton()->click();
            // busy while the statement is prepared, so a second press starts no second preview
            QVERIFY(body()->isPrintPreparing());
            QVERIFY(!body()->printButton()->isEnabled());
            QCOMPARE(body()->printButton()->text(), QStringLiteral("جارٍ التحضير…"));
        }
        QDialog *dialog = nullptr;
        // Leaving the block released the workers and waited for them; what remains is for the
        // event loop, which this wait keeps running until the dialog is visible.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = m_screen->window()->findChild<QDialog *>(QStringLiteral("pdf_print_preview")))
                                     && dialog->isVisible(),
                                 30000);
        // The button is free again once the preview is open, not only when it has been closed.
        QVERIFY(body()->printButton()->isEnabled());
        QCOMPARE(body()->printButton()->text(), QStringLiteral("طباعة"));
        QCOMPARE(m_screen->window()->findChildren<QDialog *>(QStringLiteral("pdf_print_preview")).size(), 1);
        dialog->reject();
        // The dialog must be deleted and not merely hidden, or closed previews would pile up under
        // the window.
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->window()->findChild<QDialog *>(QStringLiteral("pdf_print_preview")), 30000);
        QVERIFY(m_screen->notices().isEmpty());
    }

    void aPageClosedWhileThePreviewIsPreparedOpensNothing()
    {
        open(addCustomer(QStringLiteral("زبون"), 0.0, false), true, {1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        {
            // Holds the layout back, so the page is certain to be gone before the statement is
            // ready.
            const HeldWorkers held;
            body()->printButton()->click();
            QVERIFY(body()->isPrintPreparing());
            m_screen.reset();  // the page and its window go while the statement is laid out
            // The view went with the screen, so the pointer is cleared.
            m_view = nullptr;
        }
        QThreadPool::globalInstance()->waitForDone();
        // Results from the workers reach this thread as posted events, and handling one may post
        // the next. A few rounds give a late preview the chance to appear.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Deferred deletions are not carried out by processEvents() when called like this, so they
        // are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window is gone, so a stray preview could only be found among the application's
        // top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QLatin1String("pdf_print_preview"));
    }

    void deletingFromThePageClosesIt()
    {
        const qint64 id = addCustomer(QStringLiteral("زبون"), 0.0);
        // An empty page lies at the bottom and the details are pushed on top of it, because
        // closing them has to hand a result back. open() puts the view straight into the screen
        // and gives no such result.
        m_screen = std::make_unique<ScreenFixture>(new QWidget, QSize(960, 700));
        CustomerModel customer;
        customer.id = id;
        m_view = new CustomerDetailsView(customer, false);
        // Starts as a text, so a page that has not closed yet cannot be mistaken for one that
        // closed with true.
        QVariant result = QStringLiteral("open");
        m_screen->navigator()->push(m_view).then([&result](QVariant closed) { result = closed; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        trigger(QStringLiteral("delete"));
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog())));
        QCOMPARE(dialog->text(), QStringLiteral("هل تريد حذف هذا الزبون؟ يمكن استعادته من سلة المهملات"));
        dialog->confirmButton()->click();
        // The page closes by itself and gives true to whoever opened it; the lines below check
        // that the customer has left the shop and that one notice was shown.
        QTRY_COMPARE_WITH_TIMEOUT(result, QVariant(true), 15000);
        QVERIFY(!backend().shop().find("customers", id));
        QCOMPARE(m_screen->notices().size(), 1);
    }

    // The page in both window sizes and the side panel, saved with VORTELAN_SCREENS_DIR set.
    void screens_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QSize>("size");
        // The row's name is also handed to screenshot() as the picture's name.
        QTest::newRow("customer_details_page_1280") << false << QSize(1280, 800);
        QTest::newRow("customer_details_page_960") << false << QSize(960, 700);
        QTest::newRow("customer_details_panel_1280") << true << QSize(1280, 800);
    }
    void screens()
    {
        QFETCH(bool, panel);
        QFETCH(QSize, size);
        CustomerModel customer;
        customer.id = addCustomer(QStringLiteral("سامر عبد الرحمن الحلبي"), 0.0);
        customer.name = QStringLiteral("سامر عبد الرحمن الحلبي");
        if (panel) {
            // For the panel the customers page opens the details itself, so the view is searched
            // for among its children instead of being made here.
            auto *list = new CustomersView;
            m_screen = std::make_unique<ScreenFixture>(list, size);
            list->openCustomerDetails(customer);
            QTRY_VERIFY_WITH_TIMEOUT((m_view = list->findChild<CustomerDetailsView *>()), 15000);
        } else {
            open(customer.id, false, size);
        }
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        // Makes sure the history is filled before the picture is taken.
        QVERIFY(row(QStringLiteral("paid")) >= 0);
        QVERIFY(!body()->shownInvoiceCards().isEmpty());
        QTest::qWait(400);  // the panel's slide
        m_screen->screenshot(QString::fromLatin1(QTest::currentDataTag()));
    }

    void theDebtFromTheRecordOrItsInvoices_data()
    {
        QTest::addColumn<double>("debt");
        QTest::addColumn<QByteArray>("invoices");
        QTest::addColumn<double>("shown");
        // A debt other than 0 is taken as it is, although the invoice leaves 100 open.
        QTest::newRow("the record's own") << 3.5 << QByteArray(R"([{"remaining": 100}])") << 3.5;
        // 100 + 30 - 20 = 110; a remaining amount written as text counts like a number.
        QTest::newRow("open invoices less returns")
            << 0.0 << QByteArray(R"([{"remaining": 100}, {"remaining": "30"}, {"type": "sale_return", "remaining": 20}])")
            << 110.0;
        // With no remaining key the entry adds 0, not the 50 - 10 = 40 that its other fields would
        // give.
        QTest::newRow("no remaining counts nothing") << 0.0 << QByteArray(R"([{"total": 50, "paid": 10}])") << 0.0;
        // A remaining amount that is there but cannot be read is replaced by total less paid: 50 -
        // 10.5 = 39.5.
        QTest::newRow("a remaining that is no number") << 0.0 << QByteArray(R"([{"total": 50, "paid": 10.5, "remaining": "x"}])")
                                                       << 39.5;
        QTest::newRow("no invoices") << 0.0 << QByteArray("[]") << 0.0;
        // Added as doubles, 0.1 and 0.2 come to slightly more than 0.3; counted in cents they are
        // 10 + 20 = 30.
        QTest::newRow("exact to the cent") << 0.0 << QByteArray(R"([{"remaining": 0.1}, {"remaining": 0.2}])") << 0.3;
        // The figure may fall below zero: 0 - 12 = -12, which is then owed to the customer.
        QTest::newRow("more returned than owed") << 0.0 << QByteArray(R"([{"type": "sale_return", "remaining": 12}])") << -12.0;
        // a sum past 64 bits of cents: the amount that would overflow counts as one that cannot be read
        QTest::newRow("a sum past 64 bits") << 0.0 << QByteArray(R"([{"remaining": 6e16}, {"remaining": 6e16}, {"remaining": 1}])")
                                            << 6e16 + 1;
        // In cents, 9e16 is 9e18, just under the 64-bit limit of about 9.22e18. Taking off a
        // return of -9e16 would add as much again, so that entry is left out and the 2 is still
        // added.
        QTest::newRow("a difference past 64 bits")
            << 0.0 << QByteArray(R"([{"remaining": 9e16}, {"type": "sale_return", "remaining": -9e16}, {"remaining": 2}])") << 9e16 + 2;
    }
    void theDebtFromTheRecordOrItsInvoices()
    {
        QFETCH(double, debt);
        QFETCH(QByteArray, invoices);
        QFETCH(double, shown);
        CustomerModel customer;
        customer.debt = debt;
        for (const json &entry : json::parse(invoices.toStdString()))
            customer.invoices.push_back(entry);
        // Called on a bare model with no view made, so neither a window nor the back end takes
        // part in the sum.
        QCOMPARE(CustomerDetailsView::_recalculateDebt(customer), shown);
    }

    // While the delete runs the menu's button shows a spinner and takes no press; a refusal
    // gives it back.
    void theDeleteShowsThatItRuns()
    {
        const qint64 id = addCustomer(QStringLiteral("زبون"), 0.0);
        open(id, false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        // The answer is held back for 1.5 s, so the running state lasts long enough to be seen
        // before the refusal arrives.
        Fault slowRefusal = Fault::reply(R"({"message":"boom"})", 500);
        slowRefusal.delayMs = 1500;
        backend().script("DELETE", QStringLiteral("/api/customers/") + QString::number(id), slowRefusal);
        trigger(QStringLiteral("delete"));
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog())), 5000);
        dialog->confirmButton()->click();
        IconButton *button = m_view->menuButton();
        // The first half guards the second: while the button has no spinner yet, the condition is
        // false and nothing is dereferenced.
        QTRY_VERIFY_WITH_TIMEOUT(button->findChild<ProgressSpinner *>() && button->findChild<ProgressSpinner *>()->isVisible(),
                                 5000);
        QVERIFY(!button->isEnabled());
        // The refusal has to be handled before the button is checked again; until then it is
        // rightly disabled.
        QVERIFY(waitForAnswersHandled(backend(), QStringLiteral("/api/customers/") + QString::number(id), 1));
        QTRY_VERIFY(button->isEnabled());
        // The spinner remains a child of the button and is only hidden, which is why it can be
        // used here without a null check.
        QVERIFY(!button->findChild<ProgressSpinner *>()->isVisible());
        // The delete was refused, so the customer must still be in the shop.
        QVERIFY(backend().shop().find("customers", id));
    }
};

QTEST_MAIN(TestCustomerDetailsView)
#include "tst_customer_details_view.moc"
