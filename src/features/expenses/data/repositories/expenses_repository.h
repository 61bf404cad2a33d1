#pragma once

#include "core/local_db/cache_write_order.h"
#include "core/local_db/list_page.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

class DioClient;

// The shop's expenses on the back end, pages of ten, with the local cache standing in for a page
// that cannot be had. Above this class expenses travel as plain JSON maps: the back end's items
// as sent online, the cache rows (six columns, no category) offline.
class ExpensesRepository
{
public:
    explicit ExpensesRepository(DioClient &client) : m_client(client) {}

    // Page `page` (from 1): the back end's whole body, an object whose "data" is the list of
    // items. The page is cached (page 1 replaces the cached table) unless a page 1 asked for
    // after it has been cached meanwhile, and a failed cache write does not hide it. A failed
    // request, a body that is not an object, a "data" that is not a list or an item that is not
    // an object is answered with the cached page instead ({"data": rows}); only a failure of that
    // read reaches the caller.
    QCoro::Task<nlohmann::json> getExpenses(int page);
    // The same, with the back end's failure when the cache stood in (see `ListPage`).
    QCoro::Task<ListPage<nlohmann::json>> readExpenses(int page);

    // The body is sent as given and the reply is not read; failures reach the caller as they
    // came. The cache catches up at the next first page.
    QCoro::Task<void> createExpense(nlohmann::ordered_json body);
    QCoro::Task<void> updateExpense(qint64 id, nlohmann::ordered_json body);
    QCoro::Task<void> deleteExpense(qint64 id);

    // The address of one expense: "expenses/" and the id.
    static QString expenseAddress(qint64 id);

private:
    DioClient &m_client;
    CacheWriteOrder m_writeOrder;
};
