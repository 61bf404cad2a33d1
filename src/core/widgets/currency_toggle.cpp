/*
 * Paints a two-way switch whose state belongs to the caller. A click on a choice runs the callback
 * and then emits changed(), but leaves m_isUsd alone; the caller answers with setIsUsd(), which
 * updates the flag and passes each choice its look. The toggle paints the grey track, and the
 * selected choice paints a white tile over it.
 */
#include "core/widgets/currency_toggle.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "kit/ui/screen_scale.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

// One choice of the switch: a tile with its label, emoji and all, drawn by the font (the emoji
// from the system's colour emoji font).
class CurrencyChoice : public QAbstractButton
{
public:
    CurrencyChoice(const QString &label, QWidget *parent) : QAbstractButton(parent)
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
        return {fm.horizontalAdvance(text()) + 16, fm.height() + ScreenScale::instance().hi(16)};
    }
    // Lets a choice shrink below its label: with a font 20 px high the minimum width is 40 px,
    // however long the text. The height stays that of the size hint.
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
            // Three stacked shapes, the widest and faintest first: i = 3 grows the tile by 1.8 px
            // at alpha 5, i = 2 by 1.2 px at 7, i = 1 by 0.6 px at 9, each moved down 1 px. The
            // white tile then covers the middle, leaving the rim.
            for (int i = 3; i >= 1; --i) {
                p.setBrush(QColor(0, 0, 0, 5 + (3 - i) * 2));
                p.drawRoundedRect(tile.adjusted(-i * 0.6, -i * 0.6 + 1, i * 0.6, i * 0.6 + 1), radius, radius);
            }
            p.setBrush(Qt::white);
            p.drawRoundedRect(tile, radius, radius);
        }
        p.setPen(textColor());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_selected = false;
    QColor m_active;
};

CurrencyToggle::CurrencyToggle(bool isUsd, std::function<void(bool)> onChanged, const QColor &activeColor,
                               QWidget *parent)
    : QWidget(parent), m_isUsd(isUsd), m_onChanged(std::move(onChanged)), m_activeColor(activeColor)
{
    setObjectName(QStringLiteral("currencyToggle"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_usd = new CurrencyChoice(QStringLiteral("دفع بالدولار 💵"), this);
    m_usd->setObjectName(QStringLiteral("currencyUsd"));
    m_syp = new CurrencyChoice(QStringLiteral("دفع بالسوري 💷"), this);
    m_syp->setObjectName(QStringLiteral("currencySyp"));
    auto *row = new QHBoxLayout(this);
    row->addWidget(m_usd, 1);
    row->addWidget(m_syp, 1);
    for (CurrencyChoice *choice : {m_usd, m_syp}) {
        const bool value = choice == m_usd;
        connect(choice, &QAbstractButton::clicked, this, [this, value] {
            // An empty std::function would throw if called; without one, the signal alone reports
            // the click.
            if (m_onChanged)
                m_onChanged(value);
            Q_EMIT changed(value);
        });
    }
    // Bound only once the layout and both choices exist, because applyScale() uses all three.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    setIsUsd(isUsd);
}

QAbstractButton *CurrencyToggle::usdButton() const { return m_usd; }
QAbstractButton *CurrencyToggle::sypButton() const { return m_syp; }

// No early return for an unchanged value: the constructor has already set m_isUsd when it calls
// this to give the choices their first look.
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
    // The track's corner radius is read from the scale at paint time, so a new scale needs a
    // repaint.
    update();
}

void CurrencyToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9E, 0x9E, 0x9E, 26));  // grey at 10 %
    const double radius = ScreenScale::instance().r(12);
    drawRoundedBox(p, QRectF(rect()), radius);
}
