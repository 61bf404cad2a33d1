/*
 * Gives the report tabs their common pieces: reading figures and rows, labels and cards that
 * follow the screen scale, and pills that can be chosen. Reading is handed on to ReportMaps,
 * except for paged rows, which takeObjectRows adds to step by step from what it took last time.
 * ReportCard and ReportPill keep their look in members; a card's setters ask for a repaint, while
 * a pill rebuilds its style sheet.
 */
#include "features/reports/presentation/views/widgets/report_parts.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "features/reports/data/models/report_maps.h"
#include "kit/ui/screen_scale.h"

#include <QPainter>
#include <QPainterPath>

namespace report_parts {

QString figureOf(const nlohmann::json &map, const char *key, const QString &missing)
{
    return ReportMaps::figureOf(map, key, missing);
}

// The result is a reference, not a copy, so a caller that keeps it must keep `map` alive and
// unchanged.
const nlohmann::json &listOf(const nlohmann::json &map, const char *key)
{
    return ReportMaps::listOf(map, key);
}

// `source` and `shown` belong together and must come back as the last call left them. With 20 rows
// taken, one of them not an object, `shown` holds 19; a list of 40 that starts with those 20 adds
// rows 20 to 39 and gives true. A first fill, or rows that do not go on from the last ones, clears
// `shown`, reads from row 0 and gives false, so the caller knows that earlier rows may have
// changed.
bool takeObjectRows(const PagedItems<nlohmann::json> &rows, PagedItems<nlohmann::json> &source,
                    PagedItems<nlohmann::json> &shown)
{
    const bool goesOn = !source.empty() && rows.startsWith(source);
    std::size_t from = source.size();
    if (!goesOn) {
        shown.clear();
        from = 0;
    }
    for (std::size_t i = from; i < rows.size(); ++i) {
        if (rows[i].is_object())
            shown.push_back(rows[i]);
    }
    // Kept whole, with the rows that were skipped, because the next call compares against it and
    // counts on from its size.
    source = rows;
    return goesOn;
}

QLabel *text(const QString &content, const QColor &color, double size, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    // Names from the data may hold "<" or "&"; plain text shows them as they are instead of
    // reading them as markup.
    label->setTextFormat(Qt::PlainText);
    // a style sheet, not the palette: lists with a style sheet of their own reset their rows' palettes
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::css(color)));
    ScreenScale::instance().bind(label, [label, size, weight] { label->setFont(AppTheme::font(size, weight)); });
    return label;
}

namespace {
// Shared by the whole process: a value set for a test stays until it is set again.
std::chrono::milliseconds g_mapHold{600};
std::chrono::milliseconds g_pagedHold{500};
} // namespace

std::chrono::milliseconds mapRefreshHold() { return g_mapHold; }
std::chrono::milliseconds pagedRefreshHold() { return g_pagedHold; }
void setRefreshHoldsForTesting(std::chrono::milliseconds map, std::chrono::milliseconds paged)
{
    g_mapHold = map;
    g_pagedHold = paged;
}

QString ltr(const QString &content)
{
    // The Unicode marks for a left-to-right isolate and its end. They are part of the string, so
    // the result is two characters longer and not equal to `content`.
    return QStringLiteral("\u2066") + content + QStringLiteral("\u2069");
}

} // namespace report_parts

ReportCard::ReportCard(const QColor &fill, const QColor &border, double radius, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius)
{}

void ReportCard::setColors(const QColor &fill, const QColor &border)
{
    m_fill = fill;
    m_border = border;
    update();
}

// Once a valid `start` is set the gradient wins over the fill colour, also after setColors; the
// shadow still takes its shade from the fill.
void ReportCard::setGradient(const QColor &start, const QColor &end)
{
    m_gradientStart = start;
    m_gradientEnd = end;
    update();
}

void ReportCard::setShadow(bool shadow)
{
    m_shadow = shadow;
    update();
}

void ReportCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = ScreenScale::instance().r(m_radius);
    // Half a pixel in on each side, so the one-pixel border drawn along this edge falls inside the
    // widget.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_shadow) {
        // a soft shadow below the card: a few widening rounded rectangles of faint colour
        box.adjust(3, 0, -3, -6);
        // The box was drawn in by 3 at the sides and 6 at the bottom to make room. The fourth
        // shade widens it by 3 and reaches 6 lower, so it ends at the old edge and is not cut off.
        // The shades overlap, which makes the shadow darkest near the card.
        for (int i = 1; i <= 4; ++i) {
            QColor shade = m_fill;
            shade.setAlpha(18);
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            p.drawRoundedRect(box.adjusted(-i * 0.75, i * 1.0, i * 0.75, i * 1.5), r, r);
        }
    }
    p.setPen(m_border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(m_border, 1));
    if (m_gradientStart.isValid()) {
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, m_gradientStart);
        gradient.setColorAt(1, m_gradientEnd);
        p.setBrush(gradient);
    } else {
        p.setBrush(m_fill);
    }
    drawRoundedBox(p, box, r);
}

ReportPill::ReportPill(const QString &label, const Look &look, QWidget *parent) : QPushButton(label, parent), m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it, a click does not take the focus: its ring shows only where the keyboard is
    setFocusPolicy(Qt::TabFocus);
    // "&" in a label is shown, not taken for a shortcut
    setText(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Screen readers get the label as given, without the doubled "&" of the shown text.
    setAccessibleName(label);
    ScreenScale::instance().bind(this, [this] { restyle(); });
}

void ReportPill::setChosen(bool chosen)
{
    // Leaves the style sheet alone when nothing changes; setting one makes Qt work out the style
    // again.
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    restyle();
}

void ReportPill::restyle()
{
    const ScreenScale &s = ScreenScale::instance();
    setFont(AppTheme::font(m_look.fontSize, m_chosen || m_look.boldAlways ? QFont::Bold : QFont::Normal));
    // Each single arg() fills the lowest number still open, so the calls after the three colours
    // must stay in the order radius, vertical padding, horizontal padding, focus colour. A chosen
    // pill takes its fill as border colour, so no edge shows.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                                 " padding: %5px %6px; }"
                                 "QPushButton:hover, QPushButton:pressed { background: %1; }"
                                 "QPushButton:focus { border: 2px solid %7; }")
                      .arg(AppColors::css(m_chosen ? m_look.chosenFill : m_look.fill),
                           AppColors::css(m_chosen ? m_look.chosenText : m_look.text),
                           AppColors::css(m_chosen ? m_look.chosenFill : m_look.border))
                      .arg(s.ri(m_look.radius))
                      .arg(s.hi(m_look.paddingV))
                      .arg(s.wi(m_look.paddingH))
                      .arg(AppColors::amber.name()));
}
