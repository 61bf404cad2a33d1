// The report maps as the report bodies read them, on any JSON value the reader accepts: the sales
// map's totals, week chart and best sellers, the profit-and-loss map's figures and month chart,
// and the inventory page's rows. Each read stays within its own rules: a chart point per map in
// its list, at most three best sellers, no bar above the highest.
#include "fuzz_input.h"

#include "core/utils/json_reader.h"
#include "core/utils/json_text.h"
#include "features/reports/data/models/report_maps.h"
#include "features/reports/presentation/bloc/reports_bloc.h"

#include <cmath>

namespace {

using json = nlohmann::json;

std::size_t mapsIn(const json &list)
{
    std::size_t maps = 0;
    for (const json &element : list)
        maps += element.is_object() ? 1 : 0;
    return maps;
}

void checkShares(const QList<double> &values)
{
    const QList<double> percent = ReportMaps::percentOfHighest(values);
    FUZZ_CHECK(percent.size() == values.size());
    bool finite = true;
    for (double value : values)
        finite = finite && std::isfinite(value);
    for (double share : percent)
        FUZZ_CHECK(!finite || (!std::isnan(share) && share <= 100.0));
}

void checkChart(const json &map, const char *listKey, const char *labelKey)
{
    const QList<ReportMaps::ChartPoint> points = ReportMaps::chartPoints(map, listKey, labelKey);
    const json &list = ReportMaps::listOf(map, listKey);
    FUZZ_CHECK(list.is_array());
    FUZZ_CHECK(std::size_t(points.size()) == mapsIn(list));
    QList<double> values;
    for (const ReportMaps::ChartPoint &point : points) {
        // tryParseDouble never gives more than a double holds
        FUZZ_CHECK(std::isfinite(point.value));
        values.append(point.value);
    }
    checkShares(values);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<json> value = readJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (value) {
        for (const char *key : {"total_sales", "total_paid", "total_remaining", "net_profit", "total_expenses",
                                "total_value", "total_items"}) {
            const QString shown = ReportMaps::figureOf(*value, key, QStringLiteral("missing"));
            const json *field = value->is_object() && value->contains(key) ? &(*value)[key] : nullptr;
            if (!field || field->is_null())
                FUZZ_CHECK(shown == QLatin1String("missing"));
            else
                FUZZ_CHECK(shown == jsonTextForm(*field));
        }
        checkChart(*value, "weekly_sales", "day");
        checkChart(*value, "monthly_chart", "month");
        const auto best = ReportMaps::topProducts(ReportMaps::listOf(*value, "top_products"));
        FUZZ_CHECK(best.size() <= 3);
        FUZZ_CHECK(std::size_t(best.size()) == std::min<std::size_t>(3, mapsIn(ReportMaps::listOf(*value, "top_products"))));
        const json rows = ReportsBloc::inventoryRows(*value);
        FUZZ_CHECK(rows.is_array());
        const json copy = rows;  // the screen keeps the rows it shows
        FUZZ_CHECK(copy == rows);
    }

    // The chart's rule on values the fuzzer picks, NaN and infinities among them.
    FuzzInput input(data, size);
    QList<double> values;
    for (int i = 0; i < 8 && !input.empty(); ++i)
        values.append(input.raw<double>());
    checkShares(values);
    return 0;
}
