#include "core/widgets/currency_toggle.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "kit/ui/screen_scale.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
// A small banknote drawn in place of the emoji at the end of each choice, so the choice looks the
// same whether or not the system has a colour emoji font.
void paintBanknote(QPainter &p, const QRectF &box, bool dollar)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor paper = dollar ? QColor(0x34, 0xA8, 0x53) : QColor(0x8E, 0x7C, 0xC3);
    const QColor ink = dollar ? QColor(0x1E, 0x6B, 0x34) : QColor(0x5B, 0x4A, 0x8F);
    const QRectF note = QRectF(box.left(), box.center().y() - box.height() * 0.32, box.width(), box.height() * 0.64);
    p.setPen(QPen(ink, std::max(1.0, box.height() / 14)));
    p.setBrush(paper);
    p.drawRoundedRect(note, note.height() * 0.15, note.height() * 0.15);
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(note.center(), note.height() * 0.28, note.height() * 0.28);
    p.setBrush(ink);
    const double dot = note.height() * 0.09;
    p.drawEllipse(QPointF(note.left() + note.height() * 0.25, note.center().y()), dot, dot);
    p.drawEllipse(QPointF(note.right() - note.height() * 0.25, note.center().y()), dot, dot);
    p.restore();
}
} // namespace

// One choice of the switch. Its text is the full label (with the emoji); the words are drawn as
// text and the emoji as a drawn banknote.
class CurrencyChoice : public QAbstractButton
{
public:
    CurrencyChoice(const QString &label, bool dollar, QWidget *parent) : QAbstractButton(parent), m_dollar(dollar)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void setLook(bool selected, const QColor &activeColor)
    {
        m_selected = selected;
        m_active = activeColor;
        update();
    }
    bool isSelected() const { return m_selected; }
    QColor textColor() const { return m_selected ? m_active : AppColors::muted; }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(words()) + fm.height() * 2 + 16, fm.height() + ScreenScale::instance().hi(16)};
    }
    QSize minimumSizeHint() const override { return {QFontMetrics(font()).height() * 2, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double radius = ScreenScale::instance().r(10);
        if (m_selected) {
            const QRectF tile = QRectF(rect()).adjusted(2, 2, -2, -2);
            // a faint shadow: black at 5 %, blurred a little
            p.setPen(Qt::NoPen);
            for (int i = 3; i >= 1; --i) {
                p.setBrush(QColor(0, 0, 0, 5 + (3 - i) * 2));
                p.drawRoundedRect(tile.adjusted(-i * 0.6, -i * 0.6 + 1, i * 0.6, i * 0.6 + 1), radius, radius);
            }
            p.setBrush(Qt::white);
            p.drawRoundedRect(tile, radius, radius);
        }
        const QFontMetricsF fm(font());
        const QString w = words();
        const double textWidth = fm.horizontalAdvance(w);
        const double noteWidth = fm.height() * 0.95;
        const double gap = fm.height() * 0.25;
        const double total = textWidth + gap + noteWidth;
        const double left = (width() - total) / 2;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // right to left: the words first (on the right), the banknote after them
        const QRectF textBox(rtl ? left + noteWidth + gap : left, 0, textWidth, height());
        const QRectF noteBox(rtl ? left : left + textWidth + gap, (height() - noteWidth * 0.9) / 2, noteWidth,
                             noteWidth * 0.9);
        p.setPen(textColor());
        p.drawText(textBox, Qt::AlignCenter, w);
        paintBanknote(p, noteBox, m_dollar);
    }

private:
    // The label without its trailing emoji.
    QString words() const
    {
        QString t = text();
        const qsizetype space = t.lastIndexOf(QLatin1Char(' '));
        return space > 0 ? t.left(space) : t;
    }

    bool m_dollar;
    bool m_selected = false;
    QColor m_active;
};

CurrencyToggle::CurrencyToggle(bool isUsd, std::function<void(bool)> onChanged, const QColor &activeColor,
                               QWidget *parent)
    : QWidget(parent), m_isUsd(isUsd), m_onChanged(std::move(onChanged)), m_activeColor(activeColor)
{
    setObjectName(QStringLiteral("currencyToggle"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_usd = new CurrencyChoice(QStringLiteral("دفع بالدولار 💵"), true, this);
    m_usd->setObjectName(QStringLiteral("currencyUsd"));
    m_syp = new CurrencyChoice(QStringLiteral("دفع بالسوري 💷"), false, this);
    m_syp->setObjectName(QStringLiteral("currencySyp"));
    auto *row = new QHBoxLayout(this);
    row->addWidget(m_usd, 1);
    row->addWidget(m_syp, 1);
    for (CurrencyChoice *choice : {m_usd, m_syp}) {
        const bool value = choice == m_usd;
        connect(choice, &QAbstractButton::clicked, this, [this, value] {
            if (m_onChanged)
                m_onChanged(value);
            Q_EMIT changed(value);
        });
    }
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    setIsUsd(isUsd);
}

QAbstractButton *CurrencyToggle::usdButton() const { return m_usd; }
QAbstractButton *CurrencyToggle::sypButton() const { return m_syp; }

void CurrencyToggle::setIsUsd(bool isUsd)
{
    m_isUsd = isUsd;
    m_usd->setLook(isUsd, m_activeColor);
    m_syp->setLook(!isUsd, m_activeColor);
    m_usd->setProperty("selected", isUsd);
    m_syp->setProperty("selected", !isUsd);
}

void CurrencyToggle::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setContentsMargins(s.wi(4), s.wi(4), s.wi(4), s.wi(4));
    layout()->setSpacing(s.wi(4));
    const QFont f = AppTheme::font(12, QFont::Bold);
    m_usd->setFont(f);
    m_syp->setFont(f);
    update();
}

void CurrencyToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9E, 0x9E, 0x9E, 26));  // grey at 10 %
    const double radius = ScreenScale::instance().r(12);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}
