// The supplier's details against the test back end: the balance card in its three colours, the
// history where only purchase returns are returns, a payment to the supplier from the page, and
// the statement's save notice.
#include "core/di/service_locator.h"
#include "core/widgets/account_details_body.h"
#include "core/widgets/account_invoice_card.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/ui_helpers.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "features/suppliers/presentation/views/supplier_details_view.h"
#include "features/suppliers/presentation/views/suppliers_view.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/progress_spinner.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::json;

class TestSupplierDetailsView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ScreenFixture> m_screen;
    // Not owned here: the view lives in the widget tree shown by m_screen. It is set by open(), or
    // by screens() for the side panel, and must not be used once that screen is gone.
    SupplierDetailsView *m_view = nullptr;

    TestBackend &backend() { return m_shop->backend(); }

    // Adds a supplier with no address and three invoices, one of each type the history test needs,
    // and returns the new id. The balance is stored as given; the invoices' totals of 80 do not
    // change it.
    qint64 addSupplier(double balance)
    {
        const json supplier = backend().shop().insert(
            "suppliers", {{"name", "شركة الاختبار"}, {"contact_name", "ليلى"}, {"phone", "0933000111"}, {"address", nullptr},
                          {"balance", balance}});
        const qint64 id = supplier["id"].get<qint64>();
        for (const char *type : {"purchase", "purchase_return", "sale_return"}) {
            backend().shop().insert("invoices", {{"supplier_id", id}, {"number", std::string("P-") + type}, {"type", type},
                                                 {"total", 80.0}, {"paid", 0.0}, {"remaining", 80.0}, {"status", "unpaid"},
                                                 {"date", "2026-02-01"}});
        }
        return id;
    }

    // The view is given nothing but the id, so the name, phone and balance it shows must have come
    // from the back end.
    SupplierDetailsView *open(qint64 id, bool embedded, QSize size)
    {
        SupplierModel supplier;
        supplier.id = id;
        m_view = new SupplierDetailsView(supplier, embedded);
        m_screen = std::make_unique<ScreenFixture>(m_view, size);
        return m_view;
    }

    AccountDetailsBody *body() const { return m_view->body(); }

    // Waits for both sides: the bloc must hold loaded details and the body must be showing the
    // account, since the checks that follow read the body's texts.
    bool loaded() const
    {
        return body()->shown() == AccountDetailsBody::Shown::account
               && std::holds_alternative<SupplierDetailsLoaded>(m_view->bloc()->state());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(AppTheme::install(*qApp));
        QApplication::setQuitOnLastWindowClosed(false);
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
        // Points the home and configuration folders into the temporary directory, so the desktop
        // folder resolves there and the saved statement does not land on the real desktop.
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }

    void init()
    {
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("home/Desktop"))));
        m_shop = std::make_unique<ShopFixture>();
        // The services are registered once and kept for later tests. The reset clears whatever is
        // registered before setting up again, and waitFor() blocks until the asynchronous setup
        // has finished.
        if (!sl.isRegistered<SuppliersRepository>()) {
            sl.resetForTesting();
            QCoro::waitFor(initServiceLocator());
        }
    }

    void cleanup()
    {
        // The view goes before the back end, which it may still be using.
        m_screen.reset();
        m_shop.reset();
    }

    void showsTheBalanceInItsColours_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        // The amount is shown without its sign and in whole dollars: -1234.6 becomes 1235. The
        // label alone tells who owes whom.
        QTest::newRow("the shop owes") << -1234.6 << "إجمالي المطلوب منا" << "1235 $";
        QTest::newRow("the supplier owes") << 80.4 << "إجمالي الرصيد لنا" << "80 $";
        // Rounding half to even would show 0 here, under a label that says the shop owes money.
        QTest::newRow("half a dollar rounds away from zero") << -0.5 << "إجمالي المطلوب منا" << "1 $";
        QTest::newRow("settled") << 0.0 << "الرصيد مصفر" << "0 $";
    }
    void showsTheBalanceInItsColours()
    {
        QFETCH(double, balance);
        QFETCH(QString, label);
        QFETCH(QString, amount);
        open(addSupplier(balance), false, {960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        QCOMPARE(body()->figureLabel(), label);
        QCOMPARE(body()->figureAmount(), amount);
        QCOMPARE(body()->phoneText(), QStringLiteral("0933000111"));
        // The supplier was stored with a null address, which the page replaces with this text.
        QCOMPARE(body()->addressText(), QStringLiteral("العنوان غير متوفر"));
    }

    // The same supplier has a purchase, a purchase return and a sale return. All three must be
    // listed, but just the purchase return may be marked as a return.
    void onlyAPurchaseReturnIsAReturn()
    {
        open(addSupplier(-10), true, {1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        const QList<AccountInvoiceCard *> cards = body()->shownInvoiceCards();
        QCOMPARE(body()->historyCount(), 3);
        QCOMPARE(cards.size(), 3);
        // Maps each card's invoice type to its return mark. A lookup of a missing type would also
        // give false, so the check for three cards above matters.
        QHash<QString, bool> returns;
        for (AccountInvoiceCard *card : cards) {
            QVERIFY(card->objectName().startsWith(QStringLiteral("supplier_invoice_")));
            returns.insert(card->invoice().type, card->isReturn());
            // The invoices were inserted without a name; the cards carry the supplier's name in
            // the field called customerName.
            QCOMPARE(card->invoice().customerName, QStringLiteral("شركة الاختبار"));
        }
        QCOMPARE(returns.value(QStringLiteral("purchase_return")), true);
        QCOMPARE(returns.value(QStringLiteral("sale_return")), false);
        QCOMPARE(returns.value(QStringLiteral("purchase")), false);
        // the side panel's toolbar saves the statement
        QVERIFY(body()->shareButton());
        body()->shareButton()->click();
        // The file name is built from the supplier's name, with the space turned into an
        // underscore.
        const QString path = m_dir.filePath(QStringLiteral("home/Desktop/كشف_حساب_شركة_الاختبار.pdf"));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("تم حفظ الملف على سطح المكتب: ") + path), 30000);
        QVERIFY(QFile::exists(path));
    }

    // Follows a payment from the page's button to the changed balance: -240 plus 100 gives -140,
    // shown as 140 with the label still saying that the shop owes. The page must refresh by
    // itself, as the test does not open it again.
    void aPaymentToTheSupplierMovesTheBalance()
    {
        const qint64 id = addSupplier(-240.0);
        open(id, false, {960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        QCOMPARE(body()->figureAmount(), QStringLiteral("240 $"));
        body()->paymentButton()->click();
        PaymentFormView *form = nullptr;
        // The assignment is inside the condition on purpose: the search is repeated until the form
        // exists, and the pointer is then ready for the lines below.
        QTRY_VERIFY_WITH_TIMEOUT((form = m_screen->window()->findChild<PaymentFormView *>()), 15000);
        QVERIFY(form->isBulk() && !form->isCustomer());
        // The form opens with this supplier already chosen, so the amount is all that has to be
        // typed.
        QCOMPARE(form->chosenPersonId(), std::optional<qint64>(id));
        form->amountField()->setFocus();
        typeText(form->amountField(), QStringLiteral("100"));
        QTRY_VERIFY(form->submitButton()->isEnabled());
        form->submitButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(body()->figureAmount(), QStringLiteral("140 $"), 15000);
        QCOMPARE(body()->figureLabel(), QStringLiteral("إجمالي المطلوب منا"));
    }

    // The page in both window sizes and the side panel, saved with VORTELAN_SCREENS_DIR set.
    void screens_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QSize>("size");
        // The row names also serve as the screenshots' names, so renaming a row renames its
        // picture.
        QTest::newRow("supplier_details_page_1280") << false << QSize(1280, 800);
        QTest::newRow("supplier_details_page_960") << false << QSize(960, 700);
        QTest::newRow("supplier_details_panel_1280") << true << QSize(1280, 800);
    }
    void screens()
    {
        QFETCH(bool, panel);
        QFETCH(QSize, size);
        SupplierModel supplier;
        supplier.id = addSupplier(-328.91);
        supplier.name = QStringLiteral("شركة الاختبار");
        if (panel) {
            auto *list = new SuppliersView;
            m_screen = std::make_unique<ScreenFixture>(list, size);
            // The panel is opened through the suppliers list, which creates the details view
            // itself. That view is then searched for and put in m_view, because loaded() reads it
            // from there.
            list->openSupplierDetails(supplier);
            QTRY_VERIFY_WITH_TIMEOUT((m_view = list->findChild<SupplierDetailsView *>()), 15000);
        } else {
            open(supplier.id, false, size);
        }
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        QTest::qWait(400);  // the panel's slide
        m_screen->screenshot(QString::fromLatin1(QTest::currentDataTag()));
    }

    // While the delete runs the menu's button shows a spinner and takes no press; a refusal
    // gives it back.
    void theDeleteShowsThatItRuns()
    {
        const qint64 id = addSupplier(0.0);
        open(id, false, {960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 60000);
        Fault slowRefusal = Fault::reply(R"({"message":"boom"})", 500);
        // The 1.5 seconds leave time to see the spinner before the refusal arrives; the script has
        // to be in place before the dialog is confirmed.
        slowRefusal.delayMs = 1500;
        backend().script("DELETE", QStringLiteral("/api/suppliers/") + QString::number(id), slowRefusal);
        QVERIFY(m_view->menu());
        auto *action = m_view->menu()->findChild<QAction *>(QStringLiteral("supplier_menu_delete"));
        QVERIFY(action);
        action->trigger();
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog())), 5000);
        dialog->confirmButton()->click();
        IconButton *button = m_view->menuButton();
        // The spinner may exist as a hidden child, so finding it is not enough; it must also be
        // visible.
        QTRY_VERIFY_WITH_TIMEOUT(button->findChild<ProgressSpinner *>() && button->findChild<ProgressSpinner *>()->isVisible(),
                                 5000);
        QVERIFY(!button->isEnabled());
        // Waits until the refusal has been handled; the button's return to normal is checked after
        // that.
        QVERIFY(waitForAnswersHandled(backend(), QStringLiteral("/api/suppliers/") + QString::number(id), 1));
        QTRY_VERIFY(button->isEnabled());
        QVERIFY(!button->findChild<ProgressSpinner *>()->isVisible());
        // The refused delete left the supplier in the shop's data.
        QVERIFY(backend().shop().find("suppliers", id));
    }
};

QTEST_MAIN(TestSupplierDetailsView)
#include "tst_supplier_details_view.moc"
