#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <utility>

// One page of a list as a repository answered it: the rows, and, when the back end failed (the
// request, or reading its reply) and the cache stood in, that failure.
//
// The plain readers (`getInvoices`, `getCategories`, ...) give the rows alone, and offline the
// end of what the cache holds is an empty page. A state holder asking for a NEXT page must not
// take that empty stand-in for the end of the list: the back end never said so, the cache only
// does not hold that page (it was never fetched). `nextPageRows` turns it back into the failure,
// so the holder's failed-next-page branch keeps the rows and the page is asked for again.
template<typename Rows>
struct ListPage
{
    Rows rows;
    std::exception_ptr failure;  // null when the rows are the back end's

    bool fromCache() const { return failure != nullptr; }
    // The cache stood in and holds nothing for the page: after the first page this is no end of
    // the list, only a page that could not be had.
    bool missing() const { return fromCache() && rows.empty(); }
};

// The rows of a page after the first. Throws the back end's failure when the cache stood in
// with nothing for the page: a real empty page from the back end ends the list, this does not.
template<typename Rows>
QCoro::Task<Rows> nextPageRows(QCoro::Task<ListPage<Rows>> reading)
{
    ListPage<Rows> page = co_await std::move(reading);
    if (page.missing())
        std::rethrow_exception(page.failure);
    Rows rows = std::move(page.rows);
    co_return rows;
}

// The same for a page after the first, kept whole: the rows and whether the cache stood in.
template<typename Rows>
QCoro::Task<ListPage<Rows>> nextPage(QCoro::Task<ListPage<Rows>> reading)
{
    ListPage<Rows> page = co_await std::move(reading);
    if (page.missing())
        std::rethrow_exception(page.failure);
    co_return page;
}

// One record (or report) as a repository answered it: the back end's, or the copy the cache
// kept standing in for a failed request. A screen says when it shows the kept copy.
template<typename Value>
struct RecordRead
{
    Value value;
    bool fromCache = false;
};
