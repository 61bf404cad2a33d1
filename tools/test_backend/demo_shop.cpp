/*
 * Keeps a shop's records in memory as two JSON trees: m_data holds the live collections with the
 * user and the shop, m_trash the deleted records by collection name. The constructor fills both
 * from a seed file, and later changes last only as long as the object, since nothing is written
 * back. Records are looked up by scanning a collection for an integer "id"; remove and restore
 * move them between the trees, and insert counts both when it picks an id. The *Out functions and
 * dashboard join related records into copies at reply time, so stored records keep plain ids.
 */
#include "test_backend/demo_shop.h"

#include "test_backend/http_request.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Moves a "yyyy-MM-dd" or "yyyy-MM-ddT…" text by `days`.
void shiftDate(nlohmann::json &value, qint64 days)
{
    if (!value.is_string())
        return;
    const std::string text = value.get<std::string>();
    // Ten characters are the length of "yyyy-MM-dd"; a shorter text cannot hold a date and stays
    // as it is, as does one that does not parse.
    if (text.size() < 10)
        return;
    const QDate date = QDate::fromString(QString::fromStdString(text.substr(0, 10)), Qt::ISODate);
    if (!date.isValid())
        return;
    // Only the first ten characters are replaced and the rest is put back unchanged: moved by 5
    // days, "2024-03-01T10:00" becomes "2024-03-06T10:00".
    value = date.addDays(days).toString(Qt::ISODate).toStdString() + text.substr(10);
}

// Walks arrays and objects to any depth, so dates inside an invoice's nested payments move along
// with the invoice's own.
void shiftDates(nlohmann::json &node, qint64 days)
{
    if (node.is_array()) {
        for (auto &element : node)
            shiftDates(element, days);
    } else if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            // Dates are recognised by key, not by how the text looks, so a date under any other
            // key keeps its seed value. A new date field in the seed needs its key added here to
            // move with the others.
            if (it.key() == "date" || it.key() == "created_at" || it.key() == "updated_at")
                shiftDate(it.value(), days);
            else
                shiftDates(it.value(), days);
        }
    }
}

// Reads an amount that may be stored as a number or as text, such as 12.5 or "12.50". A missing,
// null or unreadable value counts as 0, so sums over mixed records need no checks.
double number(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return 0.0;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        const double value = QString::fromStdString(it->get<std::string>()).toDouble(&ok);
        return ok && std::isfinite(value) ? value : 0.0;
    }
    return 0.0;
}

// Rounds to two decimals, which drops the binary noise of summed doubles: 0.1 + 0.2 comes out as
// 0.3, and 12.346 as 12.35.
double cents(double dollars)
{
    return std::round(dollars * 100.0) / 100.0;
}

// Starts on Monday to match QDate::dayOfWeek(), which runs from 1 for Monday to 7 for Sunday; the
// index is that value minus 1.
const char *const arabicWeekdays[] = {"الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت", "الأحد"};

QString timeAgo(const QDateTime &when)
{
    // A time in the future gives a negative difference and is held at 0, so it reads as "now".
    // Whole units are cut, not rounded: 150 minutes show as 2 hours, 1440 as 1 day.
    const qint64 minutes = std::max<qint64>(0, when.secsTo(QDateTime::currentDateTimeUtc()) / 60);
    if (minutes < 1)
        return QStringLiteral("الآن");
    if (minutes < 60)
        return QStringLiteral("منذ %1 دقيقة").arg(minutes);
    if (minutes < 24 * 60)
        return QStringLiteral("منذ %1 ساعة").arg(minutes / 60);
    return QStringLiteral("منذ %1 يوم").arg(minutes / (24 * 60));
}

} // namespace

// A number stored as text or as 3.0 also gives 0. Since a lookup compares this result with the
// wanted id, a record without an integer id matches only id 0.
qint64 intOf(const nlohmann::json &record, const char *key)
{
    if (!record.is_object())
        return 0;
    const auto it = record.find(key);
    return it != record.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

DemoShop::DemoShop(const QString &seedFile)
{
    QFile file(seedFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the demo shop seed: " + seedFile.toStdString());
    const QByteArray bytes = file.readAll();
    // Malformed JSON throws nlohmann's parse_error from here, a different type from the error for
    // an unreadable file.
    m_data = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    const QDate reference = QDate::fromString(
        QString::fromStdString(m_data.value("reference_date", std::string())), Qt::ISODate);
    // With a reference date of 10 January and today the 15th, everything moves 5 days, so a record
    // from the day before the reference becomes yesterday's. This runs before the trash is split
    // off, so deleted records are moved too. Without a valid reference date the seed's dates stay.
    if (reference.isValid())
        shiftDates(m_data, reference.daysTo(QDate::currentDate()));
    // After this loop each listed collection is an array, even when the seed leaves it out or
    // holds something else under the name.
    for (const char *name : {"categories", "products", "customers", "suppliers", "invoices", "payments", "expenses"}) {
        if (!m_data.contains(name) || !m_data[name].is_array())
            m_data[name] = nlohmann::json::array();
    }
    // The seed's deleted records start the trash bin.
    if (m_data.contains("trash") && m_data["trash"].is_object())
        m_trash = m_data["trash"];
    // The trash now lives in m_trash alone; a copy left in m_data would go stale with the first
    // remove or restore.
    m_data.erase("trash");
}

// The seed must have a "user" object, and likewise a "shop" object for isActive and shopJson:
// these are const reads with [], which needs the key to exist.
QString DemoShop::demoEmail() const
{
    return QString::fromStdString(m_data["user"].value("email", std::string("demo@vortelan.test")));
}

bool DemoShop::isActive() const
{
    return m_data["shop"].value("is_active", true);
}

void DemoShop::setActive(bool active)
{
    m_data["shop"]["is_active"] = active;
}

nlohmann::json DemoShop::shopJson() const
{
    return m_data["shop"];
}

nlohmann::json DemoShop::userJson() const
{
    // The shop is added to a copy on each call, so a change made by setActive shows up in the next
    // reply without touching the stored user.
    nlohmann::json user = m_data["user"];
    user["shop"] = shopJson();
    return user;
}

// Overwrites or adds the given keys and keeps the others. Unlike update, it does not hold back
// "id".
void DemoShop::updateUser(const nlohmann::json &fields)
{
    for (auto it = fields.begin(); it != fields.end(); ++it)
        m_data["user"][it.key()] = it.value();
}

// Gives direct access to the stored array, creating an empty one for an unknown name and replacing
// a value that is not an array. Adding or erasing records can invalidate references to the array's
// elements.
nlohmann::json &DemoShop::collection(const std::string &name)
{
    nlohmann::json &list = m_data[name];
    if (!list.is_array())
        list = nlohmann::json::array();
    return list;
}

// A const lookup cannot create the missing collection, so it hands out one shared empty array that
// callers can loop over.
const nlohmann::json &DemoShop::collection(const std::string &name) const
{
    static const nlohmann::json empty = nlohmann::json::array();
    const auto it = m_data.find(name);
    return it == m_data.end() || !it->is_array() ? empty : *it;
}

// Returns a copy, so changing the result leaves the store alone. Only live records are searched; a
// deleted one is not found.
std::optional<nlohmann::json> DemoShop::find(const std::string &name, qint64 id) const
{
    for (const auto &record : collection(name)) {
        if (intOf(record, "id") == id)
            return record;
    }
    return std::nullopt;
}

// The new id is one above the highest in use, and an "id" or "created_at" passed in by the caller
// is overwritten.
nlohmann::json DemoShop::insert(const std::string &name, nlohmann::json record)
{
    qint64 next = 1;
    for (const auto &existing : collection(name))
        next = std::max(next, intOf(existing, "id") + 1);
    // Deleted ids count as taken: with 1 and 2 live and 3 in the trash the next id is 4, so
    // restoring 3 later cannot clash with a newer record.
    for (const auto &deleted : trashOf(name))
        next = std::max(next, intOf(deleted, "id") + 1);
    record["id"] = next;
    record["created_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    collection(name).push_back(record);
    return record;
}

std::optional<nlohmann::json> DemoShop::update(const std::string &name, qint64 id, const nlohmann::json &fields)
{
    for (auto &record : collection(name)) {
        if (intOf(record, "id") != id)
            continue;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // The id is how other records refer to this one, so an "id" among the fields is
            // ignored.
            if (it.key() != "id")
                record[it.key()] = it.value();
        }
        return record;
    }
    return std::nullopt;
}

bool DemoShop::remove(const std::string &name, qint64 id)
{
    nlohmann::json &list = collection(name);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (intOf(*it, "id") != id)
            continue;
        // The record is copied before the erase, which destroys the original and invalidates the
        // iterator; the loop therefore has to end with the return below.
        nlohmann::json record = *it;
        record["deleted_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
        // On the first deletion in a collection, [] creates a null entry that push_back turns into
        // an array.
        m_trash[name].push_back(record);
        list.erase(it);
        return true;
    }
    return false;
}

nlohmann::json DemoShop::trashOf(const std::string &name) const
{
    const auto it = m_trash.find(name);
    return it == m_trash.end() ? nlohmann::json::array() : *it;
}

std::optional<nlohmann::json> DemoShop::restore(const std::string &name, qint64 id)
{
    auto it = m_trash.find(name);
    if (it == m_trash.end())
        return std::nullopt;
    for (auto record = it->begin(); record != it->end(); ++record) {
        if (intOf(*record, "id") != id)
            continue;
        // Copied first, because the erase below removes the element that `record` points to.
        nlohmann::json restored = *record;
        restored.erase("deleted_at");
        it->erase(record);
        collection(name).push_back(restored);
        // The record was appended at the end; sorting by id puts it back among its neighbours.
        std::sort(collection(name).begin(), collection(name).end(), [](const auto &a, const auto &b) {
            return intOf(a, "id") < intOf(b, "id");
        });
        return restored;
    }
    return std::nullopt;
}

// Adds the category as id and name, or null when the product has none or its category is not among
// the live ones. A found category must have a "name".
nlohmann::json DemoShop::productOut(const nlohmann::json &product) const
{
    nlohmann::json out = product;
    const qint64 categoryId = intOf(product, "category_id");
    if (const auto category = find("categories", categoryId))
        out["category"] = {{"id", categoryId}, {"name", (*category)["name"]}};
    else
        out["category"] = nullptr;
    return out;
}

nlohmann::json DemoShop::categoryOut(const nlohmann::json &category) const
{
    nlohmann::json out = category;
    const qint64 id = intOf(category, "id");
    qint64 count = 0;
    // Counted afresh from the live products on each call, so no stored counter has to follow
    // inserts and removals.
    for (const auto &product : collection("products"))
        count += intOf(product, "category_id") == id ? 1 : 0;
    out["products_count"] = count;
    return out;
}

nlohmann::json DemoShop::invoiceOut(const nlohmann::json &invoice) const
{
    nlohmann::json out = invoice;
    // The customer or supplier is added only when it is found among the live records. Otherwise
    // the reply lacks that key unless the invoice stores one itself, and dashboard relies on this
    // to choose its fallback name.
    if (invoice.contains("customer_id")) {
        if (const auto customer = find("customers", intOf(invoice, "customer_id")))
            out["customer"] = {{"id", (*customer)["id"]}, {"name", (*customer)["name"]}, {"phone", (*customer)["phone"]}};
    }
    if (invoice.contains("supplier_id")) {
        if (const auto supplier = find("suppliers", intOf(invoice, "supplier_id")))
            out["supplier"] = {{"id", (*supplier)["id"]}, {"name", (*supplier)["name"]}, {"phone", (*supplier)["phone"]}};
    }
    return out;
}

// Appends records directly instead of through insert, which would stamp the current time over the
// back-dated "created_at" and rescan the collection for each id.
DemoShop::LongHistory DemoShop::addLongHistory(int invoices)
{
    // Follows the same rule as insert, trash included. For invoices and payments it is asked once,
    // and the loop then counts up by itself.
    const auto nextId = [this](const std::string &name) {
        qint64 next = 1;
        for (const auto &record : collection(name))
            next = std::max(next, intOf(record, "id") + 1);
        for (const auto &deleted : trashOf(name))
            next = std::max(next, intOf(deleted, "id") + 1);
        return next;
    };
    const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    LongHistory made;
    made.customerId = nextId("customers");
    made.supplierId = nextId("suppliers");
    collection("customers").push_back({{"id", made.customerId},
                                       {"name", "نادر الحلبي"},
                                       {"phone", "0944123987"},
                                       {"email", "nader@example.com"},
                                       {"address", "حلب - الجميلية"},
                                       {"debt", 0.0},
                                       {"created_at", now}});
    collection("suppliers").push_back({{"id", made.supplierId},
                                       {"name", "شركة الحلبي للتوريدات"},
                                       {"contact_name", "وسيم الحلبي"},
                                       {"phone", "0944765321"},
                                       {"address", "حلب - الشيخ نجار"},
                                       {"balance", 0.0},
                                       {"created_at", now}});

    // The reference stays valid through the loop because the loop appends only to payments and
    // invoices. With no products the loop does not run, and both balances stay 0.
    const nlohmann::json &products = collection("products");
    qint64 invoiceId = nextId("invoices");
    qint64 paymentId = nextId("payments");
    qint64 openSales = 0;      // cents
    qint64 openPurchases = 0;  // cents
    const QDate today = QDate::currentDate();
    for (int i = 0; i < invoices && !products.empty(); ++i) {
        for (const bool sale : {true, false}) {
            nlohmann::json lines = nlohmann::json::array();
            qint64 totalCents = 0;
            for (int line = 0; line < 3; ++line) {
                // Walks through the products three at a time and wraps around: with 5 products,
                // invoice 1 takes indexes 3, 4 and 0. Quantities cycle through 1 to 3.
                const nlohmann::json &product = products[std::size_t(i * 3 + line) % products.size()];
                const qint64 quantity = 1 + (i + line) % 3;
                // Amounts are summed as whole cents, so total, paid and remaining agree exactly;
                // they become decimals only when stored.
                const qint64 unitCents = std::llround(number(product, sale ? "sell_price" : "buy_price") * 100);
                totalCents += quantity * unitCents;
                lines.push_back({{"product_id", product["id"]},
                                 {"name", product["name"]},
                                 {"quantity", quantity},
                                 {"unit_price", double(unitCents) / 100},
                                 {"total", double(quantity * unitCents) / 100},
                                 {"product", productOut(product)}});
            }
            // every third invoice leaves a part open, a tenth of it
            const qint64 openCents = i % 3 == 0 ? totalCents / 10 : 0;
            // For example, three lines at 10.00 with quantities 1, 2 and 3 make 6000 cents; on
            // invoice 0 that leaves 600 open and 5400 paid, with status "partial".
            const qint64 paidCents = totalCents - openCents;
            (sale ? openSales : openPurchases) += openCents;
            // Puts 25 steps on each day, ending today. The division cuts toward zero: of 100
            // steps, the first gives -99 / 25 = -3 days, and the last 25 give 0.
            const std::string date = today.addDays(-(invoices - 1 - i) / 25).toString(Qt::ISODate).toStdString();
            const qint64 id = invoiceId++;
            nlohmann::json payments = nlohmann::json::array();
            // An invoice that comes to 0 gets no payment record, yet counts as "paid" because
            // nothing is open.
            if (paidCents > 0) {
                nlohmann::json payment{{"id", paymentId++}, {"invoice_id", id}, {"amount", double(paidCents) / 100},
                                       {"date", date}, {"note", nullptr}};
                // The payment is stored twice, in its own collection and inside the invoice. The
                // copy has to come first, as the next line moves the object away.
                collection("payments").push_back(payment);
                payments.push_back(std::move(payment));
            }
            nlohmann::json invoice{{"id", id},
                                   {"number", (sale ? "S-" : "P-") + std::to_string(50000 + i)},
                                   {"type", sale ? "sale" : "purchase"},
                                   {"subtotal", double(totalCents) / 100},
                                   {"discount_type", nullptr},
                                   {"discount_value", nullptr},
                                   {"total", double(totalCents) / 100},
                                   {"paid", double(paidCents) / 100},
                                   {"remaining", double(openCents) / 100},
                                   {"status", openCents == 0 ? "paid" : "partial"},
                                   {"date", date},
                                   {"created_at", date + "T09:30:00.000000Z"},
                                   {"note", nullptr},
                                   {"items", std::move(lines)},
                                   {"payments", std::move(payments)}};
            invoice[sale ? "customer_id" : "supplier_id"] = sale ? made.customerId : made.supplierId;
            collection("invoices").push_back(std::move(invoice));
        }
    }
    made.customerDebt = double(openSales) / 100;
    // What the shop owes a supplier is kept as a negative balance, while a customer's debt is
    // positive.
    made.supplierBalance = -double(openPurchases) / 100;
    // Both records were created with 0, since the open amounts are known only after the loop.
    update("customers", made.customerId, {{"debt", made.customerDebt}});
    update("suppliers", made.supplierId, {{"balance", made.supplierBalance}});
    return made;
}

nlohmann::json DemoShop::dashboard() const
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    double todaySales = 0;
    double todayPurchases = 0;
    for (const auto &invoice : collection("invoices")) {
        // Compared as text, so only a plain "yyyy-MM-dd" equal to today's date counts; a value
        // with a time after it would not match.
        if (QString::fromStdString(invoice.value("date", std::string())) != today)
            continue;
        const std::string type = invoice.value("type", std::string());
        if (type == "sale")
            todaySales += number(invoice, "total");
        else if (type == "purchase")
            todayPurchases += number(invoice, "total");
    }
    qint64 debtors = 0;
    for (const auto &customer : collection("customers"))
        debtors += number(customer, "debt") > 0 ? 1 : 0;
    double inventory = 0;
    for (const auto &product : collection("products")) {
        const double quantity = number(product, "quantity");
        // Stock at or below zero adds nothing, so an oversold product does not lower the value of
        // the rest.
        if (quantity > 0)
            inventory += quantity * number(product, "buy_price");
    }

    std::vector<nlohmann::json> sales;
    for (const auto &invoice : collection("invoices")) {
        if (invoice.value("type", std::string()) == "sale")
            sales.push_back(invoiceOut(invoice));
    }
    // Newest first by comparing text, which follows time order as long as the stamps share one ISO
    // layout and time zone. Sales with equal stamps come out in no fixed order.
    std::sort(sales.begin(), sales.end(), [](const auto &a, const auto &b) {
        return a.value("created_at", std::string()) > b.value("created_at", std::string());
    });
    nlohmann::json latest = nlohmann::json::array();
    for (std::size_t i = 0; i < sales.size() && i < 5; ++i) {
        const auto &invoice = sales[i];
        // A sale without a known customer is shown under a general customer name.
        const std::string name = invoice.contains("customer") ? invoice["customer"].value("name", std::string())
                                                              : std::string("زبون عام");
        const QDateTime created = QDateTime::fromString(
            QString::fromStdString(invoice.value("created_at", std::string())), Qt::ISODateWithMs);
        latest.push_back({{"id", invoice["id"]},
                          {"name", name},
                          {"type", invoice["type"]},
                          {"status", invoice["status"]},
                          {"total", invoice["total"]},
                          {"time_ago", timeAgo(created).toStdString()},
                          {"date", invoice["date"]}});
    }

    nlohmann::json chart = nlohmann::json::array();
    // Seven days from the oldest to today; a day without sales still gets an entry with total 0,
    // so the chart has no gaps.
    for (int back = 6; back >= 0; --back) {
        const QDate day = QDate::currentDate().addDays(-back);
        const QString dayText = day.toString(Qt::ISODate);
        double total = 0;
        for (const auto &invoice : collection("invoices")) {
            if (invoice.value("type", std::string()) == "sale"
                && QString::fromStdString(invoice.value("date", std::string())) == dayText)
                total += number(invoice, "total");
        }
        chart.push_back({{"day", arabicWeekdays[day.dayOfWeek() - 1]},
                         {"date", dayText.toStdString()},
                         {"total", cents(total)}});
    }

    return {{"user", userJson()},
            {"cards",
             {{"today_sales", cents(todaySales)},
              {"today_purchases", cents(todayPurchases)},
              {"debtors_count", debtors},
              {"inventory_value", cents(inventory)}}},
            {"latest_invoices", latest},
            {"chart_data", chart}};
}

nlohmann::json DemoShop::paginate(const nlohmann::json &items, const HttpRequest &request)
{
    // The callback refers to `items` without copying it, which is fine because it is used only
    // during this call.
    return paginate(qint64(items.size()), [&items](qint64 i) { return items[std::size_t(i)]; }, request);
}

nlohmann::json DemoShop::paginate(qint64 total, const std::function<nlohmann::json(qint64)> &item,
                                  const HttpRequest &request)
{
    // A missing or non-numeric query value gives the fallback; a number out of range is parsed and
    // then limited below, so per_page=500 becomes 100 and per_page=0 becomes 1.
    auto readInt = [&request](const char *key, qint64 fallback) {
        bool ok = false;
        const qint64 value = request.queryValue(QString::fromLatin1(key)).value_or(QString()).trimmed().toLongLong(&ok);
        return ok ? value : fallback;
    };
    const qint64 perPage = std::clamp<qint64>(readInt("per_page", 10), 1, 100);
    const qint64 page = std::max<qint64>(1, readInt("page", 1));
    // Rounds up: 23 records at 10 a page give (23 + 9) / 10 = 3 pages. An empty collection still
    // reports one page.
    const qint64 lastPage = std::max<qint64>(1, (total + perPage - 1) / perPage);
    nlohmann::json data = nlohmann::json::array();
    const qint64 from = (page - 1) * perPage;
    // Page 3 of those 23 records starts at index 20 and makes items 20 to 22, reported as "from"
    // 21 "to" 23. A page past the last is not pulled back: it returns empty data with "from" and
    // "to" null.
    for (qint64 i = from; i < total && i < from + perPage; ++i)
        data.push_back(item(i));
    nlohmann::json meta = {{"current_page", page},
                           {"last_page", lastPage},
                           {"per_page", perPage},
                           {"total", total},
                           {"from", data.empty() ? nlohmann::json(nullptr) : nlohmann::json(from + 1)},
                           {"to", data.empty() ? nlohmann::json(nullptr) : nlohmann::json(from + qint64(data.size()))}};
    return {{"data", data}, {"meta", meta}};
}
