#pragma once

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct HttpRequest;

// A record's integer field, 0 when it is missing or not an integer.
qint64 intOf(const nlohmann::json &record, const char *key);

// The demo shop's data, in memory: the shop and its owner, categories, products, customers,
// suppliers, invoices with their items and payments, expenses, and the trash. Records are kept
// as JSON objects in the shapes the back end sends; the *Out functions add what a reply shows
// beside the stored fields (a product's category, a category's product count, ...).
class DemoShop
{
public:
    // Reads the seed file; throws std::runtime_error when it cannot be read. Dates in the seed
    // are moved so that its "reference_date" becomes today.
    explicit DemoShop(const QString &seedFile);

    QString demoEmail() const;
    bool isActive() const;
    void setActive(bool active);

    // The signed-in user with the shop, as the sign-in and the profile show them.
    nlohmann::json userJson() const;
    nlohmann::json shopJson() const;
    void updateUser(const nlohmann::json &fields);

    // Collections by name: "categories", "products", "customers", "suppliers", "invoices",
    // "payments", "expenses".
    nlohmann::json &collection(const std::string &name);
    const nlohmann::json &collection(const std::string &name) const;
    std::optional<nlohmann::json> find(const std::string &name, qint64 id) const;
    // Adds the record with the next free id; returns it.
    nlohmann::json insert(const std::string &name, nlohmann::json record);
    // Merges `fields` into the record; nullopt when there is none with that id.
    std::optional<nlohmann::json> update(const std::string &name, qint64 id, const nlohmann::json &fields);
    // Moves the record to the trash; false when there is none with that id.
    bool remove(const std::string &name, qint64 id);
    // The deleted records of one collection, and putting one back.
    nlohmann::json trashOf(const std::string &name) const;
    std::optional<nlohmann::json> restore(const std::string &name, qint64 id);

    nlohmann::json productOut(const nlohmann::json &product) const;
    nlohmann::json categoryOut(const nlohmann::json &category) const;
    nlohmann::json invoiceOut(const nlohmann::json &invoice) const;

    // A customer and a supplier with a long history (tests and demos of large replies): each
    // gets `invoices` invoices of three lines, every line carrying its product as the product
    // list shows it, newest last; the customer's debt and the supplier's balance are what the
    // invoices leave open. Returns the two new ids.
    struct LongHistory
    {
        qint64 customerId = 0;
        qint64 supplierId = 0;
        double customerDebt = 0;
        double supplierBalance = 0;
    };
    LongHistory addLongHistory(int invoices);

    // The dashboard's figures for today.
    nlohmann::json dashboard() const;

    // One page of `items` in the paged shape {"data", "meta", "links"}: query "page" (from 1)
    // and "per_page" (default 10, at most 100).
    static nlohmann::json paginate(const nlohmann::json &items, const HttpRequest &request);
    // The same over `total` records of which only the page's are made, by `item(i)`: a large
    // collection costs a request its page, not a copy of every record.
    static nlohmann::json paginate(qint64 total, const std::function<nlohmann::json(qint64)> &item,
                                   const HttpRequest &request);

private:
    nlohmann::json m_data;
    nlohmann::json m_trash = nlohmann::json::object();
};
