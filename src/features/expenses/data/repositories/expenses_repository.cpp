/*
 * Fetches expense pages from the back end, keeps a copy in the local database and falls back to
 * that copy when a request or its body fails. readExpenses carries the whole path: take a ticket,
 * request, validate, then either cache and return the body or read the cached page. Creating,
 * changing and deleting go straight to the back end and leave the cache alone.
 */
#include "features/expenses/data/repositories/expenses_repository.h"

#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/json_type_error.h"
#include "features/expenses/data/models/expense_model.h"

#include <exception>
#include <optional>
#include <vector>

namespace {

// The records of a page body; throws JsonTypeError unless the body is an object whose "data" is a
// list of objects.
std::vector<Expense> readPage(const nlohmann::json &body)
{
    // Validation is all or nothing: one bad item throws, and the caller then treats the whole page
    // as failed.
    if (!body.is_object())
        throw JsonTypeError(std::string("the expenses reply is not a map but ") + body.type_name());
    const auto data = body.find("data");
    if (data == body.end() || !data->is_array())
        throw JsonTypeError("the expenses reply has no list under \"data\"");
    std::vector<Expense> records;
    records.reserve(data->size());
    for (const nlohmann::json &item : *data)
        records.push_back(Expense::fromJson(item));  // throws for an item that is not a map
    return records;
}

} // namespace

QString ExpensesRepository::expenseAddress(qint64 id)
{
    return ApiEndpoints::expenses() + QLatin1Char('/') + QString::number(id);
}

QCoro::Task<nlohmann::json> ExpensesRepository::getExpenses(int page)
{
    // Keeps the rows and drops the failure, so callers of this form cannot tell a cached page from
    // a fresh one.
    ListPage<nlohmann::json> read = co_await readExpenses(page);
    nlohmann::json body = std::move(read.rows);
    co_return body;
}

QCoro::Task<ListPage<nlohmann::json>> ExpensesRepository::readExpenses(int page)
{
    // Taken before the request goes out, so pages are ordered by when they were asked for, not by
    // when their replies arrive.
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    std::optional<nlohmann::json> body;
    std::exception_ptr failure;
    std::vector<Expense> records;
    try {
        const QueryParameters query{{QStringLiteral("page"), page},
                                    {QStringLiteral("per_page"), DatabaseHelper::pageSize}};
        const QString address = ApiEndpoints::expenses();
        ApiResponse response = co_await m_client.get(address, query);
        // Must precede the move below, which empties response.data. As body is set last, it holds
        // a value only if the page was read in full.
        records = readPage(response.data);
        body = std::move(response.data);
    } catch (const std::exception &) {
        // a failed request or an unreadable page: the cached page stands in for it
        failure = std::current_exception();
    }
    // The fallback sits after the handler because C++ forbids co_await inside a catch block.
    DatabaseHelper &db = DatabaseHelper::instance();
    if (body) {
        // a reply overtaken by a newer page 1 is not cached
        const QString key = QStringLiteral("expenses");
        // Page 1 claims the key, while later pages only check that their ticket is still current.
        // If page 1 is asked for twice and the second reply lands first, the first reply's claim
        // is refused and it is returned without being cached.
        if (page == 1 ? m_writeOrder.claim(key, ticket) : m_writeOrder.isCurrent(key, ticket))
            co_await DatabaseHelper::writeQuietly(db.saveExpenses(std::move(records), page == 1, CachedPage{page, ticket.epoch}));
        // The caller gets the body as sent, not the parsed records, so fields the record lacks
        // survive. The null failure marks the page as fresh.
        ListPage<nlohmann::json> fetched{std::move(*body), nullptr};
        co_return fetched;
    }
    // Outside the try block, so an error from this read reaches the caller; the earlier failure is
    // then not reported.
    nlohmann::json cached = co_await db.getLocalExpenses(page);
    ListPage<nlohmann::json> result{std::move(cached), failure};
    co_return result;
}

QCoro::Task<void> ExpensesRepository::createExpense(nlohmann::ordered_json body)
{
    // The body is taken by value and moved into a local, so it lives in the coroutine across the
    // await whatever the caller does with its own.
    const RequestBody request(std::move(body));
    const QString address = ApiEndpoints::expenses();
    co_await m_client.post(address, request);
}

QCoro::Task<void> ExpensesRepository::updateExpense(qint64 id, nlohmann::ordered_json body)
{
    const RequestBody request(std::move(body));
    const QString address = expenseAddress(id);
    co_await m_client.put(address, request);
}

QCoro::Task<void> ExpensesRepository::deleteExpense(qint64 id)
{
    // For id 7 this is the list address followed by "/7".
    const QString address = expenseAddress(id);
    co_await m_client.del(address);
}
