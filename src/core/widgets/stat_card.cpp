#include "core/widgets/stat_card.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/icon_view.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

// The value and its unit, aligned at their foot, scaled down as one to fit the width.
class StatValueLine : public QWidget
{
public:
    StatValueLine(QString value, QString unit, QWidget *parent)
        : QWidget(parent), m_value(std::move(value)), m_unit(std::move(unit))
    {
        setObjectName(QStringLiteral("statCardValue"));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        speak();
    }

    void set(QString value, QString unit)
    {
        m_value = std::move(value);
        m_unit = std::move(unit);
        speak();
        updateGeometry();
        update();
    }
    QString value() const { return m_value; }
    QString unit() const { return m_unit; }

    void applyScale()
    {
        m_valueFont = AppTheme::font(16, QFont::Bold);
        m_unitFont = AppTheme::font(9);
        m_gap = ScreenScale::instance().wi(4);
        setFixedHeight(QFontMetrics(m_valueFont).height());
        update();
    }

    // The factor the line is drawn at (1 when it fits).
    double fitFactor() const
    {
        const double natural = naturalWidth();
        return natural > width() && natural > 0 ? width() / natural : 1.0;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF vm(m_valueFont), um(m_unitFont);
        const double factor = fitFactor();
        const double vw = vm.horizontalAdvance(m_value);
        const double uw = m_unit.isEmpty() ? 0 : um.horizontalAdvance(m_unit);
        const double gap = m_unit.isEmpty() ? 0 : m_gap;
        const double baseline = vm.ascent();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // in a right-to-left line the value starts at the right and the unit follows on its left
        p.translate(rtl ? width() : 0, (height() - vm.height() * factor) / 2);
        p.scale(factor, factor);
        p.setFont(m_valueFont);
        p.setPen(AppColors::ink);
        p.drawText(QPointF(rtl ? -vw : 0, baseline), m_value);
        if (!m_unit.isEmpty()) {
            p.setFont(m_unitFont);
            p.setPen(AppColors::muted);
            p.drawText(QPointF(rtl ? -vw - gap - uw : vw + gap, baseline), m_unit);
        }
    }

private:
    // what is painted is what a screen reader reads
    void speak() { setAccessibleName(m_unit.isEmpty() ? m_value : m_value + QLatin1Char(' ') + m_unit); }

    double naturalWidth() const
    {
        const double vw = QFontMetricsF(m_valueFont).horizontalAdvance(m_value);
        if (m_unit.isEmpty())
            return vw;
        return vw + m_gap + QFontMetricsF(m_unitFont).horizontalAdvance(m_unit);
    }

    QString m_value;
    QString m_unit;
    QFont m_valueFont;
    QFont m_unitFont;
    int m_gap = 4;
};

StatCard::StatCard(const QString &title, const QString &value, const QString &unit, AppIcon icon,
                   const QColor &iconColor, const QColor &iconBackground, QWidget *parent)
    : QWidget(parent), m_iconBackground(iconBackground)
{
    setObjectName(QStringLiteral("statCard"));
    m_tile = new QWidget(this);
    m_tile->setObjectName(QStringLiteral("statCardIcon"));
    m_tile->setAttribute(Qt::WA_StyledBackground);
    m_icon = new IconView(icon, iconColor, 16, m_tile);
    auto *tileLayout = new QHBoxLayout(m_tile);
    tileLayout->addWidget(m_icon, 0, Qt::AlignCenter);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("statCardTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    m_valueLine = new StatValueLine(value, unit, this);

    auto *column = new QVBoxLayout(this);
    column->addWidget(m_tile, 0, Qt::AlignLeading | Qt::AlignTop);
    column->addStretch(1);
    column->addWidget(m_title);
    column->addWidget(m_valueLine);
    setAccessibleName(title + QStringLiteral("، ") + m_valueLine->accessibleName());
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QString StatCard::title() const { return m_title->text(); }
QString StatCard::value() const { return m_valueLine->value(); }
QString StatCard::unit() const { return m_valueLine->unit(); }

void StatCard::setValue(const QString &value, const QString &unit)
{
    m_valueLine->set(value, unit);
    setAccessibleName(m_title->text() + QStringLiteral("، ") + m_valueLine->accessibleName());
}

void StatCard::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setContentsMargins(s.wi(14), s.hi(14), s.wi(14), s.hi(14));
    layout()->setSpacing(s.hi(4));
    m_tile->layout()->setContentsMargins(0, 0, 0, 0);
    m_tile->setFixedSize(s.wi(16) + 2 * s.wi(8), s.wi(16) + 2 * s.wi(8));
    m_tile->setStyleSheet(QStringLiteral("#statCardIcon { background: %1; border-radius: %2px; }")
                              .arg(AppColors::css(m_iconBackground))
                              .arg(s.ri(8)));
    m_title->setFont(AppTheme::font(10, QFont::Bold));
    m_valueLine->applyScale();
    update();
}

void StatCard::paintEvent(QPaintEvent *)
{
    paintCard(this, 12);
}
