/*
 * Builds the payment form and keeps its choices in members that render() draws from. Typing or
 * choosing a kind, a person or a date ends in render(), which also decides whether the submit
 * button is enabled. submit() turns the fields into one event for the bloc, and the bloc's states
 * come back through a listener that shows the message and, on success, closes the form. The person
 * and date pickers are coroutines that share one flag, so only one of them is open at a time.
 */
#include "features/payments/presentation/views/payment_form_view.h"

#include "core/di/service_locator.h"
#include "core/utils/money.h"
#include "core/utils/typed_amount.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_date_picker.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/currency_toggle.h"
#include "core/widgets/field_alignment.h"
#include "core/widgets/form_page.h"
#include "core/widgets/input_filter.h"
#include "core/widgets/pounds_entry_fields.h"
#include "core/widgets/responsive_layout.h"
#include "core/widgets/syp_input_row.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/plain_text.h"
#include "features/payments/data/repositories/payments_repository.h"
#include "features/payments/presentation/bloc/payments_bloc.h"
#include "features/payments/presentation/views/payment_person_search_screen.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/screen_scale.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kAccent = AppColors::amber;
const QColor kAmberDeep(0xD9, 0x77, 0x06);

// The box that opens the person picker: the person or lorry icon, the chosen name in the accent
// (or the prompt in grey) and a drop-down arrow at the end.
class PersonBox : public QPushButton
{
public:
    explicit PersonBox(QWidget *parent) : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Tab and click both give the box the focus, which paintEvent() shows as a thicker accent
        // border.
        setFocusPolicy(Qt::StrongFocus);
    }

    // Takes the kind, text and chosen flag together, so that icon, wording and colour belong to
    // the same choice.
    void present(bool customer, const QString &text, bool chosen)
    {
        m_customer = customer;
        m_chosen = chosen;
        m_text = text;
        // the button's own text marks a shortcut with "&"; the box draws m_text as it is
        setText(literalButtonText(text));
        // The kind is otherwise told only by the painted icon, which a screen reader cannot see,
        // so the name spells it out.
        setAccessibleName((customer ? QStringLiteral("الزبون: ") : QStringLiteral("المورد: ")) + text);
        // setText() does nothing when the text is unchanged, yet the icon or colour may have
        // changed, so the repaint is asked for here.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ScreenScale &s = ScreenScale::instance();
        const double r = s.r(10);
        p.setPen(QPen(hasFocus() ? kAccent : AppColors::hairline, hasFocus() ? 2 : 1));
        p.setBrush(Qt::white);
        // A 2 pixel pen lies half outside its path; pulling the box in by 1 on each side keeps the
        // focus border from being cut off.
        drawRoundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), r);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double pad = s.w(14);
        const double icon = s.w(22);
        // Positions are counted from the reading start and mirrored here. In a box 300 wide, an
        // item at 14 with width 22 is drawn at 14 from left to right, and at 300 - 14 - 22 = 264
        // from right to left.
        auto place = [&](double x, double w) { return rtl ? width() - x - w : x; };
        AppIcons::paint(&p, QRectF(place(pad, icon), (height() - icon) / 2, icon, icon),
                        m_customer ? AppIcon::person : AppIcon::truck, m_chosen ? kAccent : AppColors::muted);
        AppIcons::paint(&p, QRectF(place(width() - pad - icon, icon), (height() - icon) / 2, icon, icon),
                        AppIcon::arrowDropDown, AppColors::muted);
        const double textX = pad + icon + s.w(10);
        // What is left between the two icons. At scale 1 and width 300 the text starts at 14 + 22
        // + 10 = 46 and gets 300 - 46 - 14 - 22 - 8 = 210. A box too narrow for both icons gives
        // 0, not a negative width.
        const double textWidth = std::max(0.0, width() - textX - pad - icon - s.w(8));
        const QFont font = AppTheme::font(13, m_chosen ? QFont::Bold : QFont::Normal);
        p.setFont(font);
        p.setPen(m_chosen ? kAccent : AppColors::muted);
        // The side is already chosen by hand, so AlignAbsolute keeps Qt from swapping left and
        // right a second time. The text is shortened with the same font it is drawn in, or it
        // could still overrun the arrow.
        p.drawText(QRectF(place(textX, textWidth), 0, textWidth, height()),
                   Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, textWidth));
    }

private:
    bool m_customer = true;
    bool m_chosen = false;
    QString m_text;
};

// Each arg() call fills the lowest numbered markers still open, so the calls must follow the order
// of the numbers. The active button shows its focus in the ink colour, since an accent border
// would vanish against its accent background.
QString kindStyle(bool active, int radius)
{
    return active ? QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %1; border-radius: %2px; padding: 10px; }"
                                   "QPushButton:focus { border: 2px solid %3; }")
                        .arg(kAccent.name()).arg(radius).arg(AppColors::ink.name())
                  : QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %2; border-radius: %3px; padding: 10px; }"
                                   "QPushButton:focus { border: 2px solid %4; }")
                        .arg(AppColors::muted.name(), AppColors::hairline.name()).arg(radius).arg(kAccent.name());
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Otherwise a text that looks like markup would be laid out as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    return label;
}

} // namespace

PaymentFormView::PaymentFormView(std::optional<qint64> invoiceId, QWidget *parent)
    : FormScaffold(QStringLiteral("تسجيل دفعة حساب"), FormScaffold::gradient(kAccent, kAmberDeep), parent),
      m_invoiceId(invoiceId), m_date(QDate::currentDate().toString(Qt::ISODate))
{
    setObjectName(QStringLiteral("payment_form"));
    // A child of the form, so it is destroyed along with it, and a payment's reply then finds it
    // gone.
    m_bloc = new PaymentsBloc(sl.get<PaymentsRepository>(), this);
    provideBloc<PaymentsBloc>(this, m_bloc);

    // the dollar field goes into the amount card below; the currency wiring drives it
    m_amount = new QLineEdit;
    // The field must exist before this line, since the currency wiring takes it. It has no parent
    // until the amount column adds it to the card.
    m_currency = new PoundsEntryFields(m_amount, QStringLiteral("payment"), kAccent, this);
    body()->addWidget(m_currency->toggle());
    body()->addWidget(m_currency->row());
    connect(m_currency, &PoundsEntryFields::changed, this, [this] { render(); });

    m_amountCard = card(bodyWidget());
    auto *amountColumn = new QVBoxLayout(m_amountCard);
    m_amountLabel = new QLabel(m_amountCard);
    m_amountLabel->setObjectName(QStringLiteral("payment_amount_label"));
    m_amountLabel->setAlignment(Qt::AlignCenter);
    m_amountLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    m_amount->setObjectName(QStringLiteral("payment_amount"));
    m_amount->setPlaceholderText(QStringLiteral("٠"));
    m_amount->setAlignment(Qt::AlignCenter);
    m_amount->setFrame(false);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The filter judges single characters, so a text like "1.2.3" passes it; whether the whole
    // text is an amount is left to amountCents().
    keepOnlyCharacters(m_amount, [](QChar c) { return isAsciiDigit(c) || c == QLatin1Char('.'); });
    // the button follows the typing
    connect(m_amount, &QLineEdit::textChanged, this, [this] { render(); });
    amountColumn->addWidget(m_amountLabel);
    amountColumn->addWidget(m_amount);
    body()->addWidget(m_amountCard);

    // a payment on a whole account: from a customer or to a supplier, and who
    m_bulkBox = new QWidget(bodyWidget());
    auto *bulkColumn = new QVBoxLayout(m_bulkBox);
    bulkColumn->setContentsMargins(0, 0, 0, 0);
    auto *kinds = new QHBoxLayout;
    m_customerKind = new QPushButton(QStringLiteral("قبض من زبون"), m_bulkBox);
    m_customerKind->setObjectName(QStringLiteral("payment_kind_customer"));
    m_supplierKind = new QPushButton(QStringLiteral("دفع لمورد"), m_bulkBox);
    m_supplierKind->setObjectName(QStringLiteral("payment_kind_supplier"));
    for (QPushButton *kind : {m_customerKind, m_supplierKind}) {
        kind->setCursor(Qt::PointingHandCursor);
        kinds->addWidget(kind, 1);
    }
    connect(m_customerKind, &QPushButton::clicked, this, [this] { chooseKind(true); });
    connect(m_supplierKind, &QPushButton::clicked, this, [this] { chooseKind(false); });
    // This row must stay the first item of the column: applyScale() reaches it as itemAt(0) to set
    // its margins.
    bulkColumn->addLayout(kinds);
    m_personLabel = fieldLabel(QString(), m_bulkBox);
    bulkColumn->addWidget(m_personLabel);
    // Kept in a QPushButton pointer because the class is local to this file; render() casts it
    // back, so nothing but a PersonBox may be stored here.
    m_personBox = new PersonBox(m_bulkBox);
    m_personBox->setObjectName(QStringLiteral("payment_person"));
    connect(m_personBox, &QPushButton::clicked, this, [this] { openPersonPicker(); });
    bulkColumn->addWidget(m_personBox);
    // Set once, because the invoice id does not change after construction and with it whether the
    // form is for a whole account.
    m_bulkBox->setVisible(isBulk());
    body()->addWidget(m_bulkBox);

    m_dateLabel = fieldLabel(QStringLiteral("التاريخ"), bodyWidget());
    m_dateField = new QLineEdit(bodyWidget());
    m_dateField->setObjectName(QStringLiteral("payment_date"));
    // The date comes only from the picker, so m_date always holds a well-formed one.
    m_dateField->setReadOnly(true);
    m_dateField->setAccessibleName(QStringLiteral("التاريخ"));
    m_dateField->setCursor(Qt::PointingHandCursor);
    m_dateField->addAction(AppIcons::icon(AppIcon::calendar, AppColors::muted), QLineEdit::LeadingPosition);
    // QLineEdit has no clicked signal; eventFilter() opens the picker on a click or a key.
    m_dateField->installEventFilter(this);
    alignFieldToStart(m_dateField);
    m_dateLabel->setBuddy(m_dateField);
    body()->addWidget(labelled(m_dateLabel, m_dateField));

    m_notesLabel = fieldLabel(QStringLiteral("ملاحظات"), bodyWidget());
    m_notes = new QLineEdit(bodyWidget());
    m_notes->setObjectName(QStringLiteral("payment_notes"));
    m_notes->setPlaceholderText(QStringLiteral("مثال: دفعة عن شهر نيسان..."));
    m_notes->setAccessibleName(QStringLiteral("ملاحظات"));
    m_notesLabel->setBuddy(m_notes);
    alignFieldToStart(m_notes);
    body()->addWidget(labelled(m_notesLabel, m_notes));

    m_submit = new AppPrimaryButton(QStringLiteral("تأكيد وحفظ الدفعة"), [this] { submit(); });
    m_submit->setObjectName(QStringLiteral("payment_submit"));
    m_submit->setFillColor(kAccent);
    body()->addSpacing(6);
    body()->addWidget(m_submit);
    // Takes the spare height, so the sections stay together at the top of a tall window.
    body()->addStretch(1);

    // render() comes first, so the busy look is gone before a message appears. After an error the
    // form stays open with its entries, ready for another try. closeForm() stands last because
    // nothing may rely on the form once it is closing.
    listenTo(m_bloc, this, [this](const PaymentsState &state) {
        render();
        if (const auto *success = std::get_if<PaymentSuccess>(&state)) {
            showAppSnackBar(this, success->message);
            closeForm(this, true);
        } else if (const auto *error = std::get_if<PaymentsError>(&state)) {
            showAppSnackBar(this, error->message, true);
        }
    });
    // Bound only now: applyScale() reaches into the layouts and fields built above, and it ends in
    // render(), which needs them too.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    render();
}

// The result is the flag given to closeForm() by the state listener, so it is true only after a
// PaymentSuccess.
QCoro::Task<bool> PaymentFormView::open(QWidget *context, std::optional<qint64> invoiceId)
{
    QCoro::Task<bool> form = openForm(context, new PaymentFormView(invoiceId));
    const bool paid = co_await form;
    co_return paid;
}

QSize PaymentFormView::sizeHint() const
{
    // room for the pounds row and the person, which come and go, so a dialog need not scroll
    const ScreenScale &s = ScreenScale::instance();
    // The account form asks for 140 units more height, for the kind buttons and the person box.
    // The width is never below what the base class asks for.
    return {std::max(FormScaffold::sizeHint().width(), s.wi(560)), s.hi(isBulk() ? 900 : 760)};
}

// Puts a label above its field in a box that becomes the parent of both. The box is remembered in
// m_fieldBoxes, so that applyScale() can set the gap between them.
QWidget *PaymentFormView::labelled(QLabel *label, QWidget *field)
{
    auto *box = new QWidget(bodyWidget());
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    label->setParent(box);
    field->setParent(box);
    column->addWidget(label);
    column->addWidget(field);
    m_fieldBoxes << box;
    return box;
}

// The caller must give the box a layout before applyScale() runs, which uses it without a test.
// The object name is what the style sheet there selects.
QWidget *PaymentFormView::card(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("payment_card"));
    // A plain QWidget needs this to paint the background and border of its style sheet.
    box->setAttribute(Qt::WA_StyledBackground);
    m_cards << box;
    return box;
}

// The form keeps no currency flag of its own. Since m_currency alone knows the mode, isUsd(),
// amountCents() and noteText() cannot disagree about it.
void PaymentFormView::setUsd(bool isUsd)
{
    m_currency->setUsd(isUsd);
}

bool PaymentFormView::isUsd() const
{
    return m_currency->isUsd();
}

CurrencyToggle *PaymentFormView::currencyToggle() const
{
    return m_currency->toggle();
}

SypInputRow *PaymentFormView::sypInputRow() const
{
    return m_currency->row();
}

QLineEdit *PaymentFormView::poundsField() const
{
    return m_currency->poundsField();
}

QLineEdit *PaymentFormView::rateField() const
{
    return m_currency->rateField();
}

void PaymentFormView::chooseKind(bool customer)
{
    // the person goes with the kind, also when the active kind is pressed again
    m_customer = customer;
    // Customers and suppliers are looked up in different lists, so an id kept across the switch
    // would name somebody else in the other one.
    m_personId.reset();
    m_personName.reset();
    render();
}

// Only the id goes into the payment; the name is for display. Both are set together, so the box
// cannot show one person while another is sent.
void PaymentFormView::choosePerson(qint64 id, const QString &name)
{
    m_personId = id;
    m_personName = name;
    render();
}

// An invalid date leaves the former one in place. A valid one is stored in the form the event
// needs: 5 March 2024 becomes "2024-03-05".
void PaymentFormView::setDate(QDate date)
{
    if (date.isValid())
        m_date = date.toString(Qt::ISODate);
    render();
}

std::optional<qint64> PaymentFormView::amountCents() const
{
    return m_currency->amountCents();
}

QString PaymentFormView::noteText() const
{
    const QString note = m_notes->text();
    if (isUsd())
        return note;
    // The pounds line goes first, then " | " and the typed note. Without a typed note the line
    // stands alone, with no separator left hanging.
    const QString currency = m_currency->poundsLine();
    return note.isEmpty() ? currency : currency + QStringLiteral(" | ") + note;
}

// Works out everything shown from the members and the bloc's state and changes neither, so it may
// be called at any time once the constructor has built the widgets.
void PaymentFormView::render()
{
    const bool loading = std::holds_alternative<PaymentsLoading>(m_bloc->state());
    setBusy(loading);
    m_amountLabel->setText(isUsd() ? QStringLiteral("المبلغ المدفوع ($)") : QStringLiteral("المبلغ المقابل بالدولار ($)"));
    // The label's wording changes with the currency, and the field's spoken name has to follow it.
    m_amount->setAccessibleName(m_amountLabel->text());
    const ScreenScale &s = ScreenScale::instance();
    m_customerKind->setStyleSheet(kindStyle(m_customer, s.ri(10)));
    m_supplierKind->setStyleSheet(kindStyle(!m_customer, s.ri(10)));
    m_personLabel->setText(m_customer ? QStringLiteral("الزبون *") : QStringLiteral("المورد *"));
    const QString person = !m_personId ? QStringLiteral("اختر من القائمة...")
                                       : m_personName.value_or(QStringLiteral("تم الاختيار"));
    static_cast<PersonBox *>(m_personBox)->present(m_customer, person, m_personId.has_value());
    // The date is shown as a placeholder and the field's own text stays empty, so code that needs
    // the date must read m_date.
    m_dateField->setPlaceholderText(m_date);
    // An amount alone is enough when there is an invoice. An account form with an amount but no
    // person is not ready, as the payment would have no target.
    const bool ready = amountCents() && (m_invoiceId || m_personId);
    m_submit->setLoading(loading);
    m_submit->setEnabled(!loading && ready);
}

void PaymentFormView::submit()
{
    const std::optional<qint64> cents = amountCents();
    // The conditions of the button in render() are tested again, so no event leaves without an
    // amount and a target, or while a payment is under way.
    if (std::holds_alternative<PaymentsLoading>(m_bloc->state()) || !cents || (!m_invoiceId && !m_personId))
        return;
    const double amount = centsToDollars(*cents);
    const QString note = noteText();
    // An invoice decides the kind of event by itself; the customer or supplier choice is not
    // looked at then.
    if (m_invoiceId) {
        m_bloc->add(CreatePayment{*m_invoiceId, amount, m_date, note});
        return;
    }
    // Exactly one id is filled. Person 7 gives customerId 7 and no supplierId when the customer
    // kind is active, and the reverse for the supplier kind.
    m_bloc->add(CreateBulkPayment{m_customer ? m_personId : std::nullopt, m_customer ? std::nullopt : m_personId, amount,
                                  m_date, note});
}

QCoro::Task<> PaymentFormView::openPersonPicker()
{
    if (m_picking || std::holds_alternative<PaymentsLoading>(m_bloc->state()))
        co_return;
    // Set before the first wait, so a second click finds it set. It has to be cleared on each path
    // that leaves the form alive, or neither picker would open again.
    m_picking = true;
    // The form can be destroyed while the picker is open. The callback and the code after the wait
    // therefore reach it through this pointer, which is null by then.
    QPointer<PaymentFormView> self(this);
    auto *screen = new PaymentPersonSearchScreen(m_customer, m_personId, [self](qint64 id, const QString &name) {
        if (self)
            self->choosePerson(id, name);
    });
    // over the form: as a page of the stack, or, when the form is itself in a dialog, in a dialog
    // of the form's size over it
    if (auto *host = qobject_cast<QDialog *>(window())) {
        auto *dialog = new QDialog(host, Qt::Dialog | Qt::FramelessWindowHint);
        dialog->setObjectName(QStringLiteral("payment_person_dialog"));
        dialog->setLayoutDirection(Qt::RightToLeft);
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(0, 0, 0, 0);
        // The layout makes the screen a child of the dialog, so the two are destroyed together.
        column->addWidget(screen);
        dialog->resize(host->size());
        QCoro::Task<int> shown = showDialogFrom(this, dialog);
        co_await shown;
    } else if (Navigator *navigator = Navigator::of(this)) {
        co_await navigator->push(screen);
    } else {
        // With neither a dialog nor a page stack nobody takes over the screen, which has no
        // parent, so it is deleted here.
        delete screen;
    }
    if (self)
        self->m_picking = false;
}

// Shares m_picking with openPersonPicker(), so the calendar and the person list cannot be open
// together.
QCoro::Task<> PaymentFormView::pickDate()
{
    if (m_picking || std::holds_alternative<PaymentsLoading>(m_bloc->state()))
        co_return;
    m_picking = true;
    QPointer<PaymentFormView> self(this);
    QCoro::Task<std::optional<QDate>> asking =
        AppDatePicker::pick(this, QDate::currentDate(), QDate(2000, 1, 1), QDate(2100, 1, 1), kAccent);
    const std::optional<QDate> picked = co_await asking;
    // Tested before any member is touched, since the form may have gone while the calendar was
    // open.
    if (!self)
        co_return;
    self->m_picking = false;
    // Closing the calendar without a choice gives no value, and the former date stays.
    if (picked)
        self->setDate(*picked);
}

// Handled events return true, so the field does not act on them too and Enter does not travel on
// to a default button. The pickers' tasks are not awaited here; they run on by themselves.
bool PaymentFormView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dateField) {
        if (event->type() == QEvent::MouseButtonRelease) {
            pickDate();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return is the key of the main block, Enter that of the number pad.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                pickDate();
                return true;
            }
        }
    }
    return FormScaffold::eventFilter(watched, event);
}

// Sets the sizes, fonts and style sheets that depend on the screen scale. Each value is set anew
// rather than adjusted, so repeated runs do not add up.
void PaymentFormView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    for (QWidget *box : std::as_const(m_cards)) {
        // The selector names the card itself; a rule without it would also draw a border around
        // the label and the field inside.
        box->setStyleSheet(QStringLiteral("#payment_card { background: white; border: 1px solid %1; border-radius: %2px; }")
                               .arg(AppColors::hairline.name()).arg(s.ri(14)));
        box->layout()->setContentsMargins(s.wi(16), s.hi(14), s.wi(16), s.hi(14));
        box->layout()->setSpacing(s.hi(6));
    }
    m_amountLabel->setFont(AppTheme::font(12, QFont::Bold));
    m_amount->setFont(AppTheme::font(30, QFont::Bold));
    m_amount->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }").arg(AppColors::ink.name()));
    m_bulkBox->layout()->setSpacing(s.hi(8));
    // the kind buttons stand apart from the person's label as the sections of the form do
    m_bulkBox->layout()->itemAt(0)->layout()->setContentsMargins(0, 0, 0, s.hi(6));
    for (QWidget *box : std::as_const(m_fieldBoxes))
        box->layout()->setSpacing(s.hi(6));
    body()->setSpacing(s.hi(14));
    for (QPushButton *kind : {m_customerKind, m_supplierKind})
        kind->setFont(AppTheme::font(13, QFont::Bold));
    m_personBox->setFixedHeight(s.hi(52));
    for (QLabel *label : {m_personLabel, m_dateLabel, m_notesLabel})
        label->setFont(AppTheme::font(12, QFont::Bold));
    // The markers are filled in number order: two colours, the radius, the vertical and then the
    // horizontal padding, and the focus colour last.
    const QString fieldSheet = QStringLiteral(
        "QLineEdit { background: white; color: %1; border: 1px solid %2; border-radius: %3px; padding: %4px %5px; }"
        "QLineEdit:focus { border-color: %6; }")
        .arg(AppColors::ink.name(), AppColors::hairline.name()).arg(s.ri(10)).arg(s.hi(10)).arg(s.wi(12)).arg(kAccent.name());
    for (QLineEdit *field : {m_dateField, m_notes}) {
        field->setFont(AppTheme::font(13));
        field->setStyleSheet(fieldSheet);
    }
    // The kind buttons' corner radius also depends on the scale, but their style is set in
    // render().
    render();
}
