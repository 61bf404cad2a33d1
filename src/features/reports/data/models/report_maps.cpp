/*
 * Turns loosely typed report JSON into the texts, chart points and rows the report bodies show.
 * The readers look fields up with jsonField and put a default in place of what is missing or of
 * the wrong type.
 */
#include "features/reports/data/models/report_maps.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"

#include <algorithm>

namespace ReportMaps {

using json = nlohmann::json;

QString figureOf(const json &map, const char *key, const QString &missing)
{
    const json *value = jsonField(map, key);
    return value ? jsonTextForm(*value) : missing;
}

const json &listOf(const json &map, const char *key)
{
    // One shared empty list, so that a reference can be returned in either case; otherwise the
    // result points into `map` and lives no longer than it does.
    static const json empty = json::array();
    const json *value = jsonField(map, key);
    return value && value->is_array() ? *value : empty;
}

QList<ChartPoint> chartPoints(const json &map, const char *listKey, const char *labelKey)
{
    QList<ChartPoint> points;
    for (const json &element : listOf(map, listKey)) {
        if (!element.is_object())
            continue;
        ChartPoint point;
        point.label = figureOf(element, labelKey, QString());
        const json *value = jsonField(element, "value");
        point.value = value ? tryParseDouble(jsonTextForm(*value)).value_or(0.0) : 0.0;
        points.append(point);
    }
    return points;
}

QList<double> percentOfHighest(const QList<double> &values)
{
    // Starting at 0 rules out a division by zero and by a negative highest. The values 50, 200 and
    // -20 give 25, 100 and -10.
    double maximum = 0;
    for (double value : values)
        maximum = std::max(maximum, value);
    QList<double> out;
    for (double value : values)
        out.append(maximum > 0 ? value / maximum * 100.0 : 0.0);
    return out;
}

QList<QPair<QString, qint64>> topProducts(const json &list)
{
    QList<QPair<QString, qint64>> rows;
    if (!list.is_array())
        return rows;
    for (const json &element : list) {
        // Counts rows kept, not entries seen, so an entry that is no map does not use up a place.
        // The order is the list's own.
        if (rows.size() == 3)
            break;
        if (!element.is_object())
            continue;
        const QString name = figureOf(element, "name", QStringLiteral("منتج"));
        const json *quantity = jsonField(element, "quantity");
        rows.append({name, quantity ? tryParseInt(jsonTextForm(*quantity)).value_or(0) : 0});
    }
    return rows;
}

} // namespace ReportMaps
