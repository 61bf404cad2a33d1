/*
 * Fetches product pages from the back end, checks their shape and writes them to the local
 * database, which also answers when the request or the check fails. A ticket taken before each
 * request decides whether the page that comes back may still be cached, so a late reply does not
 * overwrite a newer list. Adding and updating share one multipart sender, and their failures reach
 * the caller as exceptions instead of being replaced by cached data.
 */
#include "features/products/data/repositories/products_repository.h"

#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_type_error.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

std::vector<std::pair<QString, nlohmann::json>> ProductsRepository::pageQuery(int page,
                                                                              std::optional<qint64> categoryId,
                                                                              std::optional<qint64> inStock,
                                                                              const QString &search)
{
    // The page size is the database's own, so page 3 of the back end and page 3 of the cache are
    // cut to the same length.
    QueryParameters query{{QStringLiteral("page"), page},
                          {QStringLiteral("per_page"), DatabaseHelper::pageSize},
                          {QStringLiteral("search"), search.toStdString()}};
    // Category 0 is left out like no category, whereas a stock filter of 0 is a real choice and is
    // sent.
    if (categoryId && *categoryId != 0)
        query.emplace_back(QStringLiteral("category_id"), *categoryId);
    if (inStock)
        query.emplace_back(QStringLiteral("in_stock"), *inStock);
    return query;
}

bool ProductsRepository::replacesCache(int page, std::optional<qint64> categoryId, std::optional<qint64> inStock,
                                       const QString &search)
{
    return page == 1 && search.isEmpty() && (!categoryId || *categoryId == 0) && !inStock;
}

std::vector<nlohmann::json> ProductsRepository::readPage(const nlohmann::json &body)
{
    if (!body.is_object() && !body.is_null())
        throw JsonTypeError("the products reply is neither a map nor empty");
    // A null body, or a map without "data", goes on to the list check as itself and throws there.
    const nlohmann::json *data = body.is_null() ? nullptr : jsonField(body, "data");
    const nlohmann::json &list = data ? *data : body;
    if (!list.is_array())
        throw JsonTypeError("the products reply holds no list");
    std::vector<nlohmann::json> products;
    products.reserve(list.size());
    for (const nlohmann::json &element : list) {
        // One bad element rejects the whole page, so readProducts turns to the cache instead of
        // storing part of a page.
        if (!element.is_object())
            throw JsonTypeError("a product is not a map");
        products.push_back(element);
    }
    return products;
}

QCoro::Task<std::vector<nlohmann::json>> ProductsRepository::getProducts(int page, std::optional<qint64> categoryId,
                                                                         std::optional<qint64> inStock, QString search)
{
    // The failure held in the page is dropped here: a caller that must know whether the rows came
    // from the cache calls readProducts.
    ListPage<std::vector<nlohmann::json>> read = co_await readProducts(page, categoryId, inStock, std::move(search));
    std::vector<nlohmann::json> products = std::move(read.rows);
    co_return products;
}

QCoro::Task<ListPage<std::vector<nlohmann::json>>> ProductsRepository::readProducts(int page,
                                                                                    std::optional<qint64> categoryId,
                                                                                    std::optional<qint64> inStock,
                                                                                    QString search)
{
    // Taken before the request is sent, so that tickets follow the order of sending and not that
    // of the replies.
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    std::optional<std::vector<nlohmann::json>> fetched;
    std::exception_ptr failure;
    // C++ allows no co_await inside a catch handler, so the exception is kept and the cache is
    // read after the block.
    try {
        const QueryParameters query = pageQuery(page, categoryId, inStock, search);
        const QString address = ApiEndpoints::products();
        const ApiResponse response = co_await m_client.get(address, query);
        fetched = readPage(response.data);
    } catch (const std::exception &) {
        // a failed request or an unreadable page: the cached page stands in for it
        failure = std::current_exception();
    }
    DatabaseHelper &db = DatabaseHelper::instance();
    if (fetched) {
        // Only the unfiltered list replaces the table (its page 1) and gives rows their place. Its
        // page 1 is not cached once a page 1 sent after it has been; any other page (a search, a
        // filter), once a page 1 sent after it has been.
        // A failed cache write must not hide what the back end sent.
        const bool ownList = replacesCache(1, categoryId, inStock, search);
        // Unfiltered page 1 sets both flags; unfiltered page 3 sets ownList alone, so it gets a
        // place but clears nothing; page 1 of a search sets neither.
        const bool clear = replacesCache(page, categoryId, inStock, search);
        const QString key = QStringLiteral("products");
        // Say two unfiltered first pages, A then B, are sent and B lands first: B claims the key,
        // A's claim is refused, and A's rows are still returned though not cached.
        const bool current = ownList && page == 1 ? m_writeOrder.claim(key, ticket) : m_writeOrder.isCurrent(key, ticket);
        if (current)
            co_await DatabaseHelper::writeQuietly(db.saveProducts(
                *fetched, clear, CachedPage{ownList ? std::optional<int>(page) : std::nullopt, ticket.epoch}));
        // The rows are moved out after the save, which still reads them; the null failure marks
        // them as the back end's.
        ListPage<std::vector<nlohmann::json>> result{std::move(*fetched), nullptr};
        co_return result;
    }
    // A failed request does not throw from here: the caller gets the cached rows, possibly none,
    // together with the failure.
    std::vector<nlohmann::json> cached = co_await db.getLocalProducts(page, search, categoryId, inStock);
    ListPage<std::vector<nlohmann::json>> result{std::move(cached), failure};
    co_return result;
}

// The parameters are taken by value because a coroutine keeps its own copies across a suspension,
// while a reference could outlive the caller's object.
QCoro::Task<void> ProductsRepository::sendForm(QString address, ProductFields fields, std::optional<QString> imagePath)
{
    MultipartForm form;
    form.reserve(fields.size() + 1);
    for (auto &[name, value] : fields)
        form.push_back(MultipartField{name, value, {}, {}, {}});
    if (imagePath) {
        QFile file(*imagePath);
        if (!file.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("The image file cannot be read: ") + file.errorString());
        const QString fileName = QFileInfo(*imagePath).fileName();
        // The type comes from the name's extension alone, without looking at the content:
        // photo.png gives image/png, and an unknown extension gives application/octet-stream.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        const QString contentType = type.isDefault() ? QStringLiteral("application/octet-stream") : type.name();
        form.push_back(MultipartField{QStringLiteral("image"), {}, file.readAll(), fileName, contentType});
    }
    const RequestBody body(std::move(form));
    // named, not temporaries inside co_await (g++ 12)
    QCoro::Task<ApiResponse> request = m_client.post(address, body);
    co_await request;
}

QCoro::Task<void> ProductsRepository::addProduct(ProductFields fields, std::optional<QString> imagePath)
{
    QCoro::Task<void> send = sendForm(ApiEndpoints::products(), std::move(fields), std::move(imagePath));
    co_await send;
}

QCoro::Task<void> ProductsRepository::updateProduct(qint64 id, ProductFields fields,
                                                    std::optional<QString> imagePath)
{
    // sendForm always posts, so this field is what tells an update from an ordinary post; it is
    // added last, after the product's own fields.
    fields.emplace_back(QStringLiteral("_method"), QStringLiteral("PUT"));
    QCoro::Task<void> send = sendForm(ApiEndpoints::productById(id), std::move(fields), std::move(imagePath));
    co_await send;
}

QCoro::Task<void> ProductsRepository::deleteProduct(qint64 id)
{
    // Nothing is removed from the cached table here; the row goes when an unfiltered page 1 next
    // replaces that table.
    const QString address = ApiEndpoints::productById(id);
    co_await m_client.del(address);
}
