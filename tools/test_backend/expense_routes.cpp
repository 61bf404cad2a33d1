/*
 * Serves the list, read, create, change and delete requests for the expenses of the backend's demo
 * shop. Create and update both pass the body through readExpenseFields, which either fills a JSON
 * object for the shop to store or returns the error response to send. Both GET handlers answer
 * through expenseOut, which supplies a category for records stored without one. The handlers keep
 * no state of their own: each works on the shop reached through its RouteContext.
 */
#include "test_backend/backend_routes.h"
#include "test_backend/test_backend.h"

#include <QDate>
#include <algorithm>

namespace {

// The seed's expenses carry no category: one is given from the title, so the demo shop shows
// every kind of expense (salaries, bills, repairs, rent and the rest).
std::string categoryForTitle(const QString &title)
{
    // The order matters, since the first word found in the title decides: a title with both
    // "صيانة" and "نقل" gets "صيانة".
    static const std::pair<const char *, const char *> rules[] = {
        {"رواتب", "راتب"},       {"إيجار", "إيجار"},    {"فاتورة", "فواتير"}, {"إنترنت", "فواتير"},
        {"صيانة", "صيانة"},      {"تصليح", "صيانة"},    {"نقل", "نقل"},       {"ضيافة", "ضيافة"},
        {"تغليف", "مشتريات"},
    };
    for (const auto &[word, category] : rules) {
        if (title.contains(QString::fromUtf8(word)))
            return category;
    }
    return "متفرقة";
}

nlohmann::json expenseOut(const nlohmann::json &expense)
{
    // Works on a copy, so the derived category shows in the answer but is never written into the
    // shop.
    nlohmann::json out = expense;
    // Only a missing key is filled in. Fields from readExpenseFields always hold the key, even if
    // blank, so such a record keeps its blank category.
    if (!out.contains("category"))
        out["category"] = categoryForTitle(QString::fromStdString(out.value("title", std::string())));
    return out;
}

// title, amount, date, note and category of a create or update body.
std::optional<HttpResponse> readExpenseFields(const HttpRequest &request, nlohmann::json &fields)
{
    const auto title = routes::requiredText(request, QStringLiteral("title"));
    if (!title)
        return routes::validationError(QStringLiteral("title"), QStringLiteral("حقل العنوان مطلوب."));
    const auto amount = routes::numberField(request, QStringLiteral("amount"));
    // No value and no invalid flag means the amount was not given, which gets a different message
    // from one that is not a number. Past both checks the value is set and can be dereferenced.
    if (!amount.value && !amount.invalid)
        return routes::validationError(QStringLiteral("amount"), QStringLiteral("حقل المبلغ مطلوب."));
    if (amount.invalid)
        return routes::validationError(QStringLiteral("amount"), QStringLiteral("يجب أن يكون المبلغ رقماً."));
    if (*amount.value <= 0)
        return routes::validationError(QStringLiteral("amount"), QStringLiteral("يجب ألا يقل المبلغ عن 0.01."));
    // Today stands in when no date is given; a given date is stored as the client wrote it once it
    // parses.
    QString date = QDate::currentDate().toString(Qt::ISODate);
    if (const auto given = routes::requiredText(request, QStringLiteral("date"))) {
        if (!QDate::fromString(*given, Qt::ISODate).isValid())
            return routes::validationError(QStringLiteral("date"), QStringLiteral("التاريخ غير صالح."));
        date = *given;
    }
    // Filled only after every check has passed, so an error leaves the caller's object untouched.
    fields["title"] = title->toStdString();
    fields["amount"] = *amount.value;
    fields["date"] = date.toStdString();
    fields["note"] = routes::optionalText(request, QStringLiteral("note"));
    const auto category = request.field(QStringLiteral("category"));
    fields["category"] = category ? category->trimmed().toStdString() : std::string();
    return std::nullopt;
}

} // namespace

void registerExpenseRoutes(TestBackend &backend)
{
    // newest first: by date, then the later record first (each record's date and id read once,
    // and only the page asked for written out)
    backend.route("GET", "/api/expenses", [](RouteContext &c) {
        // The entries point at the shop's own records, so no expense may be added or removed
        // before the page is written out.
        std::vector<routes::NewestFirst> order;
        for (const auto &expense : c.backend.shop().collection("expenses"))
            order.push_back({expense.value("date", std::string()), intOf(expense, "id"), &expense});
        std::stable_sort(order.begin(), order.end());
        return HttpResponse::json(200, DemoShop::paginate(
                                           qint64(order.size()),
                                           [&order](qint64 i) { return expenseOut(*order[std::size_t(i)].record); },
                                           c.request));
    });

    backend.route("GET", "/api/expenses/{id}", [](RouteContext &c) {
        // An id without a value is looked up as -1, which relies on no record having that id, and
        // ends in the not-found answer.
        const auto expense = c.backend.shop().find("expenses", c.intParam(QStringLiteral("id")).value_or(-1));
        if (!expense)
            return routes::notFound(QStringLiteral("المصروف"));
        return HttpResponse::json(200, {{"data", expenseOut(*expense)}});
    });

    backend.route("POST", "/api/expenses", [](RouteContext &c) {
        nlohmann::json fields = nlohmann::json::object();
        if (auto error = readExpenseFields(c.request, fields))
            return *error;
        // A new expense starts with a null receipt; the update handler leaves this key out of its
        // fields.
        fields["receipt_image"] = nullptr;
        return HttpResponse::json(201, {{"message", "Created."}, {"data", c.backend.shop().insert("expenses", fields)}});
    });

    backend.route("PUT", "/api/expenses/{id}", [](RouteContext &c) {
        nlohmann::json fields = nlohmann::json::object();
        if (auto error = readExpenseFields(c.request, fields))
            return *error;
        // The body is checked before the record is looked up, so a bad body for an unknown id gets
        // the validation error, not the not-found answer.
        const auto updated = c.backend.shop().update("expenses", c.intParam(QStringLiteral("id")).value_or(-1), fields);
        if (!updated)
            return routes::notFound(QStringLiteral("المصروف"));
        return HttpResponse::json(200, {{"message", "Updated."}, {"data", *updated}});
    });

    // into the trash, from which trash/expenses/{id}/restore brings it back
    backend.route("DELETE", "/api/expenses/{id}", [](RouteContext &c) {
        if (!c.backend.shop().remove("expenses", c.intParam(QStringLiteral("id")).value_or(-1)))
            return routes::notFound(QStringLiteral("المصروف"));
        return HttpResponse::message(200, QStringLiteral("Deleted."));
    });
}
