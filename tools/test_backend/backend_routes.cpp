/*
 * Registers the routes of all areas and holds the helpers their handlers share. The helpers read
 * form fields, build the common error replies, convert money and match searches. Field readers
 * trim the text and treat a blank field like an absent one.
 */
#include "test_backend/backend_routes.h"
#include <cmath>

void registerAllRoutes(TestBackend &backend)
{
    registerAuthRoutes(backend);
    registerDashboardRoutes(backend);
    registerCatalogRoutes(backend);
    registerAccountRoutes(backend);
    registerPaymentRoutes(backend);
    registerInvoiceRoutes(backend);  // before the trash: it restores invoices with their effect
    registerTrashRoutes(backend);
    registerExpenseRoutes(backend);
    registerReportRoutes(backend);
}

namespace routes {

HttpResponse validationError(const QString &field, const QString &message)
{
    return HttpResponse::json(422, {{"message", message.toStdString()},
                                    {"errors", {{field.toStdString(), {message.toStdString()}}}}});
}

HttpResponse notFound(const QString &what)
{
    // Arabic as the shop's back end answers, with the "not found" the state holders look for
    return HttpResponse::message(404, QStringLiteral("لم يُعثر على %1 (not found).").arg(what));
}

std::optional<QString> requiredText(const HttpRequest &request, const QString &field)
{
    const auto value = request.field(field);
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

nlohmann::json optionalText(const HttpRequest &request, const QString &field)
{
    const auto value = request.field(field);
    // Unlike requiredText, a blank field is no error here: it becomes JSON null, ready to be
    // stored.
    if (!value || value->trimmed().isEmpty())
        return nullptr;
    return value->trimmed().toStdString();
}

NumberField numberField(const HttpRequest &request, const QString &field)
{
    const auto text = request.field(field);
    // Blank is not invalid: both members keep their defaults, and the caller decides what a
    // missing number means.
    if (!text || text->trimmed().isEmpty())
        return {};
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {std::nullopt, true};
    return {value, false};
}

qint64 centsOf(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    // Rounding matters because 19.99 * 100.0 comes out just below 1999 in binary; llround gives
    // 1999, where a plain cast would give 1998.
    return it != record.end() && it->is_number() ? std::llround(it->get<double>() * 100.0) : 0;
}

double dollars(qint64 cents)
{
    return double(cents) / 100.0;
}

bool matchesSearch(const nlohmann::json &record, const QString &needle, std::initializer_list<const char *> fields)
{
    if (needle.trimmed().isEmpty())
        return true;
    for (const char *field : fields) {
        const auto it = record.find(field);
        // Fields that are missing, null or not text are skipped, so a record without them simply
        // does not match.
        if (it != record.end() && it->is_string()
            && QString::fromStdString(it->get<std::string>()).contains(needle.trimmed(), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace routes
