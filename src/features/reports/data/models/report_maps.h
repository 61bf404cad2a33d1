#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>

// Reading the report maps as they came (the sales map, the profit-and-loss map): what the report
// bodies show of them, without the widgets.
namespace ReportMaps {

// The text form of map[key] as received (no rounding, grouping or change of digits), or
// `missing` when the key is absent or null or `map` is no map.
QString figureOf(const nlohmann::json &map, const char *key, const QString &missing);
// map[key] when it is a list; an empty list otherwise.
const nlohmann::json &listOf(const nlohmann::json &map, const char *key);

// One entry of a chart: its label and its value (0 for a value that does not parse).
struct ChartPoint
{
    QString label;
    double value = 0;
};
// The maps of the list under `listKey`, each read as its `labelKey` and its "value"; entries
// that are no maps are no points.
QList<ChartPoint> chartPoints(const nlohmann::json &map, const char *listKey, const char *labelKey);

// Each value in percent of the highest; all 0 when none is above 0.
QList<double> percentOfHighest(const QList<double> &values);

// The first three maps of the best sellers' list: the name ("منتج" when absent) and the whole
// pieces (0 when absent or not a whole number).
QList<QPair<QString, qint64>> topProducts(const nlohmann::json &list);

} // namespace ReportMaps
