/*
 * Shows one cart line and turns presses on it into checked requests for change. An entry enters
 * through setItem, which copies it into m_item and rewrites the four texts. The plus and minus
 * buttons and the two dialogs work out a new quantity or price from that copy, test it, and hand
 * it to a callback without touching m_item, so the row shows the new figure only once setItem is
 * called again. A callback may be empty, as each is tested before it is called. The price text,
 * the quantity box and the bottom line are painted by hand.
 */
#include "features/invoices/presentation/widgets/invoice_cart_item_widget.h"

#include "core/utils/json_text.h"
#include "core/utils/money.h"
#include "core/utils/number_parse.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/form_page.h"
#include "core/widgets/input_filter.h"
#include "core/widgets/ui_helpers.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The default text of a number: 2.5 as 2.5, 3 as 3.0.
QString numberText(double value)
{
    return jsonTextForm(nlohmann::json(value));
}

// The two edit dialogs: the shared two-answer dialog with one input field in place of its text.
// Confirm runs `check`, which says whether the dialog may close; the field keeps what was typed.
class CartEditDialog : public ConfirmDialog
{
public:
    // Builds on the base dialog's own layout and confirm button: its text is hidden, the input row
    // takes a place among its items, and its confirm connection is replaced. A change to the base
    // dialog's structure therefore has to be matched here.
    CartEditDialog(const QString &title, const QString &text, bool decimals, const QColor &color,
                   std::function<bool(const QString &)> check, QWidget *parent = nullptr)
        : ConfirmDialog(title, QString(), QStringLiteral("اعتماد"), color, QStringLiteral("إلغاء"), parent),
          m_check(std::move(check))
    {
        setObjectName(QStringLiteral("cart_edit_dialog"));
        // Found by object name and used at once, so the base dialog must hold a label with exactly
        // this name.
        findChild<QLabel *>(QStringLiteral("confirmDialogText"))->hide();
        m_field = new QLineEdit(text, this);
        m_field->setObjectName(QStringLiteral("cart_edit_field"));
        m_field->setAccessibleName(title);
        m_field->setAlignment(Qt::AlignCenter);
        // a number reads left to right while it is typed (".5" must not show as "5.")
        m_field->setLayoutDirection(Qt::LeftToRight);
        m_field->setFont(AppTheme::fixedFont(18, QFont::Bold));
        m_field->setInputMethodHints(decimals ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
        m_field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: white; border: 1px solid %2;"
                                              " border-radius: 8px; padding: 8px; }"
                                              "QLineEdit:focus { border: 2px solid %1; }")
                                   .arg(color.name(), AppColors::hairline.name()));
        // The two lambdas have different types, so both are wrapped in std::function to give the
        // conditional one type. The filter judges one character at a time: "1.2.3" consists of
        // allowed characters, and refusing it as a whole is left to m_check.
        keepOnlyCharacters(m_field, decimals ? std::function<bool(QChar)>([](QChar c) { return isAsciiDigit(c) || c == QLatin1Char('.'); })
                                             : std::function<bool(QChar)>([](QChar c) { return isAsciiDigit(c); }));
        auto *row = new QHBoxLayout;
        if (decimals) {
            // the sign after the figure ("0.5 $"): at the start of the right-to-left row
            auto *suffix = new QLabel(QStringLiteral("$"), this);
            suffix->setFont(AppTheme::fixedFont(18, QFont::Bold));
            suffix->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
            row->addWidget(suffix);
        }
        row->addWidget(m_field, 1);
        // The cast needs the base dialog's layout to be a QVBoxLayout, and the row goes in front
        // of whatever stands at index 2 there.
        static_cast<QVBoxLayout *>(layout())->insertLayout(2, row);
        // Without this the base connection would accept the dialog on every press, even when
        // m_check refuses the text.
        disconnect(confirmButton(), &QPushButton::clicked, this, &QDialog::accept);
        connect(confirmButton(), &QPushButton::clicked, this, [this] {
            if (m_check(m_field->text()))
                accept();
        });
        // Enter goes through the button instead of calling accept, so it cannot pass round the
        // check.
        connect(m_field, &QLineEdit::returnPressed, confirmButton(), &QPushButton::click);
        m_field->selectAll();
        m_field->setFocus();
    }

    QLineEdit *field() const { return m_field; }

protected:
    void showEvent(QShowEvent *event) override
    {
        ConfirmDialog::showEvent(event);
        // The zero timer runs once control is back in the event loop, after any focus change made
        // while the dialog is being shown. The field is also the timer's context, so nothing runs
        // if the dialog is destroyed first. Selecting the text lets the first typed digit replace
        // the old figure.
        QTimer::singleShot(0, m_field, [field = QPointer<QLineEdit>(m_field)] {
            if (field) {
                field->setFocus(Qt::OtherFocusReason);
                field->selectAll();
            }
        });
    }

private:
    std::function<bool(const QString &)> m_check;
    QLineEdit *m_field;
};

// The price line: its text and a small pen at the start edge, muted, in the accent while it has
// the focus. Painted, so a long cart polishes no style sheet for it.
class PriceLine : public QPushButton
{
public:
    PriceLine(const QColor &accent, QWidget *parent) : QPushButton(parent), m_accent(accent) {}

protected:
    // Replaces the button's painting completely, so a hover, pressed or disabled look would have
    // to be drawn here too. Keyboard focus shows as the accent colour and the underline.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor ink = hasFocus() ? m_accent : AppColors::muted;
        const double iconSize = ScreenScale::instance().w(13);
        const double gap = ScreenScale::instance().w(6);
        const QFontMetricsF metrics(font());
        const double textWidth = std::min(metrics.horizontalAdvance(text()), std::max(0.0, width() - iconSize - gap));
        const double textX = rtl ? width() - textWidth : 0;
        p.setFont(font());
        p.setPen(ink);
        // textX already accounts for the direction, so AlignAbsolute keeps Qt from mirroring the
        // left alignment a second time.
        p.drawText(QRectF(textX, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignAbsolute | Qt::AlignLeft,
                   metrics.elidedText(text(), Qt::ElideRight, textWidth));
        // The pen follows the text in reading order: on its left when right to left, on its right
        // otherwise.
        const double iconX = rtl ? textX - gap - iconSize : textWidth + gap;
        AppIcons::paint(&p, QRectF(iconX, (height() - iconSize) / 2, iconSize, iconSize), AppIcon::edit, ink);
        if (hasFocus()) {
            p.setPen(QPen(m_accent, 1));
            p.drawLine(QPointF(textX, height() - 1.5), QPointF(textX + textWidth, height() - 1.5));
        }
    }

private:
    QColor m_accent;
};

// Sets both roles because labels take their text colour from WindowText and buttons from
// ButtonText, so one helper serves both.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    widget->setPalette(pal);
}

QToolButton *iconButton(AppIcon icon, const QColor &color, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(AppIcons::icon(icon, color));
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Creates the children in reading order, which is also the order Tab follows by default. The item
// is copied, so the caller's entry need not outlive the call.
InvoiceCartItemWidget::InvoiceCartItemWidget(const CartEntry &item, const QColor &color, bool allowOverStock,
                                             std::function<void(qint64)> onQuantityChanged,
                                             std::function<void(double)> onPriceChanged, std::function<void()> onRemove,
                                             QWidget *parent)
    : QWidget(parent), m_item(item), m_color(color), m_allowOverStock(allowOverStock),
      m_onQuantityChanged(std::move(onQuantityChanged)), m_onPriceChanged(std::move(onPriceChanged)),
      m_onRemove(std::move(onRemove))
{
    auto *row = new QHBoxLayout(this);

    auto *info = new QVBoxLayout;
    info->setSpacing(0);
    // up to two lines, the second cut with an ellipsis; laid out only when the row's width
    // changes (a label that wraps by itself would make every relayout of a long cart measure
    // every name again)
    auto *name = new ElidedLabel(item.name, AppColors::ink, this);
    name->setMaximumLines(2);
    m_name = name;
    m_name->setObjectName(QStringLiteral("cart_item_name"));
    info->addWidget(m_name);
    m_price = new PriceLine(color, this);
    m_price->setObjectName(QStringLiteral("cart_item_price"));
    m_price->setCursor(Qt::PointingHandCursor);
    // Ignored keeps a long price from widening the column; PriceLine cuts the text to the width it
    // is given.
    m_price->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The returned task is dropped: the result arrives through the dialog's check and
    // m_onPriceChanged, so nobody has to wait for it.
    connect(m_price, &QPushButton::clicked, this, [this] { showPriceDialog(); });
    info->addWidget(m_price);
    // The name column and the total share the width left by the quantity box and the bin 3 to 2:
    // of 200 spare pixels, 120 and 80, as long as their minimum sizes allow it.
    row->addLayout(info, 3);

    m_quantityBox = new QWidget(this);
    m_quantityBox->setObjectName(QStringLiteral("cart_item_quantity_box"));
    // The box is a plain QWidget, so its frame and background are painted from this widget's
    // eventFilter.
    m_quantityBox->installEventFilter(this);
    auto *quantityRow = new QHBoxLayout(m_quantityBox);
    quantityRow->setContentsMargins(2, 2, 2, 2);
    quantityRow->setSpacing(0);
    m_minus = iconButton(AppIcon::close, AppColors::red, QStringLiteral("إنقاص الكمية"), m_quantityBox);
    m_minus->setObjectName(QStringLiteral("cart_item_minus"));
    // A tool button in its default style shows its text only when it has no icon, so the icon set
    // by the helper is cleared to let the minus sign appear.
    m_minus->setIcon(QIcon());
    m_minus->setText(QStringLiteral("−"));
    setTextColor(m_minus, AppColors::red);
    connect(m_minus, &QToolButton::clicked, this, &InvoiceCartItemWidget::decrement);
    m_quantity = new QPushButton(m_quantityBox);
    m_quantity->setObjectName(QStringLiteral("cart_item_quantity"));
    m_quantity->setCursor(Qt::PointingHandCursor);
    m_quantity->setFlat(true);
    connect(m_quantity, &QPushButton::clicked, this, [this] { showQuantityDialog(); });
    m_plus = iconButton(AppIcon::add, color, QStringLiteral("زيادة الكمية"), m_quantityBox);
    m_plus->setObjectName(QStringLiteral("cart_item_plus"));
    connect(m_plus, &QToolButton::clicked, this, &InvoiceCartItemWidget::increment);
    // minus at the start, plus at the end of the reading direction
    quantityRow->addWidget(m_minus);
    quantityRow->addWidget(m_quantity);
    quantityRow->addWidget(m_plus);
    row->addWidget(m_quantityBox, 0, Qt::AlignVCenter);

    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("cart_item_total"));
    m_total->setTextFormat(Qt::PlainText);
    // AlignAbsolute keeps the figure at the physical left edge even in a right-to-left layout.
    m_total->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    setTextColor(m_total, AppColors::ink);
    m_total->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_total, 2);

    m_remove = iconButton(AppIcon::deleteOutline, AppColors::red, QStringLiteral("حذف المادة"), this);
    m_remove->setObjectName(QStringLiteral("cart_item_remove"));
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_onRemove)
            m_onRemove();
    });
    row->addWidget(m_remove, 0, Qt::AlignVCenter);

    // This and setItem come last because between them they use every child created above.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    setItem(item);
}

// Recomputes every size and font from its unscaled figure, so repeated calls do not add up.
void InvoiceCartItemWidget::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setContentsMargins(s.wi(4), s.hi(8), s.wi(4), s.hi(8));
    layout()->setSpacing(s.wi(8));
    m_name->setFont(AppTheme::font(13, QFont::Bold));
    m_price->setFont(AppTheme::font(11));
    m_price->setFixedHeight(s.hi(22));
    for (QToolButton *button : {m_minus, m_plus, m_remove}) {
        // The height also uses the width scale, which keeps the buttons square.
        button->setFixedSize(s.wi(30), s.wi(30));
        button->setIconSize(QSize(s.wi(20), s.wi(20)));
    }
    m_minus->setFont(AppTheme::font(18, QFont::Bold));
    m_quantity->setFont(AppTheme::font(14, QFont::Bold));
    m_quantity->setMinimumWidth(s.wi(36));
    setTextColor(m_quantity, AppColors::ink);
    m_total->setFont(AppTheme::font(14, QFont::Bold));
}

// Replaces the copy that later presses are judged against, so a new stock or price counts from the
// next press, and also for a dialog that is already open.
void InvoiceCartItemWidget::setItem(const CartEntry &item)
{
    m_item = item;
    setObjectName(QStringLiteral("cart_item_%1").arg(item.key));
    // The cast holds because the constructor creates m_name as an ElidedLabel.
    static_cast<ElidedLabel *>(m_name)->setFullText(item.name);
    // U+2066 and U+2069 isolate the figure as left-to-right text, so "2.5 $" keeps its order
    // inside the Arabic sentence. The accessible name leaves these marks out.
    const QString price = QStringLiteral("السعر: ") + QStringLiteral("\u2066") + numberText(item.price) + QStringLiteral(" $\u2069");
    m_price->setText(price);
    m_price->setAccessibleName(QStringLiteral("تعديل السعر الإفرادي، ") + numberText(item.price) + QStringLiteral(" $"));
    m_quantity->setText(QString::number(item.quantity));
    m_quantity->setAccessibleName(QStringLiteral("الكمية ") + QString::number(item.quantity));
    // a line too large to count shows no figure (the editor refuses to save it)
    const std::optional<qint64> cents = item.lineCents();
    const QString total = cents ? centsText(*cents) + QStringLiteral(" $") : QStringLiteral("—");
    m_total->setText(QStringLiteral("\u2066") + total + QStringLiteral("\u2069"));
    // With no countable total, the accessible name gives the reason, where the screen has only a
    // dash.
    m_total->setAccessibleName(cents ? total : InvoiceDraft::uncountableLineMessage());
}

// Handles only the box's paint event. Returning true ends that event here, and the three buttons
// inside still paint themselves on top.
bool InvoiceCartItemWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_quantityBox && event->type() == QEvent::Paint) {
        QPainter p(m_quantityBox);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(AppColors::hairline);
        p.setBrush(AppColors::pageBackground);
        const double r = ScreenScale::instance().r(8);
        // The half-pixel inset centres the one-pixel outline on the edge pixels; drawn on the bare
        // rectangle, half of it would fall outside the box and be clipped.
        drawRoundedBox(p, QRectF(m_quantityBox->rect()).adjusted(0.5, 0.5, -0.5, -0.5), r);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void InvoiceCartItemWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(AppColors::hairline);
    // Half a pixel up from the bottom is the centre of the last pixel row: at a height of 40 the
    // line lies at 39.5 and fills row 39.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

QString InvoiceCartItemWidget::stockMessage(qint64 stock)
{
    return QStringLiteral("عذراً، الحد الأقصى المتاح هو ") + QString::number(stock) + QStringLiteral(" فقط");
}

// Tries the figures on a copy, so m_item stays as shown whatever the answer. The entry's own
// lineCents decides, which keeps this test in step with the total that setItem displays.
bool InvoiceCartItemWidget::countsWith(qint64 quantity, double price) const
{
    CartEntry changed = m_item;
    changed.quantity = quantity;
    changed.price = price;
    return changed.lineCents().has_value();
}

void InvoiceCartItemWidget::increment()
{
    // a line brought in below 1 (a stored invoice's) cannot take one more of a quantity the cart
    // refuses: "+" makes it 1, the least a line may hold
    const qint64 next = m_item.quantity < 1 ? 1 : m_item.quantity + 1;
    // Stock comes first, then whether the line can be counted. With a stock of 5, going from 4
    // reports 5, while going from 5 gives 6 and shows the stock message unless over-stock is
    // allowed. A line at 0 with a stock of 0 is refused too, since 1 exceeds 0.
    if (next <= m_item.stock || m_allowOverStock) {
        if (!countsWith(next, m_item.price)) {
            showAppSnackBar(this, InvoiceDraft::uncountableLineMessage(), true);
            return;
        }
        if (m_onQuantityChanged)
            m_onQuantityChanged(next);
        return;
    }
    showAppSnackBar(this, stockMessage(m_item.stock), true);
}

// Stock is not consulted on the way down, so a line above its stock can be lowered step by step: 8
// with a stock of 5 becomes 7.
void InvoiceCartItemWidget::decrement()
{
    // at 1 the bin removes the line
    if (m_item.quantity > 1 && m_onQuantityChanged)
        m_onQuantityChanged(m_item.quantity - 1);
}

// The work is done in check, which runs on each confirm while the dialog is open. It reads m_item
// at that moment, so it uses the entry last set, not the one present when the dialog opened.
QCoro::Task<> InvoiceCartItemWidget::showQuantityDialog()
{
    QPointer<InvoiceCartItemWidget> self(this);
    auto check = [self](const QString &text) {
        // The row may be deleted while the dialog is open; there is then nothing to change, and
        // true lets the dialog close.
        if (!self)
            return true;
        const std::optional<qint64> value = tryParseInt(text);
        if (!value || *value <= 0)
            return false;  // empty, too long or 0: nothing happens
        // The same two tests as in increment. With a stock of 5, "7" shows the message and leaves
        // the dialog open, while "5" is reported and closes it.
        if (*value <= self->m_item.stock || self->m_allowOverStock) {
            if (!self->countsWith(*value, self->m_item.price)) {
                showAppSnackBar(self, InvoiceDraft::uncountableLineMessage(), true);
                return false;
            }
            if (self->m_onQuantityChanged)
                self->m_onQuantityChanged(*value);
            return true;
        }
        showAppSnackBar(self, stockMessage(self->m_item.stock), true);
        return false;
    };
    auto *dialog = new CartEditDialog(QStringLiteral("أدخل الكمية"), QString::number(m_item.quantity), false, m_color, check);
    QCoro::Task<int> shown = showDialogFrom(this, dialog);
    // The answer is ignored because check has already reported any change. The row may be gone by
    // the time this resumes, so code added below must not use its members without testing self
    // first.
    co_await shown;
}

// Works like the quantity dialog, except that stock plays no part and an unusable number brings up
// a message instead of being ignored.
QCoro::Task<> InvoiceCartItemWidget::showPriceDialog()
{
    QPointer<InvoiceCartItemWidget> self(this);
    auto check = [self](const QString &text) {
        if (!self)
            return true;
        const std::optional<double> value = tryParseDouble(text);
        // Written as a negated comparison so that NaN is refused as well; a test for <= 0 would
        // let it through. The price must also convert to cents by itself, before the line is
        // tried.
        if (!value || !(*value > 0) || !toCents(*value)) {
            showAppSnackBar(self, priceMessage(), true);
            return false;
        }
        // A price that is fine alone can still make the line too large once multiplied by the
        // quantity.
        if (!self->countsWith(self->m_item.quantity, *value)) {
            showAppSnackBar(self, InvoiceDraft::uncountableLineMessage(), true);
            return false;
        }
        if (self->m_onPriceChanged)
            self->m_onPriceChanged(*value);
        return true;
    };
    auto *dialog = new CartEditDialog(QStringLiteral("تعديل السعر الإفرادي"), numberText(m_item.price), true, m_color, check);
    QCoro::Task<int> shown = showDialogFrom(this, dialog);
    co_await shown;
}
