// The report screens' bodies on any JSON value the reader accepts as a report's payload: the
// sales map (totals, the week's chart, the best sellers), the profit-and-loss map, and the
// inventory and debts pages, each built, laid out and painted as the reports screen does at
// 960 x 700. The chart's heights must stay within 0-100 % of the tallest bar.
#include "fuzz_input.h"

#include "core/utils/json_reader.h"
#include "core/widgets/app_theme.h"
#include "features/reports/presentation/views/widgets/debts_report_body.h"
#include "features/reports/presentation/views/widgets/inventory_report_body.h"
#include "features/reports/presentation/views/widgets/profit_loss_body.h"
#include "features/reports/presentation/views/widgets/sales_report_body.h"

#include <QApplication>
#include <QImage>

#include <cmath>
#include <memory>

namespace {

using json = nlohmann::json;

QApplication *application()
{
    static int argc = 1;
    static char name[] = "fuzz_report_maps";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *created = new QApplication(argc, argv);  // kept for the whole run
        AppTheme::install(*created);
        return created;
    }();
    return app;
}

void paint(QWidget &widget)
{
    widget.resize(960, 700);
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    const std::optional<json> value = readJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!value)
        return 0;

    {
        std::unique_ptr<SalesReportBody> sales(buildSalesReportBody(*value, QStringLiteral("week"), {}));
        paint(*sales);
        (void)sales->topProductRows();
    }
    {
        std::unique_ptr<ProfitLossBody> profit(buildProfitLossBody(*value));
        paint(*profit);
    }
    // The screen holds the paged bodies in a page of its own; here a bare holder.
    QWidget holder;
    {
        auto *inventory = new InventoryReportBody(value->is_object() ? *value : json::object(), &holder);
        paint(*inventory);
        for (int i = 0; i < inventory->rowCount(); ++i)
            FUZZ_CHECK(inventory->rowTexts(i).size() == 3);
        delete inventory;
    }
    {
        DebtsReportBody *debts = buildDebtsReport(*value, &holder);
        paint(*debts);
        for (int i = 0; i < debts->rowCount(); ++i)
            FUZZ_CHECK(debts->rowTexts(i).size() == 4);
        (void)debts->totalText();
        delete debts;
    }

    // The chart's rule on values the fuzzer picks: with finite values, every bar is a finite
    // share of the tallest, at most all of it.
    FuzzInput input(data, size);
    QList<WeeklyPoint> points;
    bool finite = true;
    for (int i = 0; i < 8 && !input.empty(); ++i) {
        points.append(WeeklyPoint{QString(), input.raw<double>()});
        finite = finite && std::isfinite(points.back().value);
    }
    const QList<double> percent = WeeklyBarChart::percentages(points);
    FUZZ_CHECK(percent.size() == points.size());
    for (double p : percent)
        FUZZ_CHECK(!finite || (std::isfinite(p) && p <= 100.0));
    return 0;
}
