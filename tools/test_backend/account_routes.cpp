/*
 * Serves customers and suppliers through one shared set of list, show, create, update and delete
 * handlers. registerAccountRoutes binds that set twice, with the collection, the invoice key, the
 * searched fields and a supplier flag telling the two apart. A create or update first turns the
 * request into a fields object, then checks the phone against the collection, and only then writes
 * to the shop. The helpers hand back an HttpResponse when something is wrong and nullopt when the
 * handler may go on.
 */
#include "test_backend/backend_routes.h"
#include "test_backend/test_backend.h"

namespace {

// The person's invoices, newest first.
nlohmann::json invoicesOf(const DemoShop &shop, const char *personKey, qint64 id)
{
    // Records are gathered in stored order and then reversed. No date is compared, so the result
    // is newest first only while the collection is stored oldest first.
    nlohmann::json list = nlohmann::json::array();
    for (const auto &invoice : shop.collection("invoices")) {
        if (intOf(invoice, personKey) == id)
            list.push_back(shop.invoiceOut(invoice));
    }
    std::reverse(list.begin(), list.end());
    return list;
}

// name, phone, address (+ contact_name and balance for suppliers) of a create or update body.
std::optional<HttpResponse> readPersonFields(const HttpRequest &request, nlohmann::json &fields, bool supplier)
{
    const auto name = routes::requiredText(request, QStringLiteral("name"));
    if (!name)
        return routes::validationError(QStringLiteral("name"), QStringLiteral("حقل الاسم مطلوب."));
    fields["name"] = name->toStdString();
    // Phone and address are set on every call that gets past the name check, as null when absent
    // or blank, so an update that omits them passes null on.
    fields["phone"] = routes::optionalText(request, QStringLiteral("phone"));
    fields["address"] = routes::optionalText(request, QStringLiteral("address"));
    if (supplier) {
        fields["contact_name"] = routes::optionalText(request, QStringLiteral("contact_name"));
        const auto balance = routes::numberField(request, QStringLiteral("balance"));
        if (balance.invalid)
            return routes::validationError(QStringLiteral("balance"), QStringLiteral("يجب أن يكون الرصيد رقماً."));
        // An absent balance leaves the key out, which lets a create fill in its own default and an
        // update send no balance at all.
        if (balance.value)
            fields["balance"] = *balance.value;
    } else if (request.field(QStringLiteral("email"))) {
        fields["email"] = routes::optionalText(request, QStringLiteral("email"));
    }
    return std::nullopt;
}

// A phone number another record of the collection already has (the record `self` excepted).
std::optional<HttpResponse> phoneTaken(const DemoShop &shop, const std::string &collection, const nlohmann::json &fields,
                                       qint64 self)
{
    // The const lookup needs the "phone" key to exist, so readPersonFields must have filled the
    // fields first. A null phone is never a duplicate, so many people may have none.
    if (!fields["phone"].is_string())
        return std::nullopt;
    for (const auto &person : shop.collection(collection)) {
        // The comparison is exact on the trimmed text: "0912" and "09 12" count as different
        // numbers.
        if (intOf(person, "id") != self && person.value("phone", nlohmann::json()) == fields["phone"])
            return routes::validationError(QStringLiteral("phone"), QStringLiteral("قيمة phone مستخدمة من قبل."));
    }
    return std::nullopt;
}

// The handlers outlive this call and keep personKey as a bare pointer, so callers must pass a
// string with static lifetime, such as a literal.
void registerPeople(TestBackend &backend, const QString &path, const std::string &collection, const char *personKey,
                    std::initializer_list<const char *> searchFields, bool supplier)
{
    // An initializer_list does not keep its array alive beyond the call, so the names are copied
    // into a vector that the list handler captures by value.
    const std::vector<const char *> fields(searchFields);
    backend.route("GET", path, [collection, fields](RouteContext &c) {
        const QString search = c.request.queryValue(QStringLiteral("search")).value_or(QString());
        nlohmann::json items = nlohmann::json::array();
        for (const auto &person : c.backend.shop().collection(collection)) {
            // A blank search matches everyone. Otherwise one field that contains the text is
            // enough, and the fields are tried one by one because matchesSearch takes an
            // initializer_list, which cannot be made from a vector.
            bool matches = search.trimmed().isEmpty();
            for (const char *field : fields)
                matches = matches || routes::matchesSearch(person, search, {field});
            if (matches)
                items.push_back(person);
        }
        return HttpResponse::json(200, DemoShop::paginate(items, c.request));
    });

    backend.route("GET", path + QStringLiteral("/{id}"), [collection, personKey](RouteContext &c) {
        // A missing or unreadable id becomes -1, which leads to the 404 reply as long as no record
        // carries that id.
        const qint64 id = c.intParam(QStringLiteral("id")).value_or(-1);
        auto person = c.backend.shop().find(collection, id);
        if (!person)
            return routes::notFound(collection == "customers" ? QStringLiteral("الزبون") : QStringLiteral("المورد"));
        (*person)["invoices"] = invoicesOf(c.backend.shop(), personKey, id);
        return HttpResponse::json(200, {{"data", *person}});
    });

    backend.route("POST", path, [collection, supplier](RouteContext &c) {
        nlohmann::json fields = nlohmann::json::object();
        if (auto error = readPersonFields(c.request, fields, supplier))
            return *error;
        // The new record has no id yet, so 0 is passed as the one to except.
        if (auto error = phoneTaken(c.backend.shop(), collection, fields, 0))
            return *error;
        // Opening amounts are set here and not in readPersonFields, because an update shares that
        // helper and must not reset them.
        if (supplier && !fields.contains("balance"))
            fields["balance"] = 0.0;
        if (!supplier)
            fields["debt"] = 0.0;
        return HttpResponse::json(201, {{"message", "Created."}, {"data", c.backend.shop().insert(collection, fields)}});
    });

    backend.route("PUT", path + QStringLiteral("/{id}"), [collection, supplier](RouteContext &c) {
        nlohmann::json fields = nlohmann::json::object();
        if (auto error = readPersonFields(c.request, fields, supplier))
            return *error;
        const qint64 id = c.intParam(QStringLiteral("id")).value_or(-1);
        // The person's own id is excepted, so saving a form with the phone unchanged is no
        // conflict. Field errors are reported before the record is looked up, so a bad body for an
        // unknown id gets 422, not 404.
        if (auto error = phoneTaken(c.backend.shop(), collection, fields, id))
            return *error;
        const auto updated = c.backend.shop().update(collection, id, fields);
        if (!updated)
            return routes::notFound(collection == "customers" ? QStringLiteral("الزبون") : QStringLiteral("المورد"));
        return HttpResponse::json(200, {{"message", "Updated."}, {"data", *updated}});
    });

    backend.route("DELETE", path + QStringLiteral("/{id}"), [collection](RouteContext &c) {
        if (!c.backend.shop().remove(collection, c.intParam(QStringLiteral("id")).value_or(-1)))
            return routes::notFound(collection == "customers" ? QStringLiteral("الزبون") : QStringLiteral("المورد"));
        return HttpResponse::message(200, QStringLiteral("Deleted."));
    });
}

} // namespace

void registerAccountRoutes(TestBackend &backend)
{
    registerPeople(backend, QStringLiteral("/api/customers"), "customers", "customer_id", {"name", "phone"}, false);
    registerPeople(backend, QStringLiteral("/api/suppliers"), "suppliers", "supplier_id", {"name", "contact_name"}, true);
}
