/*
 * Paints a value and its unit as one line that shrinks to the widget's width. applyScale prepares
 * the fonts and the gap, naturalWidth measures the line with them, fitFactor turns that into a
 * scale, and paintEvent draws at that scale.
 */
#include "core/widgets/fit_value_line.h"

#include "core/widgets/app_theme.h"
#include "kit/ui/screen_scale.h"

#include <QPainter>

FitValueLine::FitValueLine(QString value, QString unit, const Look &look, QWidget *parent)
    : QWidget(parent), m_value(std::move(value)), m_unit(std::move(unit)), m_look(look)
{
    // The width comes from the layout and never from the text, which is why the line has to be
    // scaled to fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    speak();
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

void FitValueLine::set(QString value, QString unit)
{
    if (value == m_value && unit == m_unit)
        return;
    m_value = std::move(value);
    m_unit = std::move(unit);
    speak();
    updateGeometry();
    update();
}

void FitValueLine::speak()
{
    // what is painted is what a screen reader reads
    setAccessibleName(m_unit.isEmpty() ? m_value : m_value + QLatin1Char(' ') + m_unit);
}

void FitValueLine::setValueColor(const QColor &color)
{
    m_look.valueColor = color;
    update();
}

void FitValueLine::applyScale()
{
    m_valueFont = AppTheme::font(m_look.valueSize, m_look.valueWeight);
    m_unitFont = AppTheme::font(m_look.unitSize);
    m_gap = ScreenScale::instance().wi(4);
    // The height follows the value's font alone and stays the same when the line is shrunk.
    setFixedHeight(QFontMetrics(m_valueFont).height());
    update();
}

double FitValueLine::naturalWidth() const
{
    const double vw = QFontMetricsF(m_valueFont).horizontalAdvance(m_value);
    if (m_unit.isEmpty())
        return vw;
    return vw + m_gap + QFontMetricsF(m_unitFont).horizontalAdvance(m_unit);
}

// A natural width of 200 in a widget 150 wide gives 0.75, and one of 100 gives 1.
double FitValueLine::fitFactor() const
{
    const double natural = naturalWidth();
    return natural > width() && natural > 0 ? width() / natural : 1.0;
}

void FitValueLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF vm(m_valueFont), um(m_unitFont);
    const double factor = fitFactor();
    const double vw = vm.horizontalAdvance(m_value);
    const double uw = m_unit.isEmpty() ? 0 : um.horizontalAdvance(m_unit);
    const double gap = m_unit.isEmpty() ? 0 : m_gap;
    // Both texts stand on the value's baseline, whatever the unit's font size.
    const double baseline = vm.ascent();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // the free room before the line when it is centred
    const double spare = m_look.centred ? std::max(0.0, (width() - naturalWidth() * factor) / 2) : 0.0;
    // in a right-to-left line the value starts at the right and the unit follows on its left
    p.translate(rtl ? width() - spare : spare, (height() - vm.height() * factor) / 2);
    p.scale(factor, factor);
    p.setFont(m_valueFont);
    p.setPen(m_look.valueColor);
    // Positions are in unscaled units from the start edge. Right to left in a width of 100, with a
    // value of 40, a gap of 4 and a unit of 16, the value covers 60 to 100 and the unit 40 to 56.
    p.drawText(QPointF(rtl ? -vw : 0, baseline), m_value);
    if (!m_unit.isEmpty()) {
        p.setFont(m_unitFont);
        p.setPen(m_look.unitColor);
        p.drawText(QPointF(rtl ? -vw - gap - uw : vw + gap, baseline), m_unit);
    }
}
