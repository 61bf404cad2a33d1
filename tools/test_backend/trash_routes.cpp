/*
 * Lists and restores the shop's deleted records, one record type per request. Both handlers check
 * the type from the path against a fixed list before it reaches the shop, and both use the default
 * access, so dispatch() has already answered 401 or 403 for callers without a valid token or with
 * a suspended shop.
 */
#include "test_backend/backend_routes.h"
#include "test_backend/test_backend.h"

namespace {

bool isTrashType(const QString &type)
{
    static const QStringList types = {QStringLiteral("products"), QStringLiteral("customers"),
                                      QStringLiteral("suppliers"), QStringLiteral("invoices"),
                                      QStringLiteral("expenses")};
    return types.contains(type);
}

} // namespace

void registerTrashRoutes(TestBackend &backend)
{
    backend.route("GET", "/api/trash/{type}", [](RouteContext &c) {
        const QString type = c.params.value(QStringLiteral("type"));
        if (!isTrashType(type))
            return routes::notFound(QStringLiteral("هذا النوع في سلة المهملات"));
        const DemoShop &shop = c.backend.shop();
        // Starts as an array so that an empty trash is sent as [] and not as null.
        nlohmann::json items = nlohmann::json::array();
        for (const auto &record : shop.trashOf(type.toStdString()))
            items.push_back(type == QLatin1String("invoices") ? shop.invoiceOut(record) : record);
        return HttpResponse::json(200, {{"data", items}});
    });

    backend.route("POST", "/api/trash/{type}/{id}/restore", [](RouteContext &c) {
        const QString type = c.params.value(QStringLiteral("type"));
        if (!isTrashType(type))
            return routes::notFound(QStringLiteral("هذا النوع في سلة المهملات"));
        // An id that is not a number is passed on as -1, which leaves restore() to decide whether
        // there is a record to bring back.
        const auto restored = c.backend.shop().restore(type.toStdString(), c.intParam(QStringLiteral("id")).value_or(-1));
        if (!restored)
            return routes::notFound(QStringLiteral("السجل المحذوف"));
        return HttpResponse::json(200, {{"message", "Restored."}, {"data", *restored}});
    });
}
