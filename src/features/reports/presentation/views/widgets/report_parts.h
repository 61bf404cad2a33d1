#pragma once

#include "core/widgets/app_colors.h"
#include "kit/bloc/paged_list.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <nlohmann/json.hpp>

// What the report bodies share: reading a report's figures as they came, and their cards and
// texts.
namespace report_parts {

// The text form of map[key] as received (no rounding, grouping or change of digits), or
// `missing` when the key is absent or null or `map` is no map.
QString figureOf(const nlohmann::json &map, const char *key, const QString &missing);
// map[key] when it is a list; an empty list otherwise.
const nlohmann::json &listOf(const nlohmann::json &map, const char *key);

// Takes a paged report's rows into `shown`, the objects among them (any others are skipped).
// Rows that go on from the `source` taken last add only their new rows, so a page appended costs
// its own rows; true then. `source` becomes `rows`.
bool takeObjectRows(const PagedItems<nlohmann::json> &rows, PagedItems<nlohmann::json> &source,
                    PagedItems<nlohmann::json> &shown);

// A plain-text label whose font (design units) follows the screen scale.
QLabel *text(const QString &content, const QColor &color, double size, QFont::Weight weight, QWidget *parent);

// Right to left, "$ 12.5" keeps its reading order inside Arabic text.
QString ltr(const QString &content);

} // namespace report_parts

// A rounded card: a fill, a one-pixel border (none when transparent) and an optional soft shadow.
class ReportCard : public QWidget
{
    Q_OBJECT
public:
    explicit ReportCard(const QColor &fill = Qt::white, const QColor &border = AppColors::hairline,
                        double radius = 16, QWidget *parent = nullptr);
    void setColors(const QColor &fill, const QColor &border);
    void setShadow(bool shadow);
    // A fill running from `start` at the left to `end` at the right, in place of the fill colour.
    void setGradient(const QColor &start, const QColor &end);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    double m_radius;
    bool m_shadow = false;
    QColor m_gradientStart, m_gradientEnd;
};

// A pill that is chosen or not (a period, a kind of debts, a tab of the desktop strip): filled
// when chosen. A tap only clicks; the owner says which one is chosen.
class ReportPill : public QPushButton
{
    Q_OBJECT
public:
    struct Look
    {
        QColor chosenFill, chosenText, fill, text;
        QColor border = Qt::transparent;  // of a pill not chosen
        double radius = 20;
        double paddingV = 8, paddingH = 18;
        double fontSize = 11;
        bool boldAlways = false;
    };

    ReportPill(const QString &label, const Look &look, QWidget *parent = nullptr);
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }

private:
    void restyle();

    Look m_look;
    bool m_chosen = false;
};

#include <chrono>

namespace report_parts {
// How long a pull-to-refresh stays open: 600 ms on the sales and profits tabs, 500 ms on the
// inventory and debts bodies, whether or not the report has come. Tests shorten them.
std::chrono::milliseconds mapRefreshHold();
std::chrono::milliseconds pagedRefreshHold();
void setRefreshHoldsForTesting(std::chrono::milliseconds map, std::chrono::milliseconds paged);
} // namespace report_parts
