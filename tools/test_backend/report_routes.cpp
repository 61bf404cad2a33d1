#include "test_backend/backend_routes.h"
#include "test_backend/test_backend.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

// The five reports, worked out from the shop's own records on every request, so that they agree
// with the other screens: the sales of a period and the profit and loss from the invoices and the
// expenses, the stock from the products, the debts from the customers' debts and the suppliers'
// balances. Money is summed in cents.

namespace {

// Paged reports use the back end's own page size; the client sends "page" alone.
constexpr qint64 kReportPageSize = 20;
// Products at or below this quantity are listed as running out (the lowest first, at most ten).
constexpr double kLowStockQuantity = 5;
constexpr std::size_t kLowStockShown = 10;

const char *const kWeekdays[] = {"الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت", "الأحد"};
const char *const kMonths[] = {"كانون الثاني", "شباط", "آذار", "نيسان", "أيار", "حزيران",
                               "تموز", "آب", "أيلول", "تشرين الأول", "تشرين الثاني", "كانون الأول"};

qint64 centsOf(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return 0;
    double value = 0;
    if (it->is_number()) {
        value = it->get<double>();
    } else if (it->is_string()) {
        bool ok = false;
        value = QString::fromStdString(it->get<std::string>()).toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return 0;
    }
    return std::llround(value * 100.0);
}

// A whole number of pieces; 0 for anything that is no number.
qint64 piecesOf(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? std::llround(it->get<double>()) : 0;
}

double numberOf(const nlohmann::json &record, const char *key)
{
    return double(centsOf(record, key)) / 100.0;
}

// Dollars as the back end sends them: a whole amount as a whole number (1500), else with its
// cents (1520.5).
nlohmann::json dollars(qint64 cents)
{
    if (cents % 100 == 0)
        return cents / 100;
    return double(cents) / 100.0;
}

// A text field; empty for anything else.
std::string textOf(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

QDate dateOf(const nlohmann::json &record)
{
    const std::string text = textOf(record, "date");
    return QDate::fromString(QString::fromStdString(text.substr(0, 10)), Qt::ISODate);
}

// When the record was made, on the local clock: "created_at" is written in UTC, while "today" and
// its hours are the local ones.
QDateTime createdLocally(const nlohmann::json &record)
{
    const QDateTime created = QDateTime::fromString(QString::fromStdString(textOf(record, "created_at")), Qt::ISODateWithMs);
    return created.isValid() ? created.toLocalTime() : created;
}

std::string typeOf(const nlohmann::json &invoice)
{
    return textOf(invoice, "type");
}

qint64 pageOf(const HttpRequest &request)
{
    bool ok = false;
    const qint64 page = request.queryValue(QStringLiteral("page")).value_or(QString()).trimmed().toLongLong(&ok);
    return ok ? std::max<qint64>(1, page) : 1;
}

// Page `page` of `total` items with its meta, in the shape the lists use; `item(i)` makes item i,
// asked for the page's items only.
nlohmann::json pageOfItems(qint64 total, const std::function<nlohmann::json(qint64)> &item, qint64 page)
{
    nlohmann::json data = nlohmann::json::array();
    for (qint64 i = (page - 1) * kReportPageSize; i < total && i < page * kReportPageSize; ++i)
        data.push_back(item(i));
    return {{"data", data},
            {"meta", {{"current_page", page},
                      {"last_page", std::max<qint64>(1, (total + kReportPageSize - 1) / kReportPageSize)},
                      {"per_page", kReportPageSize},
                      {"total", total}}}};
}

nlohmann::json pageOfItems(const nlohmann::json &items, qint64 page)
{
    return pageOfItems(qint64(items.size()), [&items](qint64 i) { return items[std::size_t(i)]; }, page);
}

// One bucket of the sales chart: its label and the days (or hours of today) it covers.
struct Bucket
{
    QString label;
    QDate from;
    QDate to;
    int hour = -1;  // for today's chart: the hour of the invoice's creation
    qint64 cents = 0;
};

// The period's first day and its chart: today by the hour, the last seven days by weekday (the
// home tab's chart), this month by day and this year by month.
QDate periodStart(const QString &period, const QDate &today, std::vector<Bucket> &buckets)
{
    if (period == QLatin1String("week")) {
        for (int back = 6; back >= 0; --back) {
            const QDate day = today.addDays(-back);
            buckets.push_back({QString::fromUtf8(kWeekdays[day.dayOfWeek() - 1]), day, day});
        }
        return today.addDays(-6);
    }
    if (period == QLatin1String("month")) {
        const QDate first(today.year(), today.month(), 1);
        for (QDate day = first; day <= today; day = day.addDays(1))
            buckets.push_back({QString::number(day.day()), day, day});
        return first;
    }
    if (period == QLatin1String("year")) {
        const QDate first(today.year(), 1, 1);
        for (int month = 1; month <= today.month(); ++month) {
            const QDate start(today.year(), month, 1);
            buckets.push_back({QString::fromUtf8(kMonths[month - 1]), start, start.addMonths(1).addDays(-1)});
        }
        return first;
    }
    for (int hour = 8; hour <= 22; ++hour)
        buckets.push_back({QStringLiteral("%1:00").arg(hour), today, today, hour});
    return today;
}

nlohmann::json salesReport(const DemoShop &shop, QString period)
{
    if (period != QLatin1String("week") && period != QLatin1String("month") && period != QLatin1String("year"))
        period = QStringLiteral("today");
    const QDate today = QDate::currentDate();
    std::vector<Bucket> buckets;
    const QDate from = periodStart(period, today, buckets);
    qint64 sales = 0, paid = 0, remaining = 0, count = 0;
    std::map<std::string, qint64> quantities;  // by product name
    std::vector<std::string> order;            // names in the order first sold, for ties
    for (const auto &invoice : shop.collection("invoices")) {
        const QDate date = dateOf(invoice);
        if (typeOf(invoice) != "sale" || !date.isValid() || date < from || date > today)
            continue;
        ++count;
        const qint64 total = centsOf(invoice, "total");
        sales += total;
        paid += centsOf(invoice, "paid");
        remaining += centsOf(invoice, "remaining");
        const QDateTime created = createdLocally(invoice);
        for (Bucket &bucket : buckets) {
            if (date < bucket.from || date > bucket.to)
                continue;
            if (bucket.hour >= 0 && (!created.isValid() || created.time().hour() != bucket.hour))
                continue;
            bucket.cents += total;
        }
        if (invoice.contains("items") && invoice["items"].is_array()) {
            for (const auto &item : invoice["items"]) {
                const auto named = item.find("name");
                const std::string name = named != item.end() && named->is_string() ? named->get<std::string>() : std::string("منتج");
                if (!quantities.count(name))
                    order.push_back(name);
                quantities[name] += piecesOf(item, "quantity");
            }
        }
    }
    // today's invoices made before eight or after ten count in the nearest hour shown
    if (period == QLatin1String("today")) {
        for (const auto &invoice : shop.collection("invoices")) {
            if (typeOf(invoice) != "sale" || dateOf(invoice) != today)
                continue;
            const QDateTime created = createdLocally(invoice);
            const int hour = created.isValid() ? created.time().hour() : 12;
            if (hour < 8)
                buckets.front().cents += centsOf(invoice, "total");
            else if (hour > 22)
                buckets.back().cents += centsOf(invoice, "total");
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&quantities](const std::string &a, const std::string &b) { return quantities[a] > quantities[b]; });
    nlohmann::json top = nlohmann::json::array();
    for (std::size_t i = 0; i < order.size() && i < 5; ++i)
        top.push_back({{"name", order[i]}, {"quantity", quantities[order[i]]}});
    nlohmann::json chart = nlohmann::json::array();
    for (const Bucket &bucket : buckets)
        chart.push_back({{"day", bucket.label.toStdString()}, {"value", dollars(bucket.cents)}});
    return {{"period", period.toStdString()},
            {"from", from.toString(Qt::ISODate).toStdString()},
            {"to", today.toString(Qt::ISODate).toStdString()},
            {"invoices_count", count},
            {"total_sales", dollars(sales)},
            {"total_paid", dollars(paid)},
            {"total_remaining", dollars(remaining)},
            {"weekly_sales", chart},
            {"top_products", top}};
}

// A product's buy price in cents by id, deleted products included (their invoices still count).
QHash<qint64, qint64> buyPrices(const DemoShop &shop)
{
    QHash<qint64, qint64> prices;
    for (const auto &product : shop.trashOf("products"))
        prices.insert(intOf(product, "id"), centsOf(product, "buy_price"));
    for (const auto &product : shop.collection("products"))
        prices.insert(intOf(product, "id"), centsOf(product, "buy_price"));
    return prices;
}

struct MonthFigures
{
    qint64 sales = 0;
    qint64 returns = 0;
    qint64 cost = 0;
    qint64 expenses = 0;
    qint64 net() const { return sales - returns - cost - expenses; }
};

MonthFigures monthFigures(const DemoShop &shop, const QHash<qint64, qint64> &prices, int year, int month)
{
    MonthFigures figures;
    const auto inMonth = [year, month](const QDate &date) { return date.isValid() && date.year() == year && date.month() == month; };
    for (const auto &invoice : shop.collection("invoices")) {
        const std::string type = typeOf(invoice);
        if ((type != "sale" && type != "sale_return") || !inMonth(dateOf(invoice)))
            continue;
        qint64 cost = 0;
        if (invoice.contains("items") && invoice["items"].is_array()) {
            for (const auto &item : invoice["items"])
                cost += piecesOf(item, "quantity") * prices.value(intOf(item, "product_id"), 0);
        }
        if (type == "sale") {
            figures.sales += centsOf(invoice, "total");
            figures.cost += cost;
        } else {
            // returned goods come back to the shelf
            figures.returns += centsOf(invoice, "total");
            figures.cost -= cost;
        }
    }
    for (const auto &expense : shop.collection("expenses")) {
        if (inMonth(dateOf(expense)))
            figures.expenses += centsOf(expense, "amount");
    }
    return figures;
}

// This month's figures and the net profit of the last six months, the current one last.
nlohmann::json profitLoss(const DemoShop &shop)
{
    const QDate today = QDate::currentDate();
    const QHash<qint64, qint64> prices = buyPrices(shop);
    const MonthFigures now = monthFigures(shop, prices, today.year(), today.month());
    nlohmann::json chart = nlohmann::json::array();
    for (int back = 5; back >= 0; --back) {
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(-back);
        const MonthFigures figures = monthFigures(shop, prices, month.year(), month.month());
        chart.push_back({{"month", kMonths[month.month() - 1]}, {"value", dollars(figures.net())}});
    }
    return {{"period", "month"},
            {"total_sales", dollars(now.sales)},
            {"total_returns", dollars(now.returns)},
            {"cost_of_goods", dollars(now.cost)},
            {"gross_profit", dollars(now.sales - now.returns - now.cost)},
            {"total_expenses", dollars(now.expenses)},
            {"net_profit", dollars(now.net())},
            {"monthly_chart", chart}};
}

nlohmann::json inventory(const DemoShop &shop, qint64 page)
{
    qint64 value = 0;
    qint64 pieces = 0;
    // each product's stock value, worked out once; the rows written out for the page only
    std::vector<std::pair<const nlohmann::json *, qint64>> rows;
    std::vector<nlohmann::json> low;
    for (const auto &product : shop.collection("products")) {
        const double quantity = numberOf(product, "quantity");
        const qint64 stockValue = quantity > 0 ? std::llround(quantity * double(centsOf(product, "buy_price"))) : 0;
        value += stockValue;
        pieces += quantity > 0 ? qint64(quantity) : 0;
        rows.emplace_back(&product, stockValue);
        if (quantity <= kLowStockQuantity)
            low.push_back({{"id", product["id"]}, {"name", product.value("name", nlohmann::json(""))},
                           {"qty", product.value("quantity", nlohmann::json(0))}});
    }
    std::stable_sort(low.begin(), low.end(), [](const auto &a, const auto &b) { return numberOf(a, "qty") < numberOf(b, "qty"); });
    nlohmann::json lowStock = nlohmann::json::array();
    for (std::size_t i = 0; i < low.size() && i < kLowStockShown; ++i)
        lowStock.push_back(low[i]);
    nlohmann::json paged = pageOfItems(qint64(rows.size()), [&rows](qint64 i) {
        const auto &[product, stockValue] = rows[std::size_t(i)];
        return nlohmann::json{{"id", (*product)["id"]},
                              {"name", product->value("name", nlohmann::json(""))},
                              {"qty", product->value("quantity", nlohmann::json(0))},
                              {"price", product->value("buy_price", nlohmann::json(0))},
                              {"stock_value", dollars(stockValue)}};
    }, page);
    return {{"data", {{"products", paged["data"]},
                      {"low_stock", lowStock},
                      {"low_stock_count", qint64(low.size())},
                      {"total_value", dollars(value)},
                      {"total_items", pieces},
                      {"products_count", qint64(rows.size())}}},
            {"meta", paged["meta"]}};
}

// What the customers owe the shop, the largest debt first. Each debt is read once and sorted
// with its customer; the rows are written out for the page only.
nlohmann::json customerDebts(const DemoShop &shop, qint64 page)
{
    struct Debtor
    {
        const nlohmann::json *customer;
        nlohmann::json balance;
        qint64 balanceCents;  // the balance as sent, in cents: what the order follows
    };
    std::vector<Debtor> debtors;
    qint64 total = 0;
    for (const auto &customer : shop.collection("customers")) {
        const qint64 debt = centsOf(customer, "debt");
        if (debt <= 0)
            continue;
        total += debt;
        nlohmann::json balance = dollars(debt);
        const qint64 cents = std::llround(balance.get<double>() * 100.0);
        debtors.push_back({&customer, std::move(balance), cents});
    }
    std::stable_sort(debtors.begin(), debtors.end(),
                     [](const Debtor &a, const Debtor &b) { return a.balanceCents > b.balanceCents; });
    const auto row = [&debtors](qint64 i) {
        const Debtor &debtor = debtors[std::size_t(i)];
        const nlohmann::json &customer = *debtor.customer;
        return nlohmann::json{{"id", customer["id"]}, {"name", customer.value("name", nlohmann::json(""))},
                              {"phone", customer.value("phone", nlohmann::json())}, {"balance", debtor.balance}};
    };
    return {{"data", {{"customers", pageOfItems(qint64(debtors.size()), row, page)},
                      {"total_debts", dollars(total)},
                      {"customers_count", qint64(debtors.size())}}}};
}

// What the shop owes its suppliers (a balance below 0), the largest first, as a positive amount.
nlohmann::json supplierDebts(const DemoShop &shop, qint64 page)
{
    std::vector<nlohmann::json> owed;
    qint64 total = 0;
    for (const auto &supplier : shop.collection("suppliers")) {
        const qint64 balance = centsOf(supplier, "balance");
        if (balance >= 0)
            continue;
        total -= balance;
        owed.push_back({{"id", supplier["id"]}, {"name", supplier.value("name", nlohmann::json(""))},
                        {"contact_name", supplier.value("contact_name", nlohmann::json())},
                        {"phone", supplier.value("phone", nlohmann::json())}, {"balance", dollars(-balance)}});
    }
    std::stable_sort(owed.begin(), owed.end(),
                     [](const auto &a, const auto &b) { return centsOf(a, "balance") > centsOf(b, "balance"); });
    return {{"data", {{"suppliers", pageOfItems(nlohmann::json(owed), page)},
                      {"total_suppliers", dollars(total)},
                      {"suppliers_count", qint64(owed.size())}}}};
}

} // namespace

void registerReportRoutes(TestBackend &backend)
{
    backend.route("GET", "/api/reports/sales", [](RouteContext &c) {
        const QString period = c.request.queryValue(QStringLiteral("period")).value_or(QStringLiteral("today"));
        return HttpResponse::json(200, {{"data", salesReport(c.backend.shop(), period)}});
    });
    backend.route("GET", "/api/reports/profit-loss", [](RouteContext &c) {
        return HttpResponse::json(200, {{"data", profitLoss(c.backend.shop())}});
    });
    backend.route("GET", "/api/reports/inventory", [](RouteContext &c) {
        return HttpResponse::json(200, inventory(c.backend.shop(), pageOf(c.request)));
    });
    backend.route("GET", "/api/reports/customer-debts", [](RouteContext &c) {
        return HttpResponse::json(200, customerDebts(c.backend.shop(), pageOf(c.request)));
    });
    backend.route("GET", "/api/reports/supplier-debts", [](RouteContext &c) {
        return HttpResponse::json(200, supplierDebts(c.backend.shop(), pageOf(c.request)));
    });
}
