// The customer and supplier forms against the test back end: the save button's rule, the
// validators, the phone field's filter, what is sent (empty optional texts, the supplier's
// balance unchanged), the outcome notices and closing, and the supplier form's delete.
#include "core/di/service_locator.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/form_page.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/views/customer_form_view.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "features/suppliers/presentation/views/supplier_form_view.h"
#include "kit/navigation/navigator.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::json;

// The tests share one path: push() shows a form, the test fills it in and clicks, then it checks
// the request the back end received, the notices on screen and the value in m_result.
class TestAccountForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ScreenFixture> m_screen;
    // Three states: no value while the form is open, false when it closed without a change, true
    // after a save or a delete. It is shared with the closing callback, which may run after a
    // later push() has put a new object here.
    std::shared_ptr<std::optional<bool>> m_result;

    TestBackend &backend() { return m_shop->backend(); }

    // Pushes the form as a page over a placeholder and records how it closes.
    template<typename Form>
    Form *push(Form *form, QSize size = {960, 700})
    {
        m_screen = std::make_unique<ScreenFixture>(new QWidget, size);
        m_result = std::make_shared<std::optional<bool>>();
        // The callback copies the pointer instead of capturing this, so a form that closes late
        // writes into its own result. The events queued by the push are then handled before the
        // test touches the form.
        pushFormPage(m_screen->navigator()->currentWidget(), form).then([result = m_result](bool saved) { *result = saved; });
        QCoreApplication::processEvents();
        return form;
    }

    // A failed check here returns from click() alone; the test is marked as failed, but the
    // calling function carries on.
    void click(QWidget *widget)
    {
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    CustomerModel customer(const json &fields) { return CustomerModel::fromJson(fields); }
    SupplierModel supplier(const json &fields) { return SupplierModel::fromJson(fields); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        // The fixture's window goes away between tests, and by default closing the last window may
        // end the application.
        QApplication::setQuitOnLastWindowClosed(false);
        // 60 seconds is longer than the 15-second waits below, so a notice is still on screen when
        // a test looks for it.
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
    }

    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
    }

    // The screen goes first, so that no form outlives the back end it talks to.
    void cleanup()
    {
        m_screen.reset();
        m_shop.reset();
    }

    // Spaces alone do not count as a name: the button stays disabled until some other character is
    // there.
    void customerSaveNeedsAName()
    {
        auto *form = push(new CustomerFormView);
        QCOMPARE(form->bar()->title(), QStringLiteral("إضافة زبون جديد"));
        QVERIFY(!form->saveButton()->isEnabled());
        form->nameField()->setText(QStringLiteral("   "));
        QVERIFY(!form->saveButton()->isEnabled());
        form->nameField()->setText(QStringLiteral("سامي"));
        QVERIFY(form->saveButton()->isEnabled());
    }

    void phoneField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("error");
        QTest::newRow("six digits") << "093312" << "093312" << QStringLiteral("رقم الهاتف غير صالح");
        // The plus, the a and the b are dropped while typing, which leaves 093312345. Its nine
        // digits pass the validator, so the expected error is empty and the form is saved.
        QTest::newRow("letters and a plus dropped") << "+0933a12b345" << "093312345" << QString();
        // The filter does not cut the length: all sixteen digits stay in the field and the refusal
        // comes on saving.
        QTest::newRow("sixteen digits") << "0933123456789012" << "0933123456789012" << QStringLiteral("رقم الهاتف غير صالح");
    }

    void phoneField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, error);
        auto *form = push(new CustomerFormView);
        form->nameField()->setText(QStringLiteral("سامي"));
        form->phoneField()->setFocus();
        // Typed as keys, because setText() on a line edit does not pass through the filter that
        // limits typing.
        typeText(form->phoneField(), typed);
        QCOMPARE(form->phoneField()->text(), kept);
        click(form->saveButton());
        QCOMPARE(form->phoneTextField()->errorText(), error);
        if (!error.isEmpty()) {
            // A request sent by mistake gets a moment to arrive; counting at once could miss it.
            QTest::qWait(50);
            QCOMPARE(backend().requestCount(QStringLiteral("/api/customers")), 0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_result->has_value(), 15000);
        }
    }

    // The customer is given without a phone or an address. Both fields open empty and are sent as
    // empty texts, and the name goes out without its outer spaces. The whole body is compared, so
    // an extra key would fail too.
    void editingSendsEmptyTextsForWhatIsMissing()
    {
        auto *form = push(new CustomerFormView(customer({{"id", 3}, {"name", "فادي العمر"}})));
        QCOMPARE(form->bar()->title(), QStringLiteral("تعديل بيانات الزبون"));
        QCOMPARE(form->phoneField()->text(), QString());
        QCOMPARE(form->addressField()->text(), QString());
        form->nameField()->setText(QStringLiteral("  فادي  "));
        click(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(m_result->has_value(), 15000);
        // The first star follows the shared pointer, the second reads the optional, which is why
        // the wait for a value comes before.
        QCOMPARE(**m_result, true);
        const auto request = backend().lastRequestTo(QStringLiteral("/api/customers/3"));
        QCOMPARE(*request->jsonBody(), (json{{"name", "فادي"}, {"phone", ""}, {"address", ""}}));
        // The trailing space belongs to the notice's text; contains() on the list looks for an
        // exact match.
        QVERIFY(m_screen->notices().contains(QStringLiteral("تم تحديث البيانات بنجاح ")));
    }

    void aRefusedSaveKeepsTheForm()
    {
        auto *form = push(new CustomerFormView, {1280, 800});
        form->nameField()->setText(QStringLiteral("سامي"));
        form->phoneField()->setText(QStringLiteral("0971601755"));  // the first customer's
        // Just a delay is set, so the refusal comes from the back end's own answer to a phone
        // number already in use. The 300 ms keep the request running long enough for the checks of
        // the busy state.
        Fault slow;
        slow.delayMs = 300;
        backend().script("POST", QStringLiteral("/api/customers"), slow);
        click(form->saveButton());
        // while it runs the form is dimmed and takes no input
        QVERIFY(form->isBusy());
        QVERIFY(form->saveButton()->isLoading());
        QVERIFY(!form->bodyWidget()->isEnabled());
        m_screen->screenshot(QStringLiteral("customer_form_saving_1280x800"));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("رقم الهاتف مستخدم مسبقاً.")), 15000);
        QVERIFY(!form->isBusy());
        // A refusal must not close the form: there is no result yet, the typed name is kept and
        // saving can be tried again.
        QVERIFY(!m_result->has_value());
        QCOMPARE(form->nameField()->text(), QStringLiteral("سامي"));
        QVERIFY(form->saveButton()->isEnabled());
    }

    // Leaving by the arrow still completes the form's result, with false, so whoever opened the
    // form is not left waiting.
    void theBackArrowGivesNoResult()
    {
        auto *form = push(new SupplierFormView);
        click(form->bar()->backButton());
        QTRY_VERIFY(m_result->has_value());
        QCOMPARE(**m_result, false);
    }

    // An edit sends back the balance it was opened with, to the cent; a new supplier starts at 0.
    void supplierBalance_data()
    {
        QTest::addColumn<std::optional<double>>("balance");  // none: a new supplier
        QTest::newRow("owed -150.75") << std::optional<double>(-150.75);
        QTest::newRow("credit 20.4") << std::optional<double>(20.4);
        QTest::newRow("new") << std::optional<double>();
    }

    void supplierBalance()
    {
        QFETCH(std::optional<double>, balance);
        const bool edit = balance.has_value();
        // The stored supplier gets the same balance as the model handed to the form, so the two
        // agree before the edit.
        if (edit)
            backend().shop().update("suppliers", 2, {{"balance", *balance}});
        auto *form = edit ? push(new SupplierFormView(supplier({{"id", 2}, {"name", "مؤسسة الشام"}, {"balance", *balance}})))
                          : push(new SupplierFormView, {1280, 800});
        // A new supplier has no delete button at all: the accessor gives null, so it must be
        // checked before use.
        QCOMPARE(form->deleteButton() != nullptr, edit);
        if (!edit)
            m_screen->screenshot(QStringLiteral("supplier_form_add_1280x800"));
        form->nameField()->setText(QStringLiteral("مؤسسة الشام للتجارة"));
        click(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(m_result->has_value(), 15000);
        const auto request = backend().lastRequestTo(edit ? QStringLiteral("/api/suppliers/2") : QStringLiteral("/api/suppliers"));
        const json body = *request->jsonBody();
        QCOMPARE(body["balance"], json(balance.value_or(0.0)));
        // The comparison above treats 0 and 0.0 as equal, so the type is checked separately: a new
        // supplier's balance goes out as 0.0.
        QVERIFY(body["balance"].is_number_float());
        // the exact digits went out
        QVERIFY(request->body.contains(QByteArray("\"balance\":") + QByteArray::fromStdString(json(balance.value_or(0.0)).dump())));
        QCOMPARE(body["contact_name"], json(""));
        QVERIFY(m_screen->notices().contains(edit ? QStringLiteral("تم تعديل بيانات المورد بنجاح ") : QStringLiteral("تم إضافة المورد بنجاح ")));
    }

    // Goes through the delete twice, first cancelled and then confirmed. The request count for the
    // supplier's path is 0 after the first round and 1 after the second.
    void supplierDelete()
    {
        auto *form = push(new SupplierFormView(supplier({{"id", 3}, {"name", "مستودع النخبة"}, {"balance", -33.76}})));
        QCOMPARE(form->deleteButton()->accessibleName(), QStringLiteral("حذف المورد"));
        m_screen->screenshot(QStringLiteral("supplier_form_edit_960x700"));
        // cancelling sends nothing
        click(form->deleteButton());
        QTRY_VERIFY(qobject_cast<ConfirmDialog *>(m_screen->topDialog()));
        QCOMPARE(qobject_cast<ConfirmDialog *>(m_screen->topDialog())->text(),
                 QStringLiteral("هل أنت متأكد من حذف المورد؟ ستُفقد بياناته."));
        click(qobject_cast<ConfirmDialog *>(m_screen->topDialog())->cancelButton());
        QTRY_VERIFY(!m_screen->topDialog());
        QTest::qWait(50);
        QCOMPARE(backend().requestCount(QStringLiteral("/api/suppliers/3")), 0);

        // confirmed: while the delete runs, saves and deletes are ignored
        Fault slow;
        // The 600 ms hold the delete open while the test clicks both buttons during it.
        slow.delayMs = 600;
        backend().script("DELETE", QStringLiteral("/api/suppliers/3"), slow);
        click(form->deleteButton());
        QTRY_VERIFY(qobject_cast<ConfirmDialog *>(m_screen->topDialog()));
        click(qobject_cast<ConfirmDialog *>(m_screen->topDialog())->confirmButton());
        QTRY_VERIFY(form->isDeleting());
        QVERIFY(!form->isBusy());  // no loading state: the form stays as it is
        click(form->saveButton());
        click(form->deleteButton());
        // The second press on delete opened no dialog, and the missing result shows that the first
        // delete is still running.
        QCOMPARE(m_screen->topDialog(), nullptr);
        QVERIFY(!m_result->has_value());
        QTRY_VERIFY_WITH_TIMEOUT(m_result->has_value(), 15000);
        QCOMPARE(**m_result, true);
        // An edit is sent to this same path, so a count of 1 rules out a save as well as a second
        // delete.
        QCOMPARE(backend().requestCount(QStringLiteral("/api/suppliers/3")), 1);
        // The text ends in a space and U+FE0F, an invisible variation selector, which is written
        // as a code so that it can be seen here.
        QVERIFY(m_screen->notices().contains((QStringLiteral("تم حذف المورد بنجاح ") + QChar(0xFE0F))));
    }

    // The same refusal twice is told twice, and the form stays usable after it.
    void aRepeatedRefusalIsToldAgain()
    {
        auto *form = push(new SupplierFormView(supplier({{"id", 3}, {"name", "مستودع النخبة"}})), {1280, 800});
        Fault refused;
        refused.status = 404;
        refused.body = R"({"message": "Supplier not found."})";
        // Sticky, so that the same refusal answers both attempts and not just the first.
        backend().script("DELETE", QStringLiteral("/api/suppliers/3"), Fault::sticky(refused));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            click(form->deleteButton());
            QTRY_VERIFY(qobject_cast<ConfirmDialog *>(m_screen->topDialog()));
            click(qobject_cast<ConfirmDialog *>(m_screen->topDialog())->confirmButton());
            // The count must reach 1 and then 2: the second notice has the same text as the first,
            // which is still on screen, and must not be merged with it.
            QTRY_COMPARE_WITH_TIMEOUT(m_screen->notices().count(QStringLiteral("المورد غير موجود.")), attempt, 15000);
            // Presses are ignored while a delete runs, so the next attempt has to wait for this
            // one to end.
            QTRY_VERIFY(!form->isDeleting());
        }
        QVERIFY(!m_result->has_value());
    }
};

QTEST_MAIN(TestAccountForms)
#include "tst_account_forms.moc"
