// The expense form against the test back end: the save button as the user types, the amount
// from pounds and a rate (exact to the cent) and the refused save, the currency switch, the
// exact note texts with and without a note, the edit mode's filling, the date picker, and the
// deletion with its question, its failure and its repeated failure.
#include "core/widgets/app_date_picker.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/currency_toggle.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/syp_input_row.h"
#include "core/widgets/ui_helpers.h"
#include "features/expenses/presentation/bloc/expenses_bloc.h"
#include "features/expenses/presentation/views/expense_form_view.h"
#include "kit/navigation/navigator.h"
#include "support/json_checks.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
const QString kPath = QStringLiteral("/api/expenses");
}

// Each test opens one form through open(), drives its widgets, and then reads the outcome in up to
// three places: the closing result in m_result, the notices on the screen, and the last request
// the back end received.
class TestExpenseForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ScreenFixture> m_screen;
    // Empty while the form is open, then true after a save or a deletion and false after the back
    // arrow. It is shared with the continuation set in open(), so the value stays alive for as
    // long as either side needs it.
    std::shared_ptr<std::optional<bool>> m_result;

    TestBackend &backend() const { return m_shop->backend(); }

    // The form as a page over a placeholder, or in its dialog, recording how it closes.
    ExpenseFormView *open(std::optional<json> expense = std::nullopt, QSize size = {960, 700}, bool dialog = false)
    {
        // A plain empty widget is the page underneath, which gives the form something to be pushed
        // over and to return to when it closes.
        m_screen = std::make_unique<ScreenFixture>(new QWidget, size);
        m_result = std::make_shared<std::optional<bool>>();
        QWidget *host = m_screen->navigator()->currentWidget();
        auto shown = dialog ? ExpenseFormView::showDialog(host, std::move(expense))
                            : ExpenseFormView::pushPage(host, std::move(expense));
        // The continuation holds its own copy of the shared pointer instead of this object, so a
        // form that closes late writes into the result of its own test and not into a newer one.
        std::move(shown).then([result = m_result](bool saved) { *result = saved; });
        QCoreApplication::processEvents();
        // The form may sit in the main window or in a dialog that is a window of its own, so every
        // top-level window is searched.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = top->findChild<ExpenseFormView *>())
                return found;
        }
        return nullptr;
    }

    // QVERIFY leaves only this helper when the widget is null; the calling test runs on. It also
    // cannot help a caller that looks up a child of a missing dialog, which is why the tests wait
    // for question() before they use it.
    void click(QWidget *widget)
    {
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // Typing and setText are not interchangeable for the pounds field: 7500 typed is sent in the
    // note as 7,500, while 20000 put in by setText goes out without a comma.
    void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        typeText(field, text);
    }

    AppDatePicker *datePicker() const
    {
        for (QDialog *dialog : m_screen->dialogs())
            if (auto *picker = qobject_cast<AppDatePicker *>(dialog))
                return picker;
        return nullptr;
    }

    // Found by object name, since a dialog that holds the form and the date picker are dialogs as
    // well. Null means that the question is closed, and tests wait for that after a cancel.
    QDialog *question() const
    {
        for (QDialog *dialog : m_screen->dialogs())
            if (dialog->objectName() == QLatin1String("delete_confirmation"))
                return dialog;
        return nullptr;
    }

    // Gives a null JSON value when there was no such request or its body was not JSON, so a
    // comparison with an expected value fails instead of dereferencing an empty optional.
    json lastBody(const QString &path)
    {
        const auto request = backend().lastRequestTo(path);
        return request ? request->jsonBody().value_or(json()) : json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        // Forms and dialogs close during these tests, and closing the last window would otherwise
        // ask the application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        // A minute is longer than the longest wait here, 15 seconds, so a notice does not time out
        // before a test looks for it or counts it.
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
    }

    // Only the back end is made here. The screen comes from open(), because its size, the expense
    // and the page or dialog form differ from test to test.
    void init() { m_shop = std::make_unique<ShopFixture>(); }

    void cleanup()
    {
        // The screen goes first, so the form and its state holder are gone before the back end
        // they talk to.
        m_screen.reset();
        m_shop.reset();
    }

    void aNewForm()
    {
        ExpenseFormView *form = open();
        QVERIFY(form);
        QCOMPARE(form->bar()->title(), QStringLiteral("تسجيل مصروف جديد"));
        QVERIFY(!form->deleteButton());
        // The date is shown as the field's placeholder, not as its text, so tests read
        // placeholderText() to see it.
        QCOMPARE(form->dateField()->placeholderText(), QDate::currentDate().toString(Qt::ISODate));
        QVERIFY(form->isUsd());
        QVERIFY(!form->sypInputRow()->isVisible());
        QCOMPARE(form->amountCaption()->text(), QStringLiteral("المبلغ بالدولار ($)"));
        QCOMPARE(form->amountField()->text(), QString());
        QCOMPARE(form->amountField()->placeholderText(), QStringLiteral("٠"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("حفظ المصروف"));
        QVERIFY(!form->saveButton()->isEnabled());
        m_screen->screenshot(QStringLiteral("expense_form_new_960x700"));
        type(form->titleField()->lineEdit(), QStringLiteral("فاتورة كهرباء"));
        // A title alone is not enough: the button needs both a title that is not blank and an
        // amount above 0. The steps below take away one of the two at a time.
        QVERIFY(!form->saveButton()->isEnabled());
        type(form->amountField(), QStringLiteral("5"));
        QVERIFY(form->saveButton()->isEnabled());
        form->amountField()->setText(QStringLiteral("0"));
        QVERIFY(!form->saveButton()->isEnabled());
        form->amountField()->setText(QStringLiteral("5"));
        // Three blanks count as no title, although the amount 5 is valid again at this point.
        form->titleField()->lineEdit()->setText(QStringLiteral("   "));
        QVERIFY(!form->saveButton()->isEnabled());
    }

    // What the user types in pounds, what the dollar field shows and whether it can be saved:
    // only pounds above 0 at a rate above 1, so what is sent is always pounds ÷ rate as shown.
    void poundsTable_data()
    {
        QTest::addColumn<QString>("dollars");  // typed in dollars mode first
        QTest::addColumn<QString>("pounds");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("sent");      // -1: the save is refused
        QTest::newRow("750 at 75") << "" << "750" << "75" << "10.00" << 10.0;
        QTest::newRow("with thousands commas") << "" << "1500000" << "15000" << "100.00" << 100.0;
        QTest::newRow("a rounded cent") << "" << "1000" << "3" << "333.33" << 333.33;
        // 1 ÷ 8 is exactly 0.125, halfway between 0.12 and 0.13, so this row fixes the direction
        // of the rounding.
        QTest::newRow("half a cent rounds up") << "" << "1" << "8" << "0.13" << 0.13;
        QTest::newRow("no rate: refused, no pounds as dollars") << "" << "750" << "" << "" << -1.0;
        QTest::newRow("a rate of 1: refused") << "" << "750" << "1" << "" << -1.0;
        // The 20 typed in dollars mode is still shown, yet the save must be refused: a positive
        // amount in the field is not enough while the pounds and the rate give none.
        QTest::newRow("a rate of 0: refused, the old amount stays") << "20" << "750" << "0" << "20" << -1.0;
        // A valid rate with empty pounds shows 0.00, and an amount of 0 cannot be saved.
        QTest::newRow("no pounds") << "" << "" << "75" << "0.00" << -1.0;
    }

    void poundsTable()
    {
        QFETCH(QString, dollars);
        QFETCH(QString, pounds);
        QFETCH(QString, rate);
        QFETCH(QString, amount);
        QFETCH(double, sent);
        ExpenseFormView *form = open();
        type(form->titleField()->lineEdit(), QStringLiteral("كهرباء"));
        if (!dollars.isEmpty())
            type(form->amountField(), dollars);
        // The switch comes after the dollars are typed, because the amount field is read-only in
        // pounds mode and shows the computed value.
        click(form->currencyToggle()->sypButton());
        QVERIFY(!form->isUsd());
        QVERIFY(form->sypInputRow()->isVisible());
        QVERIFY(form->amountField()->isReadOnly());
        QCOMPARE(form->amountCaption()->text(), QStringLiteral("يعادل بالدولار ($)"));
        if (!pounds.isEmpty())
            type(form->poundsField(), pounds);
        if (!rate.isEmpty())
            type(form->rateField(), rate);
        QCOMPARE(form->amountField()->text(), amount);
        QCOMPARE(form->saveButton()->isEnabled(), sent >= 0);
        // Called directly because a click on a disabled button does nothing. The refused rows thus
        // test the checks inside the save and not just the state of the button.
        form->_saveExpense();
        if (sent < 0) {
            // Gives a request sent by mistake time to arrive; checked at once, the next line could
            // pass too early.
            QTest::qWait(50);
            QVERIFY(!backend().lastRequestTo(kPath));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_result->has_value(), 15000);
        // The number sent is the rounded one on show: 1000 pounds at 3 go out as 333.33, not as
        // 333.333 and so on.
        QCOMPARE(lastBody(kPath)["amount"], json(sent));
    }

    void switchingToPounds()
    {
        ExpenseFormView *form = open();
        type(form->amountField(), QStringLiteral("10"));
        // the first switch, before any rate: nothing is written
        click(form->currencyToggle()->sypButton());
        QCOMPARE(form->poundsField()->text(), QString());
        type(form->rateField(), QStringLiteral("75"));
        click(form->currencyToggle()->usdButton());
        QVERIFY(!form->amountField()->isReadOnly());
        // Sets a known start for the second switch: 10 dollars, no pounds, and the rate of 75
        // still in its field.
        form->amountField()->setText(QStringLiteral("10"));
        form->poundsField()->clear();
        // with a rate left from before, the dollars become their pounds and back
        click(form->currencyToggle()->sypButton());
        // 10 × 75 gives 750 pounds, and 750 ÷ 75 writes the dollars back as 10.00, now with two
        // decimals.
        QCOMPARE(form->poundsField()->text(), QStringLiteral("750"));
        QCOMPARE(form->amountField()->text(), QStringLiteral("10.00"));
        // the side already chosen runs the same steps
        click(form->currencyToggle()->sypButton());
        // The repeated switch starts from 10.00 and gives 750 again, so clicking the chosen side
        // does not make the amounts drift.
        QCOMPARE(form->poundsField()->text(), QStringLiteral("750"));
        m_screen->screenshot(QStringLiteral("expense_form_pounds_960x700"));
    }

    // The note sent: in pounds mode the pounds line first, then a line break and the user's note
    // when there is one (blanks count); in dollars the note exactly as typed.
    void theNote_data()
    {
        QTest::addColumn<bool>("usd");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("sent");
        // The line carries the pounds as the field shows them, with the comma. At the rate of 75
        // they make the 100 dollars expected in the body below.
        const QString line = QStringLiteral("دُفع بالسوري: 7,500 ل.س (سعر الصرف: 75)");
        QTest::newRow("pounds with a note") << false << "كهرباء" << line + "\nكهرباء";
        QTest::newRow("pounds without a note") << false << "" << line;
        // The note is not trimmed before it is tested for being empty, so two blanks still bring
        // the line break and follow it unchanged.
        QTest::newRow("pounds, a note of blanks") << false << "  " << line + "\n  ";
        QTest::newRow("dollars, blanks kept") << true << " شهر ١ " << " شهر ١ ";
        QTest::newRow("dollars, no note") << true << "" << "";
    }

    void theNote()
    {
        QFETCH(bool, usd);
        QFETCH(QString, note);
        QFETCH(QString, sent);
        ExpenseFormView *form = open();
        type(form->titleField()->lineEdit(), QStringLiteral("فاتورة"));
        if (usd) {
            type(form->amountField(), QStringLiteral("12.5"));
        } else {
            click(form->currencyToggle()->sypButton());
            type(form->poundsField(), QStringLiteral("7500"));  // shown as 7,500
            type(form->rateField(), QStringLiteral("75"));
        }
        if (!note.isEmpty())
            form->noteField()->setPlainText(note);
        click(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(m_result->has_value(), 15000);
        // The first star reads the shared pointer and the second the optional, which is valid only
        // after the wait above has seen a value.
        QVERIFY(**m_result);
        const json body = lastBody(kPath);
        QCOMPARE(fieldOf(body, "note"), json(sent.toStdString()));
        QCOMPARE(fieldOf(body, "amount"), json(usd ? 12.5 : 100.0));
        // A new form sends the category as an empty text; the key is not left out.
        QCOMPARE(fieldOf(body, "category"), json(""));
        QCOMPARE(body["date"], json(QDate::currentDate().toString(Qt::ISODate).toStdString()));
        QVERIFY(m_screen->notices().contains(QStringLiteral("تم حفظ المصروف بنجاح")));
        // the back end holds the new expense
        const json stored = backend().shop().collection("expenses").back();
        QCOMPARE(stored["title"], json("فاتورة"));
    }

    // Edit mode fills the texts from the map; it opens in dollars with the stored note, and a new
    // pounds line goes before it.
    void editing()
    {
        // The map has a name but no title, and its note already starts with a pounds line. The
        // name must fill the title field and be sent as the title, and the old line must stay as
        // part of the note.
        const json item{{"id", 16}, {"name", "أكياس"}, {"amount", 135.59}, {"date", "2025-11-03"},
                        {"note", "دُفع بالسوري: 1,000 ل.س (سعر الصرف: 10)\nقديم"}, {"category", "مشتريات"}};
        ExpenseFormView *form = open(item);
        QCOMPARE(form->bar()->title(), QStringLiteral("تعديل المصروف"));
        QVERIFY(form->deleteButton());
        QCOMPARE(form->saveButton()->text(), QStringLiteral("تحديث المصروف"));
        QVERIFY(form->isUsd());
        QCOMPARE(form->amountField()->text(), QStringLiteral("135.59"));
        QCOMPARE(form->titleField()->text(), QStringLiteral("أكياس"));
        QCOMPARE(form->noteField()->toPlainText(), QString::fromStdString(item["note"].get<std::string>()));
        QCOMPARE(form->dateField()->placeholderText(), QStringLiteral("2025-11-03"));
        QCOMPARE(form->category(), QStringLiteral("مشتريات"));
        QVERIFY(form->saveButton()->isEnabled());
        m_screen->screenshot(QStringLiteral("expense_form_edit_960x700"));
        click(form->deleteButton());
        QTRY_VERIFY(question());
        m_screen->screenshot(QStringLiteral("expense_form_delete_question_960x700"));
        // Cancelling must leave the form usable, since the same form is edited and saved in the
        // steps that follow.
        click(question()->findChild<QPushButton *>(QStringLiteral("delete_confirmation_cancel")));
        QTRY_VERIFY(!question());
        click(form->currencyToggle()->sypButton());
        type(form->rateField(), QStringLiteral("100"));
        // 20000 ÷ 100 gives the 200 dollars checked below. Put in by setText, the pounds stay
        // without a comma, and so does the note's new first line.
        form->poundsField()->setText(QStringLiteral("20000"));
        click(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(m_result->has_value(), 15000);
        const json body = lastBody(kPath + QStringLiteral("/16"));
        QCOMPARE(fieldOf(body, "note"), json((QStringLiteral("دُفع بالسوري: 20000 ل.س (سعر الصرف: 100)\n")
                                              + QString::fromStdString(valueAs<std::string>(fieldOf(item, "note")).value_or(std::string())))
                                                 .toStdString()));
        QCOMPARE(fieldOf(body, "amount"), json(200.0));
        QCOMPARE(fieldOf(body, "title"), json("أكياس"));
        QCOMPARE(body["date"], json("2025-11-03"));  // the expense's own date text
        QCOMPARE(body["category"], json("مشتريات"));
        QVERIFY(m_screen->notices().contains(QStringLiteral("تم تحديث المصروف بنجاح")));
    }

    void editingAMapWithoutIdOrCategory()
    {
        // Three gaps at once: no id, an amount given as text and a null date. The form must open
        // with the amount as it stands and with today's date.
        ExpenseFormView *form = open(json{{"title", "صيانة"}, {"amount", "40"}, {"date", nullptr}});
        QCOMPARE(form->amountField()->text(), QStringLiteral("40"));
        QCOMPARE(form->dateField()->placeholderText(), QDate::currentDate().toString(Qt::ISODate));
        click(form->saveButton());
        // the id 0, which the back end does not know: the form stays with the update's message
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("فشل تحديث المصروف")), 15000);
        QCOMPARE(lastBody(kPath + QStringLiteral("/0"))["category"], json(""));
        QVERIFY(!m_result->has_value());
        // After the failure the title is still there and the button is enabled again, so the user
        // can retry without typing anything anew.
        QCOMPARE(form->titleField()->text(), QStringLiteral("صيانة"));
        QVERIFY(form->saveButton()->isEnabled());
    }

    // A save that cannot pass its checks sends nothing and says why under the fields.
    void aRefusedSave()
    {
        ExpenseFormView *form = open();
        form->_saveExpense();
        QCOMPARE(form->titleField()->errorText(), QStringLiteral("البيان مطلوب"));
        QCOMPARE(form->amountError()->text(), QStringLiteral("المبلغ مطلوب"));
        // A lone point is not empty but is no number either, so it must bring the second message
        // and not the one for a missing amount.
        form->amountField()->setText(QStringLiteral("."));
        form->titleField()->lineEdit()->setText(QStringLiteral("x"));
        form->_saveExpense();
        QCOMPARE(form->amountError()->text(), QStringLiteral("الرجاء إدخال رقم صحيح"));
        // The title was filled in between, so this attempt must also clear the error left by the
        // first one.
        QVERIFY(form->titleField()->errorText().isEmpty());
        QTest::qWait(50);
        QVERIFY(!backend().lastRequestTo(kPath));
        // a refusal of the back end keeps the form and what was typed
        form->amountField()->setText(QStringLiteral("5"));
        // The back end's own English text is not what the user sees: the notice awaited below is
        // the fixed one for a failed create.
        Fault refused;
        refused.status = 422;
        refused.body = R"({"message": "The title has already been taken."})";
        backend().script("POST", kPath, refused);
        click(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("تأكد من اتصالك بالانترنت")), 15000);
        QVERIFY(!m_result->has_value());
        QCOMPARE(form->amountField()->text(), QStringLiteral("5"));
        QVERIFY(form->saveButton()->isEnabled());
    }

    void theDatePicker()
    {
        ExpenseFormView *form = open(json{{"id", 16}, {"title", "x"}, {"amount", 1}, {"date", "2025-10-01"}});
        click(form->dateField());
        AppDatePicker *picker = nullptr;
        // The assignment inside the check keeps the pointer once the dialog appears; the macro
        // repeats the expression until it is not null or the time is up.
        QTRY_VERIFY((picker = datePicker()));
        // at today, also for an older expense; 2020 to 2100
        QCOMPARE(picker->calendar()->selectedDate(), QDate::currentDate());
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
        picker->calendar()->setSelectedDate(QDate(2026, 2, 3));
        // Selecting a day in the calendar is followed by the OK button, and the form's date is
        // read only after that.
        click(picker->findChild<QPushButton *>(QStringLiteral("appDatePickerOk")));
        QTRY_COMPARE(form->date(), QStringLiteral("2026-02-03"));
        QCOMPARE(form->dateField()->placeholderText(), QStringLiteral("2026-02-03"));
    }

    void deleting()
    {
        ExpenseFormView *form = open(json{{"id", 16}, {"title", "أكياس"}, {"amount", 3}}, {1280, 800}, true);
        click(form->deleteButton());
        QTRY_VERIFY(question());
        // The labels are found by position: the heading is the first label in the dialog and the
        // text the second. A label added before them would break these checks.
        QCOMPARE(question()->findChildren<QLabel *>().at(0)->text(), QStringLiteral("حذف المصروف"));
        QCOMPARE(question()->findChildren<QLabel *>().at(1)->text(),
                 QStringLiteral("هل تريد حذف هذا المصروف؟ يمكن استعادته من سلة المهملات"));
        m_screen->screenshot(QStringLiteral("expense_form_delete_question_1280x800"));
        // cancelled: nothing is sent
        click(question()->findChild<QPushButton *>(QStringLiteral("delete_confirmation_cancel")));
        QTRY_VERIFY(!question());
        QVERIFY(!backend().lastRequestTo(kPath + QStringLiteral("/16")));
        // a failure, twice: each is told, and the form stays
        Fault failed;
        failed.status = 500;
        failed.body = R"({"message": "boom"})";
        // Each scripted fault answers one request. Two are queued for the two failing attempts, so
        // the third deletion reaches the back end's normal handling.
        backend().script("DELETE", kPath + QStringLiteral("/16"), failed);
        backend().script("DELETE", kPath + QStringLiteral("/16"), failed);
        // The signal is watched because a second identical failure publishes no new state, so
        // watching the states would miss it.
        QSignalSpy failures(form->bloc(), &ExpensesBloc::failed);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            click(form->deleteButton());
            QTRY_VERIFY(question());
            click(question()->findChild<QPushButton *>(QStringLiteral("delete_confirmation_confirm")));
            // The attempt number is also the expected total: 1 after the first failure and 2 after
            // the second.
            QTRY_COMPARE_WITH_TIMEOUT(failures.size(), attempt, 15000);
            // The form must be free again before the loop goes on, or the next click on the delete
            // button could be ignored.
            QVERIFY(!form->isBusy());
        }
        // Exactly two: the repeated failure brings its own notice and is not merged with the
        // first.
        QCOMPARE(m_screen->notices().count(QStringLiteral("فشل الحذف")), 2);
        QVERIFY(!m_result->has_value());
        // then it goes: the form closes with true
        click(form->deleteButton());
        QTRY_VERIFY(question());
        click(question()->findChild<QPushButton *>(QStringLiteral("delete_confirmation_confirm")));
        QTRY_VERIFY_WITH_TIMEOUT(m_result->has_value(), 15000);
        QVERIFY(**m_result);
        QVERIFY(!backend().shop().find("expenses", 16));
        QVERIFY(m_screen->notices().contains(QStringLiteral("تم الحذف")));
    }

    void theBackArrowGivesNoResult()
    {
        ExpenseFormView *form = open();
        type(form->titleField()->lineEdit(), QStringLiteral("x"));
        click(form->bar()->backButton());
        QTRY_VERIFY(m_result->has_value());
        // Leaving by the arrow completes the result with false instead of leaving it open, even
        // though a title had been typed.
        QVERIFY(!**m_result);
    }

    void inADialogOnDesktop()
    {
        ExpenseFormView *form = open(std::nullopt, {1280, 800}, true);
        QVERIFY(form);
        QDialog *dialog = m_screen->topDialog();
        QVERIFY(dialog);
        // At most 70% of the window's width, about 896, and below it 90% of its height, about 720.
        // The added 1 allows for int() cutting off a fraction.
        QVERIFY(dialog->width() <= int(1280 * 0.7) + 1);
        QVERIFY(dialog->height() <= int(800 * 0.9) + 1);
        m_screen->screenshot(QStringLiteral("expense_form_new_1280x800"));
        click(form->currencyToggle()->sypButton());
        type(form->poundsField(), QStringLiteral("1500000"));
        type(form->rateField(), QStringLiteral("15000"));
        type(form->titleField()->lineEdit(), QStringLiteral("رواتب الشهر"));
        form->noteField()->setPlainText(QStringLiteral("كانون الثاني"));
        m_screen->screenshot(QStringLiteral("expense_form_pounds_1280x800"));
        // 1500000 ÷ 15000 gives 100.00, and filling in the title and the note afterwards must not
        // change it.
        QCOMPARE(form->amountField()->text(), QStringLiteral("100.00"));
    }
};

// Widgets need a QApplication, which this macro creates; the main without a GUI used for tests of
// plain data would not do.
QTEST_MAIN(TestExpenseForm)
#include "tst_expense_form.moc"
