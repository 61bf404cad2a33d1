#pragma once

#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <utility>

// The bookkeeping of a list loaded page by page, for a state holder:
// - the page reached and whether more may follow (a full page means more may follow);
// - one next-page fetch at a time, and none while a first page is on its way;
// - a generation: every first-page load (a reload, a new search or filter) starts one, and a
//   fetch of an older generation lands without effect (its in-flight flag is still cleared).
//
//     const PagedList::Ticket ticket = m_pages.startFirstPage();
//     auto reply = co_await request(this, m_repository.getX(ticket.page, ...));
//     if (reply.gone() || !m_pages.land(ticket))
//         co_return;                       // gone, or a newer first-page load superseded it
//     ...
//     m_pages.accept(ticket, page.size()); // page and hasMore follow from it
//     // or, keeping the items too: m_pages.take(ticket, m_items, reply.take());
//
//     const std::optional<PagedList::Ticket> next = m_pages.startNextPage();
//     if (!next)
//         co_return;                       // one in flight, or nothing more to fetch
//     auto reply = co_await request(this, m_repository.getX(next->page, ...));
//     if (reply.gone() || !m_pages.land(*next))
//         co_return;
class PagedList
{
public:
    struct Ticket
    {
        quint64 generation = 0;
        quint64 run = 0;   // 0 for a first page; a next page's own number
        int page = 1;      // the page this fetch asks for
    };

    explicit PagedList(std::size_t pageSize = 10) : m_pageSize(pageSize) {}

    static bool isFullPage(std::size_t size, std::size_t pageSize = 10) { return size >= pageSize; }

    // A first-page load begins: every fetch started before it no longer counts, and a next page
    // in flight no longer holds the next one back.
    Ticket startFirstPage()
    {
        ++m_generation;
        m_loadingMore = false;
        m_loadingFirst = true;
        return Ticket{m_generation, 0, 1};
    }

    // A next-page fetch begins, or nullopt while one is in flight, while a first page is on its
    // way (the page it would follow is not known yet), before a first page was accepted, or
    // when the last page was not full.
    std::optional<Ticket> startNextPage()
    {
        if (m_loadingFirst || m_loadingMore || !m_hasMore || m_page < 1)
            return std::nullopt;
        m_loadingMore = true;
        return Ticket{m_generation, ++m_run, m_page + 1};
    }

    // The fetch has ended, well or not. Clears the in-flight flag of the next page it was, and
    // says whether its result still counts (false: a newer first-page load started after it).
    bool land(const Ticket &ticket)
    {
        if (ticket.run != 0 && ticket.run == m_run)
            m_loadingMore = false;
        const bool current = ticket.generation == m_generation;
        if (current && ticket.run == 0)
            m_loadingFirst = false;
        return current;
    }

    // Takes a landed page of `size` items: the page reached, and whether more may follow.
    void accept(const Ticket &ticket, std::size_t size)
    {
        m_page = ticket.page;
        m_hasMore = isFullPage(size, m_pageSize);
    }

    // Takes a landed page into the items so far: a first page replaces them, a next page is
    // appended (each item moved in with `emplace_back`, so `page` may hold what the items are
    // made from). An empty next page only says that nothing more follows: the page stays.
    template<typename Items, typename Page>
    void take(const Ticket &ticket, Items &items, Page page)
    {
        if (ticket.run == 0) {
            items.clear();
        } else if (page.empty()) {
            m_hasMore = false;
            return;
        }
        const std::size_t size = page.size();
        for (auto &item : page)
            items.emplace_back(std::move(item));
        accept(ticket, size);
    }

    // Says there is nothing more without moving the page (an empty next page, a fixed end).
    void setHasMore(bool hasMore) { m_hasMore = hasMore; }

    // Forgets the list: nothing loaded, nothing more; fetches in flight no longer count.
    void reset()
    {
        ++m_generation;
        m_loadingMore = false;
        m_loadingFirst = false;
        m_page = 0;
        m_hasMore = false;
    }

    int page() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    bool loadingMore() const { return m_loadingMore; }
    // A first page of the current generation is on its way.
    bool loadingFirstPage() const { return m_loadingFirst; }
    // A fetch of the current generation is on its way, first or next page.
    bool loading() const { return m_loadingFirst || m_loadingMore; }
    quint64 generation() const { return m_generation; }
    bool isCurrent(const Ticket &ticket) const { return ticket.generation == m_generation; }

private:
    std::size_t m_pageSize;
    quint64 m_generation = 0;
    quint64 m_run = 0;
    int m_page = 0;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    bool m_loadingFirst = false;
};
