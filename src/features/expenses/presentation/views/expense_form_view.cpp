/*
 * Builds the form that records, changes or deletes one expense, and turns its fields into events
 * for a bloc of its own. Edits to the amount, the title or the currency lead to render(), which
 * reads the bloc's state and the fields afresh and sets the captions and buttons from them. Saving
 * runs validate(), then gathers the cents, the note, m_date and m_category into one event. The
 * answer comes back as a state: ExpenseActionSuccess closes the form with true, while a failure
 * shows its message and leaves the form open. The picker and the deletion question are coroutines,
 * so the form may be gone when they resume.
 */
#include "features/expenses/presentation/views/expense_form_view.h"

#include "core/di/service_locator.h"
#include "core/utils/json_fields.h"
#include "core/utils/money.h"
#include "core/utils/number_parse.h"
#include "core/utils/typed_amount.h"
#include "core/utils/validators.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_date_picker.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/currency_toggle.h"
#include "core/widgets/delete_confirmation.h"
#include "core/widgets/field_alignment.h"
#include "core/widgets/form_page.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/input_filter.h"
#include "core/widgets/pounds_entry_fields.h"
#include "core/widgets/syp_input_row.h"
#include "core/widgets/ui_helpers.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/presentation/bloc/expenses_bloc.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/screen_scale.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace {

const QColor kAccent = AppColors::red;
// The second colour of the title bar's gradient, which the constructor passes to the base class
// together with kAccent.
const QColor kAccentDeep(0xB9, 0x1C, 0x1C);

// A value of the edited expense as text: its text form, empty when missing or null.
QString textOf(const nlohmann::json &expense, std::string_view key)
{
    return jsonTextFormOf(jsonField(expense, key)).value_or(QString());
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    return label;
}

} // namespace

// The base class is initialised before the members, so `expense` is still whole when the title
// tests it; it is moved into m_expense after that. m_date starts as today in ISO form, and the
// prefill further down replaces it when the edited expense has a date.
ExpenseFormView::ExpenseFormView(std::optional<nlohmann::json> expense, QWidget *parent)
    : FormScaffold(expense ? QStringLiteral("تعديل المصروف") : QStringLiteral("تسجيل مصروف جديد"),
                   FormScaffold::gradient(kAccent, kAccentDeep), parent),
      m_expense(std::move(expense)), m_date(QDate::currentDate().toString(Qt::ISODate))
{
    setObjectName(QStringLiteral("expense_form"));
    // This bloc is separate from the one the expenses page creates for itself. A save here changes
    // no state over there, which is why that page loads its list again after the form has closed.
    m_bloc = new ExpensesBloc(sl.get<ExpensesRepository>(), this);
    provideBloc<ExpensesBloc>(this, m_bloc);

    // A new expense has nothing to delete, so the button is made in edit mode alone. Otherwise
    // m_delete stays null, and code that uses it has to test for that, as applyScale() does.
    if (isEditing()) {
        m_delete = new IconButton(AppIcon::deleteOutline, Qt::white, bar());
        m_delete->setObjectName(QStringLiteral("expense_delete"));
        m_delete->setToolTip(QStringLiteral("حذف المصروف"));
        m_delete->setAccessibleName(QStringLiteral("حذف المصروف"));
        connect(m_delete, &QAbstractButton::clicked, this, [this] { _confirmDelete(); });
        bar()->addActionWidget(m_delete);
    }

    // the dollar field goes into the amount card below; the currency wiring drives it
    m_amount = new QLineEdit;
    // The amount field has to exist before this line but needs no parent yet: adding it to the
    // amount card's layout below gives it one.
    m_currency = new PoundsEntryFields(m_amount, QStringLiteral("expense"), kAccent, this);
    body()->addWidget(m_currency->toggle());
    body()->addWidget(m_currency->row());

    // the amount card: its caption, the large field, and the field's message under it
    m_amountCard = new QWidget(bodyWidget());
    m_amountCard->setObjectName(QStringLiteral("expense_amount_card"));
    // Has Qt paint a styled background for this bare QWidget, so the white rounded box that
    // applyScale() describes by object name is drawn.
    m_amountCard->setAttribute(Qt::WA_StyledBackground);
    auto *amountColumn = new QVBoxLayout(m_amountCard);
    m_amountCaption = new QLabel(m_amountCard);
    m_amountCaption->setObjectName(QStringLiteral("expense_amount_caption"));
    m_amountCaption->setAlignment(Qt::AlignCenter);
    m_amountCaption->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    m_amount->setObjectName(QStringLiteral("expense_amount"));
    m_amount->setPlaceholderText(QStringLiteral("٠"));
    m_amount->setAlignment(Qt::AlignCenter);
    m_amount->setFrame(false);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The filter judges one character at a time. It keeps out a minus sign, a comma and Arabic
    // digits, but a text such as 1.2.3 consists of permitted characters and gets through; whether
    // the whole is a number is left to validate() and amountCents().
    keepOnlyCharacters(m_amount, [](QChar c) { return isAsciiDigit(c) || c == QLatin1Char('.'); });
    m_amountError = new QLabel(m_amountCard);
    m_amountError->setObjectName(QStringLiteral("expense_amount_error"));
    m_amountError->setAlignment(Qt::AlignCenter);
    m_amountError->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::red.name()));
    // A hidden widget takes no room in the layout, so the card grows by this line only while
    // validate() has a message to show.
    m_amountError->hide();
    amountColumn->addWidget(m_amountCaption);
    amountColumn->addWidget(m_amount);
    amountColumn->addWidget(m_amountError);
    body()->addWidget(m_amountCard);

    m_title = new AppTextField(QStringLiteral("البيان / الوصف *"), QStringLiteral("مثال: فاتورة كهرباء"), nullptr,
                               Qt::ImhNone, 1, bodyWidget());
    m_title->setObjectName(QStringLiteral("expense_title"));
    m_title->lineEdit()->setAccessibleName(QStringLiteral("البيان / الوصف"));
    body()->addWidget(m_title);

    auto *dateBox = new QWidget(bodyWidget());
    auto *dateColumn = new QVBoxLayout(dateBox);
    dateColumn->setContentsMargins(0, 0, 0, 0);
    m_dateLabel = fieldLabel(QStringLiteral("التاريخ"), dateBox);
    m_dateField = new QLineEdit(dateBox);
    m_dateField->setObjectName(QStringLiteral("expense_date"));
    // The date cannot be typed: it changes through the picker or setDate(). The value that is sent
    // lives in m_date, and this field merely displays it.
    m_dateField->setReadOnly(true);
    m_dateField->setAccessibleName(QStringLiteral("التاريخ"));
    m_dateField->setCursor(Qt::PointingHandCursor);
    m_dateField->addAction(AppIcons::icon(AppIcon::calendar, AppColors::muted), QLineEdit::LeadingPosition);
    // A QLineEdit has no clicked signal, so eventFilter() watches the field for the mouse release
    // and the keys that open the picker.
    m_dateField->installEventFilter(this);
    alignFieldToStart(m_dateField);
    m_dateLabel->setBuddy(m_dateField);
    dateColumn->addWidget(m_dateLabel);
    dateColumn->addWidget(m_dateField);
    body()->addWidget(dateBox);

    auto *noteBox = new QWidget(bodyWidget());
    auto *noteColumn = new QVBoxLayout(noteBox);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    m_noteLabel = fieldLabel(QStringLiteral("ملاحظات إضافية"), noteBox);
    m_note = new QPlainTextEdit(noteBox);
    m_note->setObjectName(QStringLiteral("expense_note"));
    m_note->setPlaceholderText(QStringLiteral("أي تفاصيل أخرى (اختياري)"));
    m_note->setAccessibleName(QStringLiteral("ملاحظات إضافية"));
    m_note->setAccessibleDescription(m_note->placeholderText());  // its placeholder is not read
    // Tab moves on to the next field; by default a QPlainTextEdit would insert a tab character and
    // hold the keyboard focus.
    m_note->setTabChangesFocus(true);
    // the note is written right to left from the start side, whatever its first letters
    QTextOption noteOption = m_note->document()->defaultTextOption();
    noteOption.setTextDirection(Qt::RightToLeft);
    // In right-to-left text Qt mirrors AlignRight to the left edge. AlignAbsolute switches that
    // mirroring off, so the note really starts at the right.
    noteOption.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    // defaultTextOption() handed out a copy, so the two changes take effect only once it is set
    // back on the document.
    m_note->document()->setDefaultTextOption(noteOption);
    m_noteLabel->setBuddy(m_note);
    noteColumn->addWidget(m_noteLabel);
    noteColumn->addWidget(m_note);
    body()->addWidget(noteBox);

    m_save = new AppPrimaryButton(isEditing() ? QStringLiteral("تحديث المصروف") : QStringLiteral("حفظ المصروف"),
                                  [this] { _saveExpense(); });
    m_save->setObjectName(QStringLiteral("expense_save"));
    m_save->setFillColor(kAccent);
    body()->addSpacing(6);
    body()->addWidget(m_save);
    // Takes up the spare height, so that in a tall window the fields stay together at the top.
    body()->addStretch(1);

    // edit mode: the texts come from the expense before anything listens to them
    if (m_expense) {
        const nlohmann::json &e = *m_expense;
        m_amount->setText(textOf(e, "amount"));
        // The name may stand under either of two keys; `title` is tried before `name`, and the
        // field stays empty when neither gives a text.
        m_title->lineEdit()->setText(jsonTextFormOf(jsonFirst({jsonField(e, "title"), jsonField(e, "name")}))
                                         .value_or(QString()));
        // No field of this form shows the category. It is kept here so that _saveExpense() can
        // send it back with the update; left empty, it would go out as an empty category.
        m_category = textOf(e, "category");
        m_note->setPlainText(textOf(e, "note"));
        // The date is kept as the text it came in, without parsing. An expense that has none keeps
        // today's date from the initialiser list, and that is what a save then sends.
        if (const auto date = jsonTextFormOf(jsonField(e, "date")))
            m_date = *date;
    }
    connect(m_currency, &PoundsEntryFields::changed, this, [this] { render(); });
    // the save button follows every keystroke; a field's message goes once it is edited
    connect(m_title->lineEdit(), &QLineEdit::textChanged, this, [this] {
        m_title->setErrorText(QString());
        render();
    });
    connect(m_amount, &QLineEdit::textChanged, this, [this] {
        m_amountError->hide();
        render();
    });

    // render() runs first, so the busy look set during ExpensesLoading is lifted before the
    // message appears. closeForm() comes last because it ends the form with true, the result that
    // pushPage() and showDialog() hand to their callers.
    listenTo(m_bloc, this, [this](const ExpensesState &state) {
        render();
        if (const auto *success = std::get_if<ExpenseActionSuccess>(&state)) {
            showAppSnackBar(this, success->message);
            closeForm(this, true);
        }
    });
    // every failure, also one that repeats the error on show
    connect(m_bloc, &ExpensesBloc::failed, this, [this](const QString &message) { showAppSnackBar(this, message, true); });
    // Bound after the widgets are built, because applyScale() uses them without testing for null,
    // m_delete excepted.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    render();
}

ExpenseFormView::~ExpenseFormView()
{
    // This body runs before QObject deletes the child objects, so the bloc can still be told to
    // close here.
    m_bloc->close();
}

// The map is taken by value, so it lives in the coroutine's own frame and does not depend on a
// variable of the caller. The caller gets a task at once and its result when the form has closed.
QCoro::Task<bool> ExpenseFormView::pushPage(QWidget *context, std::optional<nlohmann::json> expense)
{
    QCoro::Task<bool> shown = pushFormPage(context, new ExpenseFormView(std::move(expense)));
    const bool saved = co_await shown;
    co_return saved;
}

QCoro::Task<bool> ExpenseFormView::showDialog(QWidget *context, std::optional<nlohmann::json> expense)
{
    QCoro::Task<bool> shown = showFormDialog(context, new ExpenseFormView(std::move(expense)), 0.7, 0.9);
    const bool saved = co_await shown;
    co_return saved;
}

QSize ExpenseFormView::sizeHint() const
{
    // room for the pounds row, which comes and goes, so a dialog need not scroll
    const ScreenScale &s = ScreenScale::instance();
    // The width is the larger of two values, the height a fixed design size. If wi(560) gives 560,
    // a base hint of 500 becomes 560 and one of 600 stays 600.
    return {std::max(FormScaffold::sizeHint().width(), s.wi(560)), s.hi(820)};
}

QString ExpenseFormView::noteToSend() const
{
    // in pounds the pounds line comes first, the user's note (blanks count) on the next line
    const QString note = m_note->toPlainText();
    if (isUsd())
        return note;
    const QString line = m_currency->poundsLine();
    // With the pounds line P, an empty note gives just P, the note abc gives P, a line break and
    // abc, and a note of one space still adds a second line, because the test does not trim.
    return note.isEmpty() ? line : line + QLatin1Char('\n') + note;
}

std::optional<qint64> ExpenseFormView::amountCents() const
{
    // Both render(), to enable the save button, and _saveExpense(), to fill the event, ask here,
    // so the button and the save judge by the same amount.
    return m_currency->amountCents();
}

bool ExpenseFormView::isUsd() const
{
    return m_currency->isUsd();
}

CurrencyToggle *ExpenseFormView::currencyToggle() const
{
    return m_currency->toggle();
}

SypInputRow *ExpenseFormView::sypInputRow() const
{
    return m_currency->row();
}

QLineEdit *ExpenseFormView::poundsField() const
{
    return m_currency->poundsField();
}

QLineEdit *ExpenseFormView::rateField() const
{
    return m_currency->rateField();
}

void ExpenseFormView::setUsd(bool isUsd)
{
    // No render() here: the form is redrawn when m_currency reports the change through its changed
    // signal.
    m_currency->setUsd(isUsd);
}

// An invalid date leaves m_date as it was. A valid one is stored as ISO text, the form in which it
// is both shown and sent. The picker's range is not applied here.
void ExpenseFormView::setDate(QDate date)
{
    if (date.isValid())
        m_date = date.toString(Qt::ISODate);
    render();
}

// Checks the amount and the title in one pass, without stopping at the first failure, so both
// messages can show together. A field that passes gets an empty message, which clears what an
// earlier attempt left there.
bool ExpenseFormView::validate()
{
    std::optional<QString> amountError = Validators::required(m_amount->text(), QStringLiteral("المبلغ"));
    // The number check runs only when the field is filled, so an empty amount gets the "required"
    // message and not one about its value.
    if (!amountError)
        amountError = Validators::positiveNumber(m_amount->text());
    m_amountError->setText(amountError.value_or(QString()));
    m_amountError->setVisible(amountError.has_value());
    const std::optional<QString> titleError = Validators::required(m_title->text(), QStringLiteral("البيان"));
    m_title->setErrorText(titleError.value_or(QString()));
    return !amountError && !titleError;
}

void ExpenseFormView::_saveExpense()
{
    // A save already on its way must not be sent twice. The disabled button covers clicks, but
    // this method is public and can be called directly.
    if (std::holds_alternative<ExpensesLoading>(m_bloc->state()))
        return;
    if (!validate())
        return;
    // validate() looked at the text of the dollar field, while the amount that is sent comes from
    // the currency fields, which may still have none to give. Without this test the *cents below
    // would read an empty optional.
    const std::optional<qint64> cents = amountCents();
    if (!cents || m_title->text().trimmed().isEmpty())
        return;
    // The title goes out as typed. Trimming serves only the test above, so " abc " is accepted and
    // keeps its blanks.
    const QString title = m_title->text();
    // The event carries dollars, so 1250 cents become 12.5.
    const double amount = centsToDollars(*cents);
    const QString note = noteToSend();
    if (m_expense) {
        const qint64 id = jsonToInt(m_expense->value("id", nlohmann::json())).value_or(0);
        m_bloc->add(UpdateExpense{id, title, amount, m_date, note, m_category});
    } else {
        m_bloc->add(CreateExpense{title, amount, m_date, note, m_category});
    }
}

// Derives the whole look from the bloc's state and the fields and keeps nothing of its own, so it
// can be called after any change and as often as needed.
void ExpenseFormView::render()
{
    const bool loading = std::holds_alternative<ExpensesLoading>(m_bloc->state());
    setBusy(loading);
    const bool usd = isUsd();
    m_amountCaption->setText(usd ? QStringLiteral("المبلغ بالدولار ($)") : QStringLiteral("يعادل بالدولار ($)"));
    // In pounds mode the field shows a converted amount, so neither a click nor Tab can put the
    // cursor in it.
    m_amount->setFocusPolicy(usd ? Qt::StrongFocus : Qt::NoFocus);
    m_amount->setAccessibleName(m_amountCaption->text());
    // The date is shown as the placeholder, which means the field's text() stays empty. To read
    // the date, use date().
    m_dateField->setPlaceholderText(m_date);
    m_save->setLoading(loading);
    // A title of blanks counts as missing, just as in _saveExpense(), and an amount that gives no
    // cents keeps the button off as well.
    m_save->setEnabled(!loading && !m_title->text().trimmed().isEmpty() && amountCents().has_value());
}

QCoro::Task<> ExpenseFormView::_showDatePicker()
{
    // m_picking stops a second picker from opening over the first when the field is clicked or a
    // key is pressed again during the wait.
    if (m_picking || std::holds_alternative<ExpensesLoading>(m_bloc->state()))
        co_return;
    m_picking = true;
    // The form can be destroyed while the picker is open. The QPointer then turns null, and after
    // the wait members are reached through it alone.
    QPointer<ExpenseFormView> self(this);
    // at today's date, also when an older expense is edited
    QCoro::Task<std::optional<QDate>> asking =
        AppDatePicker::pick(this, QDate::currentDate(), QDate(2020, 1, 1), QDate(2100, 1, 1), kAccent);
    const std::optional<QDate> picked = co_await asking;
    if (!self)
        co_return;
    // Reset before the answer is looked at, so a picker closed without a choice can be opened
    // again.
    self->m_picking = false;
    if (picked)
        self->setDate(*picked);
}

QCoro::Task<> ExpenseFormView::_confirmDelete()
{
    if (!m_expense)
        co_return;
    // As with the picker, the form may be gone once the question is answered, so the code after
    // the wait goes through this pointer.
    QPointer<ExpenseFormView> self(this);
    QCoro::Task<bool> asking = confirmDeletion(this, QStringLiteral("حذف المصروف"),
                                               QStringLiteral("هل تريد حذف هذا المصروف؟ يمكن استعادته من سلة المهملات"));
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    const qint64 id = jsonToInt(self->m_expense->value("id", nlohmann::json())).value_or(0);
    // The form does not close here. That happens in the state listener, once the bloc reports
    // ExpenseActionSuccess.
    self->m_bloc->add(DeleteExpense{id});
}

// Opens the date picker on a mouse release or on Return, Enter or Space in the date field. The
// returned task is not kept: a QCoro coroutine starts at once and runs on after its Task object is
// dropped.
bool ExpenseFormView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dateField) {
        if (event->type() == QEvent::MouseButtonRelease) {
            _showDatePicker();
            // True ends the event here, so the line edit does not handle it too. Other keys, Tab
            // among them, fall through to the base class and keep their usual effect.
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                _showDatePicker();
                return true;
            }
        }
    }
    return FormScaffold::eventFilter(watched, event);
}

void ExpenseFormView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    // The selector names this one widget. Without it the border and the white fill would also
    // apply to the labels and the field inside the card.
    m_amountCard->setStyleSheet(
        QStringLiteral("#expense_amount_card { background: white; border: 1px solid %1; border-radius: %2px; }")
            .arg(AppColors::hairline.name())
            .arg(s.ri(14)));
    m_amountCard->layout()->setContentsMargins(s.wi(16), s.hi(14), s.wi(16), s.hi(14));
    m_amountCard->layout()->setSpacing(s.hi(6));
    m_amountCaption->setFont(AppTheme::font(12, QFont::Bold));
    m_amount->setFont(AppTheme::font(30, QFont::Bold));
    m_amount->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }").arg(AppColors::ink.name()));
    m_amountError->setFont(AppTheme::font(11));
    body()->setSpacing(s.hi(14));
    // Each label sits in a small box with its field, so the label's parent holds the layout whose
    // spacing separates the two.
    for (QLabel *label : {m_dateLabel, m_noteLabel}) {
        label->setFont(AppTheme::font(12, QFont::Bold));
        label->parentWidget()->layout()->setSpacing(s.hi(6));
    }
    m_dateField->setFont(AppTheme::font(13));
    // The first arg() call fills %1 and %2 together; each later one fills the lowest marker still
    // open. The calls must therefore stay in the order radius, vertical padding, horizontal
    // padding, focus colour.
    m_dateField->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: %1; border: 1px solid %2; border-radius: %3px;"
                       " padding: %4px %5px; }"
                       "QLineEdit:focus { border-color: %6; }")
            .arg(AppColors::ink.name(), AppColors::hairline.name())
            .arg(s.ri(10))
            .arg(s.hi(10))
            .arg(s.wi(12))
            .arg(kAccent.name()));
    m_note->setFont(AppTheme::font(13));
    // Room for three lines of text plus padding and border. With a line spacing of 20 and hi(22)
    // giving 22, the height is 82. The font has to be set before this, since the height is
    // measured from it.
    m_note->setFixedHeight(QFontMetrics(m_note->font()).lineSpacing() * 3 + s.hi(22));
    m_note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: %1; border: 1px solid %2;"
                                         " border-radius: %3px; padding: %4px; }"
                                         "QPlainTextEdit:focus { border-color: %5; }")
                              .arg(AppColors::ink.name(), AppColors::hairline.name())
                              .arg(s.ri(10))
                              .arg(s.hi(6))
                              .arg(kAccent.name()));
    if (m_delete)
        m_delete->setFixedSize(s.wi(36), s.wi(36));
    render();
}
