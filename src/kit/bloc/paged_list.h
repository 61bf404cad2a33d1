#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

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

// The items of a list loaded page by page, shared by the states and screens that hold them: a
// copy is a pointer and a length, and two copies of one list compare equal without looking at
// their items, so a state holder that publishes the list after every page (and a screen that
// keeps what it shows) spends nothing in proportion to the rows already loaded.
//
// Appending to the copy that holds every item appended so far extends the shared items in place;
// the older copies hold fewer and do not see them. Appending to any other copy copies its items
// first. An item never changes once appended, and never moves: a reference to one stays good
// while a copy holds it.
template<typename T>
class PagedItems
{
    using Store = std::deque<T>;

public:
    using value_type = T;
    using size_type = std::size_t;
    using const_reference = const T &;
    using const_iterator = typename Store::const_iterator;
    using iterator = const_iterator;

    PagedItems() = default;
    // A state may still be made from a plain list.
    PagedItems(std::vector<T> items) { append(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())); }
    PagedItems(std::initializer_list<T> items) { append(items.begin(), items.end()); }
    template<typename Iterator>
    PagedItems(Iterator first, Iterator last)
    {
        append(first, last);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T &operator[](std::size_t index) const { return (*m_store)[index]; }
    const T &at(std::size_t index) const
    {
        if (index >= m_size)
            throw std::out_of_range("PagedItems::at");
        return (*m_store)[index];
    }
    const T &front() const { return (*m_store)[0]; }
    const T &back() const { return (*m_store)[m_size - 1]; }
    const_iterator begin() const { return m_store ? m_store->cbegin() : none().cbegin(); }
    const_iterator end() const { return begin() + std::ptrdiff_t(m_size); }

    void clear()
    {
        m_store.reset();
        m_size = 0;
    }
    template<typename... Args>
    void emplace_back(Args &&...args)
    {
        own();
        m_store->emplace_back(std::forward<Args>(args)...);
        ++m_size;
    }
    void push_back(T item) { emplace_back(std::move(item)); }
    template<typename Iterator>
    void append(Iterator first, Iterator last)
    {
        own();
        for (; first != last; ++first) {
            m_store->emplace_back(*first);
            ++m_size;
        }
    }

    // `prefix`'s items are this list's first ones: at once when this list grew from it.
    bool startsWith(const PagedItems &prefix) const
    {
        if (prefix.m_size > m_size)
            return false;
        if (prefix.m_size == 0 || prefix.m_store == m_store)
            return true;
        return std::equal(prefix.begin(), prefix.end(), begin());
    }

    bool operator==(const PagedItems &other) const
    {
        return m_size == other.m_size && (m_store == other.m_store || std::equal(begin(), end(), other.begin()));
    }
    friend bool operator==(const PagedItems &items, const std::vector<T> &list)
    {
        return items.size() == list.size() && std::equal(items.begin(), items.end(), list.begin());
    }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

private:
    static const Store &none()
    {
        static const Store empty;
        return empty;
    }

    // Makes this copy the one that holds every item of its store, copying them when it is not.
    void own()
    {
        if (!m_store) {
            m_store = std::make_shared<Store>();
        } else if (m_store->size() != m_size) {
            m_store = std::make_shared<Store>(begin(), end());
        }
    }

    std::shared_ptr<Store> m_store;
    std::size_t m_size = 0;
};
