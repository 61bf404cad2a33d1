// The payment form against the test back end: the table of mode, pounds, rate and amount with
// the submit button's state, the currency switch, the note, the kind and person of a payment on
// an account, the date picker, submitting, refusals and how it opens.
#include "core/di/service_locator.h"
#include "core/widgets/app_date_picker.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/currency_toggle.h"
#include "core/widgets/syp_input_row.h"
#include "core/widgets/ui_helpers.h"
#include "features/payments/data/repositories/payments_repository.h"
#include "features/payments/presentation/bloc/payments_bloc.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "features/payments/presentation/views/payment_person_search_screen.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "support/button_text.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
// One path for both sides of a test: a fault is scripted on it before submitting, and the request
// body is read back from it afterwards.
const QString kPayments = QStringLiteral("/api/payments");
}

// Drives a real payment form through mouse clicks and typed keys, then checks both the widgets and
// what reached the test back end. Each test gets a new shop fixture from init(), calls open() to
// build a screen and show the form, and works through the small helpers below. How the form ended
// is read from m_result, and the request that was sent is read from backend(). Requests, pickers
// and closing finish in the event loop, so those checks wait with the QTRY macros instead of
// comparing at once.
class TestPaymentForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    // Declared after m_shop, so it is destroyed first even without cleanup(), and the widgets go
    // before the shop fixture.
    std::unique_ptr<ScreenFixture> m_screen;
    // Empty while the form is still open, true after a payment, false when the form was left
    // without one. It is shared because the callback in open() keeps its own copy: a form that
    // finishes late writes to its own result, not to that of the next form.
    std::shared_ptr<std::optional<bool>> m_result;

    TestBackend &backend() { return m_shop->backend(); }

    // The form as a page over a placeholder (or in its dialog on desktop), recording how it closes.
    PaymentFormView *open(std::optional<qint64> invoiceId, QSize size = {960, 700})
    {
        // The size decides how the form opens: the tests get a dialog at 1280x800 and a page at
        // 960x700.
        m_screen = std::make_unique<ScreenFixture>(new QWidget, size);
        m_result = std::make_shared<std::optional<bool>>();
        PaymentFormView::open(m_screen->navigator()->currentWidget(), invoiceId).then([result = m_result](bool paid) {
            *result = paid;
        });
        // Lets pending events run so that the form exists before it is searched for.
        QCoreApplication::processEvents();
        PaymentFormView *form = nullptr;
        // A dialog is a top-level window of its own, while a page sits inside the fixture's
        // window, so every top-level widget is searched. The first form found wins, and null comes
        // back if there is none, so an earlier screen must be gone before this is called again.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = top->findChild<PaymentFormView *>(); found && !form)
                form = found;
        }
        return form;
    }

    void click(QWidget *widget)
    {
        // A failed check returns from this helper only. The test is marked as failed, but the
        // caller's next lines still run.
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    void type(QLineEdit *field, const QString &text)
    {
        // Focus comes first so that the keys land in this field. Nothing is cleared here, so a
        // caller that wants to replace old text clears the field itself.
        field->setFocus();
        typeText(field, text);
    }

    AppDatePicker *datePicker() const
    {
        // On desktop the form is itself in a dialog, so the cast picks out the date picker among
        // the open ones. Null means that no picker is open, which the tests also use to see that
        // it has closed.
        for (QDialog *dialog : m_screen->dialogs())
            if (auto *picker = qobject_cast<AppDatePicker *>(dialog))
                return picker;
        return nullptr;
    }

    // Picks the person of a payment on an account through the picker.
    void pickFirstPerson(PaymentFormView *form)
    {
        click(form->personField());
        PaymentPersonSearchScreen *picker = nullptr;
        // The picker may be in a window of its own or inside the fixture's window, so the active
        // window is tried first and then the fixture's. The assignments sit inside the condition
        // so that each retry searches again.
        QTRY_VERIFY_WITH_TIMEOUT((picker = qApp->activeWindow() ? qApp->activeWindow()->findChild<PaymentPersonSearchScreen *>() : nullptr)
                                     || (picker = m_screen->window()->findChild<PaymentPersonSearchScreen *>()),
                                 15000);
        // The list fills some time after the picker appears, and pick(0) needs a first row to
        // choose.
        QTRY_VERIFY_WITH_TIMEOUT(!picker->items().empty(), 15000);
        picker->pick(0);
        // The choice comes back to the form later, so callers can rely on a person being set once
        // this has passed.
        QTRY_VERIFY(form->chosenPersonId());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        // Tests close windows as they go, and by default Qt would quit the application when the
        // last one closes.
        QApplication::setQuitOnLastWindowClosed(false);
        // Notices must outlast the longest wait in these tests, 15 seconds, or they could vanish
        // before they are checked.
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
        // Shortens the pause before a search so that the person list fills quickly.
        PaymentPersonSearchScreen::setSearchDelay(50ms);
    }

    void init()
    {
        // Qt Test runs init() before each data row too, so an invoice or balance changed in one
        // row does not carry over to the next.
        m_shop = std::make_unique<ShopFixture>();
    }

    void cleanup()
    {
        // The screen goes first, so no form is left on top of a shop fixture that has already been
        // torn down.
        m_screen.reset();
        m_shop.reset();
    }

    // What the user types in each mode, what the amount field then shows and whether the payment
    // can be submitted (against an invoice, so no person is needed).
    void amountTable_data()
    {
        QTest::addColumn<bool>("usd");
        QTest::addColumn<QString>("dollars");  // typed in dollars mode first
        // An empty cell means that the field is never typed in, not that it is cleared.
        QTest::addColumn<QString>("pounds");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("dollars") << true << "50" << "" << "" << "50" << true;
        QTest::newRow("dollars, a lone point") << true << "." << "" << "" << "." << false;
        // The text stays as typed, but less than one cent is not an amount that can be sent.
        QTest::newRow("dollars, below a cent") << true << "0.004" << "" << "" << "0.004" << false;
        QTest::newRow("dollars, nothing") << true << "" << "" << "" << "" << false;
        // 1500000 pounds at 15000 to the dollar give 100.00.
        QTest::newRow("pounds with commas") << false << "" << "1500000" << "15000" << "100.00" << true;
        // 200 / 3 is 66.666..., shown rounded to two decimals as 66.67.
        QTest::newRow("pounds, a rounded cent") << false << "" << "200" << "3" << "66.67" << true;
        // A rate of 1 does not convert, so the amount stays as it was, here empty, instead of
        // becoming 1000.00.
        QTest::newRow("rate of 1 keeps the amount") << false << "" << "1000" << "1" << "" << false;
        QTest::newRow("empty rate keeps the amount") << false << "" << "1000" << "" << "" << false;
        // a dollar amount from before stands in the field, but pounds without a rate cannot be sent
        QTest::newRow("stale dollars, no rate") << false << "20" << "500" << "" << "20" << false;
        // With a usable rate, missing pounds count as zero: the amount is overwritten with 0.00,
        // unlike the rows without a rate, where it is left alone.
        QTest::newRow("no pounds") << false << "" << "" << "15" << "0.00" << false;
        QTest::newRow("zero pounds") << false << "" << "0" << "15" << "0.00" << false;
    }

    void amountTable()
    {
        QFETCH(bool, usd);
        QFETCH(QString, dollars);
        QFETCH(QString, pounds);
        QFETCH(QString, rate);
        QFETCH(QString, amount);
        QFETCH(bool, enabled);
        PaymentFormView *form = open(75);
        QVERIFY(form);
        // The negation binds before the comparison, so this checks that a new form starts in
        // dollars.
        QVERIFY(!form->currencyToggle()->isUsd() == false);
        // Dollars must be typed before the switch, because the amount field is read-only in pounds
        // mode.
        if (!dollars.isEmpty())
            type(form->amountField(), dollars);
        if (!usd) {
            click(form->currencyToggle()->sypButton());
            QVERIFY(!form->isUsd());
            QVERIFY(form->sypInputRow()->isVisible());
            // In pounds mode the amount is a result worked out from the pounds and the rate, so
            // the user cannot edit it.
            QVERIFY(form->amountField()->isReadOnly());
            QCOMPARE(form->amountLabel()->text(), QStringLiteral("المبلغ المقابل بالدولار ($)"));
            if (!pounds.isEmpty())
                type(form->poundsField(), pounds);
            if (!rate.isEmpty())
                type(form->rateField(), rate);
        } else {
            QCOMPARE(form->amountLabel()->text(), QStringLiteral("المبلغ المدفوع ($)"));
            QVERIFY(!form->sypInputRow()->isVisible());
        }
        // Both modes end in the same two checks, so a row states the final text of the amount
        // field and whether it may be submitted.
        QCOMPARE(form->amountField()->text(), amount);
        QCOMPARE(form->submitButton()->isEnabled(), enabled);
    }

    void switchingCurrencies()
    {
        PaymentFormView *form = open(75, {1280, 800});
        m_screen->screenshot(QStringLiteral("payment_form_dollars_1280x800"));
        // the first switch, before any rate: the pounds stay empty
        type(form->amountField(), QStringLiteral("20"));
        click(form->currencyToggle()->sypButton());
        QCOMPARE(form->poundsField()->text(), QString());
        // The rate stays with the form when it goes back to dollars, and the second switch below
        // relies on that.
        type(form->rateField(), QStringLiteral("15"));
        click(form->currencyToggle()->usdButton());
        QVERIFY(!form->amountField()->isReadOnly());
        // Emptied first so that the new digits do not join what the field already holds.
        form->amountField()->clear();
        type(form->amountField(), QStringLiteral("20"));
        click(form->currencyToggle()->sypButton());
        // Now that a rate is known, the switch converts the other way: 20 x 15 = 300 pounds. The
        // amount is then worked out again from them, 300 / 15, which is why it reads 20.00 and no
        // longer 20.
        QCOMPARE(form->poundsField()->text(), QStringLiteral("300"));
        QCOMPARE(form->amountField()->text(), QStringLiteral("20.00"));
        QVERIFY(form->submitButton()->isEnabled());
        m_screen->screenshot(QStringLiteral("payment_form_pounds_1280x800"));
        // tapping the selected currency again changes nothing
        click(form->currencyToggle()->sypButton());
        QCOMPARE(form->poundsField()->text(), QStringLiteral("300"));
    }

    void theAmountTakesDigitsAndAPoint()
    {
        PaymentFormView *form = open(75);
        // The letter, the minus sign and the comma are dropped one by one while the rest is kept,
        // so a negative amount cannot be typed.
        type(form->amountField(), QStringLiteral("12a-3,4.5"));
        QCOMPARE(form->amountField()->text(), QStringLiteral("1234.5"));
    }

    void theNote_data()
    {
        QTest::addColumn<bool>("usd");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("sent");
        // In pounds mode the note starts with the pounds and the rate, both with thousands
        // separators, and the user's own words follow after " | ". Without a note the separator is
        // left out too, and in dollars mode only the user's words are sent.
        QTest::newRow("pounds and a note") << false << QStringLiteral("دفعة أولى")
                                           << QStringLiteral("دُفع بالسوري: 1,500,000 ل.س (سعر الصرف: 15,000) | دفعة أولى");
        QTest::newRow("pounds alone") << false << QString()
                                      << QStringLiteral("دُفع بالسوري: 1,500,000 ل.س (سعر الصرف: 15,000)");
        QTest::newRow("dollars") << true << QStringLiteral("نقداً") << QStringLiteral("نقداً");
    }

    void theNote()
    {
        QFETCH(bool, usd);
        QFETCH(QString, note);
        QFETCH(QString, sent);
        // Leaves 200 to pay so that a payment of 100 fits, and keeps the figures consistent: 111
        // paid + 200 remaining = 311 in total.
        backend().shop().update("invoices", 75, {{"remaining", 200.0}, {"total", 311.0}, {"paid", 111.0}});
        PaymentFormView *form = open(75);
        if (usd) {
            type(form->amountField(), QStringLiteral("100"));
        } else {
            click(form->currencyToggle()->sypButton());
            type(form->poundsField(), QStringLiteral("1500000"));
            type(form->rateField(), QStringLiteral("15000"));
        }
        if (!note.isEmpty())
            type(form->notesField(), note);
        QCOMPARE(form->noteText(), sent);
        click(form->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(m_result->has_value(), 15000);
        QCOMPARE(**m_result, true);
        const json body = *backend().lastRequestTo(kPayments)->jsonBody();
        QCOMPARE(body["notes"], json(sent.toStdString()));
        // The amount is sent in dollars in both modes, 1500000 / 15000 = 100 here. The pounds
        // reach the back end only through the note.
        QCOMPARE(body["amount"], json(100.0));
        QCOMPARE(body["invoice_id"], json(75));
        QVERIFY(m_screen->notices().contains(PaymentsBloc::invoicePaidMessage()));
    }

    // "&" in a person's name is a letter in the person box, not a shortcut mark.
    void anAmpersandInThePersonsNameShowsAsItself()
    {
        PaymentFormView *form = open(std::nullopt, {960, 700});
        // Sets the person directly, so the test does not depend on the names in the picker's list.
        form->choosePerson(3, QStringLiteral("أبو علي & أولاده"));
        QAbstractButton *box = form->personField();
        // Qt reads a single "&" in a button's text as a shortcut mark. An empty mnemonic shows
        // that the name produced none.
        QVERIFY(QKeySequence::mnemonic(box->text()).isEmpty());
        QCOMPARE(box->accessibleName(), QStringLiteral("الزبون: أبو علي & أولاده"));
        // the button's own text reads as the name too (the box draws the name itself)
        const QString text = box->text();
        // The raw text may hold the ampersand in an escaped form, so the comparison is made on the
        // text as it would be drawn.
        QCOMPARE(drawnButtonText(text), QStringLiteral("أبو علي & أولاده"));
    }

    void invoiceModeHasNoPerson()
    {
        PaymentFormView *form = open(75);
        QVERIFY(!form->customerKindButton()->isVisible());
        QVERIFY(!form->personField()->isVisible());
        QCOMPARE(form->bar()->title(), QStringLiteral("تسجيل دفعة حساب"));
    }

    void aPaymentOnAnAccountNeedsAPerson()
    {
        PaymentFormView *form = open(std::nullopt, {960, 700});
        QVERIFY(form->customerKindButton()->isVisible());
        QCOMPARE(form->personLabel()->text(), QStringLiteral("الزبون *"));
        QCOMPARE(form->personField()->text(), QStringLiteral("اختر من القائمة..."));
        type(form->amountField(), QStringLiteral("25"));
        // The amount alone would do for an invoice, but without one a person is needed as well.
        QVERIFY(!form->submitButton()->isEnabled());
        m_screen->screenshot(QStringLiteral("payment_form_account_960x700"));
        pickFirstPerson(form);
        QVERIFY(form->submitButton()->isEnabled());
        QCOMPARE(form->personField()->text(), QStringLiteral("عمر الدباغ"));
        // the other kind, or the same kind again, clears the person
        click(form->customerKindButton());
        QVERIFY(!form->chosenPersonId());
        QVERIFY(!form->submitButton()->isEnabled());
        // Changing the kind also changes whom the picker offers, so the person has to be picked
        // again.
        click(form->supplierKindButton());
        QCOMPARE(form->personLabel()->text(), QStringLiteral("المورد *"));
        pickFirstPerson(form);
        QCOMPARE(*form->chosenPersonId(), 1);
        click(form->supplierKindButton());
        QVERIFY(!form->chosenPersonId());
    }

    // A supplier paid in pounds: the body, the balance after it, and the form closing with true.
    void paysASupplierInPounds()
    {
        PaymentFormView *form = open(std::nullopt, {1280, 800});
        click(form->supplierKindButton());
        pickFirstPerson(form);
        click(form->currencyToggle()->sypButton());
        type(form->poundsField(), QStringLiteral("1500000"));
        type(form->rateField(), QStringLiteral("15000"));
        m_screen->screenshot(QStringLiteral("payment_form_account_pounds_1280x800"));
        // Holds the answer back for 300 ms so that the busy state can still be seen right after
        // the click. It has to be scripted before the form is submitted.
        Fault slow;
        slow.delayMs = 300;
        backend().script("POST", kPayments, slow);
        click(form->submitButton());
        QVERIFY(form->isBusy());
        QVERIFY(form->submitButton()->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(m_result->has_value(), 15000);
        QCOMPARE(**m_result, true);
        const json body = *backend().lastRequestTo(kPayments)->jsonBody();
        // The whole body is compared, so an extra or missing key fails too. A payment on an
        // account carries is_bulk and the supplier's id where an invoice payment carries
        // invoice_id.
        QCOMPARE(body, (json{{"amount", 100.0}, {"date", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                             {"notes", "دُفع بالسوري: 1,500,000 ل.س (سعر الصرف: 15,000)"}, {"is_bulk", true},
                             {"type", "payment"}, {"supplier_id", 1}}));
        // The balance after the payment, which depends on the supplier's starting balance in the
        // shop fixture. Changing that figure means changing this one.
        QCOMPARE(backend().shop().find("suppliers", 1).value()["balance"], json(-228.91));
        QVERIFY(m_screen->notices().contains(PaymentsBloc::bulkPaidMessage()));
    }

    void aRefusalKeepsTheEntries()
    {
        PaymentFormView *form = open(75);
        // More than is left on the invoice. The form still lets it be submitted, and the refusal
        // arrives as a notice.
        type(form->amountField(), QStringLiteral("5000"));
        type(form->notesField(), QStringLiteral("كثير"));
        click(form->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("لا يمكن أن يتجاوز المبلغ ما تبقى من الفاتورة.")),
                                 15000);
        // Still empty, so the form has not closed. It is no longer busy either, and the user can
        // correct the amount and submit again.
        QVERIFY(!m_result->has_value());
        QVERIFY(!form->isBusy());
        QCOMPARE(form->amountField()->text(), QStringLiteral("5000"));
        QCOMPARE(form->notesField()->text(), QStringLiteral("كثير"));
        QVERIFY(form->submitButton()->isEnabled());
    }

    void dialogsStandCentredOnTheWindow()
    {
        // a dialog nearly as tall as the window, and one opened over it: both in the middle,
        // not where a guess of the window frame puts them
        PaymentFormView *form = open(std::nullopt, {1280, 800});
        QVERIFY(form);
        QDialog *dialog = m_screen->topDialog();
        QVERIFY(dialog);
        const QPoint middle = m_screen->window()->geometry().center();
        // The distance is the horizontal and vertical offsets added together, so 2 leaves room
        // only for rounding. On failure the message gives the dialog's position.
        QVERIFY2((dialog->geometry().center() - middle).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(dialog->x()).arg(dialog->y())));
        // Makes sure that the dialog really is nearly as tall as the 800 pixel window, the case
        // this test is about.
        QVERIFY(dialog->height() >= 700);
        click(form->dateField());
        AppDatePicker *picker = nullptr;
        QTRY_VERIFY((picker = datePicker()));
        // The position is compared only once the picker is on screen.
        QTRY_VERIFY(picker->isVisible());
        // (the picker has a title bar: its frame's margins aside)
        QVERIFY2((picker->geometry().center() - middle).manhattanLength() <= 12,
                 qPrintable(QStringLiteral("%1,%2").arg(picker->x()).arg(picker->y())));
        QCOMPARE(m_screen->topDialog(), picker);
        click(picker->findChild<QPushButton *>(QStringLiteral("appDatePickerCancel")));
        QTRY_VERIFY(!datePicker());
    }

    void theDatePicker()
    {
        PaymentFormView *form = open(75, {1280, 800});
        // The chosen date is shown as the field's placeholder, not as its text, so the tests read
        // the placeholder for what is shown and date() for the value.
        QCOMPARE(form->dateField()->placeholderText(), QDate::currentDate().toString(Qt::ISODate));
        click(form->dateField());
        AppDatePicker *picker = nullptr;
        QTRY_VERIFY((picker = datePicker()));
        QCOMPARE(picker->calendar()->selectedDate(), QDate::currentDate());
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
        QCOMPARE(picker->calendar()->locale().language(), QLocale::Arabic);
        m_screen->screenshot(QStringLiteral("payment_date_picker_1280x800"));
        // cancelled: nothing changes
        click(picker->findChild<QPushButton *>(QStringLiteral("appDatePickerCancel")));
        QTRY_VERIFY(!datePicker());
        QCOMPARE(form->date(), QDate::currentDate().toString(Qt::ISODate));
        // (the form takes a new press once the closed picker's wait has ended)
        QTRY_VERIFY((QTest::mouseClick(form->dateField(), Qt::LeftButton), picker = datePicker()));
        picker->calendar()->setSelectedDate(QDate(2026, 2, 3));
        click(picker->findChild<QPushButton *>(QStringLiteral("appDatePickerOk")));
        // The date arrives after the picker has closed, in ISO order with zeros filled in: 3
        // February 2026 becomes 2026-02-03.
        QTRY_COMPARE(form->date(), QStringLiteral("2026-02-03"));
        QCOMPARE(form->dateField()->placeholderText(), QStringLiteral("2026-02-03"));
    }

    void opensAsADialogOnDesktopAndAsAPageOtherwise()
    {
        PaymentFormView *form = open(75, {1280, 800});
        QVERIFY(qobject_cast<QDialog *>(form->window()));
        // The first screen must go before open() runs again, since its search could otherwise
        // return the old dialog's form.
        m_screen.reset();
        form = open(75, {960, 700});
        QCOMPARE(m_screen->navigator()->top(), form);
        m_screen->screenshot(QStringLiteral("payment_form_dollars_960x700"));
        click(form->currencyToggle()->sypButton());
        type(form->poundsField(), QStringLiteral("900"));
        type(form->rateField(), QStringLiteral("300"));
        // 900 / 300 = 3.00, the same conversion on the page as in the dialog.
        QCOMPARE(form->amountField()->text(), QStringLiteral("3.00"));
        m_screen->screenshot(QStringLiteral("payment_form_pounds_960x700"));
        click(form->bar()->backButton());
        QTRY_VERIFY(m_result->has_value());
        // Going back reports false, which differs from an empty result: the form has closed, but
        // nothing was paid.
        QCOMPARE(**m_result, false);
    }
};

// Supplies main() with the application object that initTestCase() reaches through qApp. The moc
// file is included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestPaymentForm)
#include "tst_payment_form.moc"
