#include "core/widgets/account_invoice_card.h"

#include "core/utils/json_text.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/status_badge.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/accessible_press.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QColor kRose(0xE1, 0x1D, 0x48);
const QColor kRoseFill(0xFF, 0xF1, 0xF2);
const QColor kRoseBorder(0xFE, 0xCD, 0xD3);

// A left-to-right run inside right-to-left text, so "150.0 $" and "$ 12.50" keep their order.
QString ltr(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

QString dateOnly(const QString &date)
{
    const qsizetype t = date.indexOf(QLatin1Char('T'));
    return t < 0 ? date : date.left(t);
}

} // namespace

AccountInvoiceCard::AccountInvoiceCard(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessiblePress(this, [this] { Q_EMIT activated(); });
    setCursor(Qt::PointingHandCursor);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_date = new QLabel(this);
    m_date->setTextFormat(Qt::PlainText);
    m_date->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    m_amount = new QLabel(this);
    m_amount->setObjectName(QStringLiteral("invoice_amount"));
    m_amount->setTextFormat(Qt::PlainText);
    const Chip chip = chipFor(m_invoice.status);
    m_chip = new StatusBadge(chip.text, chip.ink, chip.fill, this);
    m_chip->setObjectName(QStringLiteral("invoice_status"));
    applyInk();

    // a label aligns by its text's own direction: "S-1001" and a date would go to the left
    const Qt::Alignment startSide = Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    const Qt::Alignment endSide = Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
    m_title->setAlignment(startSide | Qt::AlignVCenter);
    m_date->setAlignment(startSide | Qt::AlignVCenter);
    m_amount->setAlignment(endSide | Qt::AlignVCenter);
    auto *start = new QVBoxLayout;
    start->setSpacing(2);
    start->addWidget(m_title);
    start->addWidget(m_date);
    auto *end = new QVBoxLayout;
    end->setSpacing(4);
    end->addWidget(m_amount, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    end->addWidget(m_chip, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    auto *row = new QHBoxLayout;
    row->addLayout(start, 1);
    row->addLayout(end);
    m_column = new QVBoxLayout(this);
    m_column->addLayout(row);

    setAccessibleDescription(QStringLiteral("اضغط لعرض الفاتورة"));
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

void AccountInvoiceCard::setInvoice(InvoiceModel invoice, bool isReturn)
{
    m_invoice = std::move(invoice);
    m_isReturn = isReturn;
    if (m_inkIsReturn != m_isReturn)
        applyInk();  // a style sheet costs its parsing: only when the kind changes
    m_title->setText(titleText());
    m_date->setText(ltr(dateText()));
    m_amount->setText(ltr(amountText()));
    const Chip chip = chipFor(m_invoice.status);
    m_chip->setText(chip.text);
    m_chip->setColors(chip.ink, chip.fill);
    setAccessibleName(QStringLiteral("%1، %2، %3، %4").arg(titleText().trimmed(), dateText(), amountText(), chip.text));
    update();
}

void AccountInvoiceCard::applyInk()
{
    m_inkIsReturn = m_isReturn;
    const QString ink = QStringLiteral("color: %1;").arg((m_isReturn ? kRose : AppColors::ink).name());
    m_title->setStyleSheet(ink);
    m_amount->setStyleSheet(ink);
}

int AccountInvoiceCard::heightAtCurrentScale()
{
    // the card's own layout answers, so a row is exactly as tall as a card asks to be
    AccountInvoiceCard probe;
    InvoiceModel sample;
    sample.number = QStringLiteral("S-1");
    sample.date = QStringLiteral("2026-01-01");
    probe.setInvoice(sample, false);
    return probe.sizeHint().height();
}

QString AccountInvoiceCard::titleText() const
{
    return QStringLiteral("  ") + (m_invoice.number.isEmpty() ? QString::number(m_invoice.id) : m_invoice.number);
}

QString AccountInvoiceCard::dateText() const
{
    return dateOnly(m_invoice.date);
}

QString AccountInvoiceCard::amountText() const
{
    const QString amount = jsonTextForm(nlohmann::json(m_invoice.total)) + QStringLiteral(" $");
    return m_isReturn ? QStringLiteral("- ") + amount : amount;
}

AccountInvoiceCard::Chip AccountInvoiceCard::chipFor(const QString &status)
{
    if (status == InvoiceModel::statusPaid)
        return {QStringLiteral("مدفوع"), AppColors::green, AppColors::greenTint};
    if (status == InvoiceModel::statusPartial)
        return {QStringLiteral("جزئي"), QColor(0xD9, 0x77, 0x06), QColor(0xFE, 0xF3, 0xC7)};
    return {QStringLiteral("غير مدفوع"), AppColors::red, AppColors::redTint};
}

void AccountInvoiceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ScreenScale &s = ScreenScale::instance();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, s.r(12), s.r(12));
    painter.fillPath(path, m_isReturn ? kRoseFill : AppColors::white);
    QColor border = m_isReturn ? kRoseBorder : AppColors::hairline;
    if (hasFocus())
        border = m_isReturn ? kRose : AppColors::ink;
    painter.setPen(QPen(border, hasFocus() ? 1.5 : 1.0));
    painter.drawPath(path);
}

void AccountInvoiceCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
    QWidget::mouseReleaseEvent(event);
}

void AccountInvoiceCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT activated();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AccountInvoiceCard::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void AccountInvoiceCard::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void AccountInvoiceCard::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_column->setContentsMargins(s.wi(14), s.hi(10), s.wi(14), s.hi(10));
    m_title->setFont(AppTheme::font(14, QFont::Bold));
    m_date->setFont(AppTheme::font(11));
    m_amount->setFont(AppTheme::font(14, QFont::Bold));
}
