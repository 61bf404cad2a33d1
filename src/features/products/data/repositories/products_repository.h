#pragma once

#include "core/local_db/cache_write_order.h"
#include "core/local_db/list_page.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

class DioClient;

// The form fields of a product in the order they are sent, each a text.
using ProductFields = std::vector<std::pair<QString, QString>>;

// The shop's products: pages of ten with an optional search text, category and stock filter,
// each written to the cache (an unfiltered page 1 replaces the cached table, every other page is
// added to it); when the page cannot be had or read, the same page from the cache. Products are
// the maps the back end sent. Adding and updating send multipart forms with an optional picture.
class ProductsRepository
{
public:
    explicit ProductsRepository(DioClient &client) : m_client(client) {}

    // `categoryId` 0 or none: every category; `inStock` 1: in stock, 0: out of stock, none: all.
    QCoro::Task<std::vector<nlohmann::json>> getProducts(int page, std::optional<qint64> categoryId = std::nullopt,
                                                         std::optional<qint64> inStock = std::nullopt,
                                                         QString search = QString());
    // The same, with the back end's failure when the cache stood in (see `ListPage`).
    QCoro::Task<ListPage<std::vector<nlohmann::json>>> readProducts(int page, std::optional<qint64> categoryId,
                                                                    std::optional<qint64> inStock, QString search);

    // `imagePath`: a picture file sent as the part "image" (its base name and the type of its
    // extension). A file that cannot be read fails before anything is sent.
    QCoro::Task<void> addProduct(ProductFields fields, std::optional<QString> imagePath = std::nullopt);
    // The same form with "_method" = "PUT" after the fields, posted to the product's address.
    QCoro::Task<void> updateProduct(qint64 id, ProductFields fields, std::optional<QString> imagePath = std::nullopt);
    QCoro::Task<void> deleteProduct(qint64 id);

    // The query of a page, in the order sent.
    static std::vector<std::pair<QString, nlohmann::json>> pageQuery(int page, std::optional<qint64> categoryId,
                                                                     std::optional<qint64> inStock,
                                                                     const QString &search);
    // Whether a page replaces the cached products: page 1 without search, category or stock filter.
    static bool replacesCache(int page, std::optional<qint64> categoryId, std::optional<qint64> inStock,
                              const QString &search);
    // The products of a reply body: "data", or the body itself when "data" is null or absent; it
    // must be a list of maps. Throws JsonTypeError otherwise (a bare list or a text as the body).
    static std::vector<nlohmann::json> readPage(const nlohmann::json &body);

private:
    QCoro::Task<void> sendForm(QString address, ProductFields fields, std::optional<QString> imagePath);

    DioClient &m_client;
    CacheWriteOrder m_writeOrder;
};
