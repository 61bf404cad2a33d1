#pragma once

#include "core/local_db/list_page.h"
#include "kit/bloc/bloc.h"
#include "kit/bloc/paged_list.h"
#include "kit/bloc/request.h"

#include <QString>

#include <optional>
#include <vector>

// What the customers' and the suppliers' state holders share: the list fetched page by page for
// a search text, and one account's details. Every first-page load starts a generation, so the
// answer of a load that a newer one superseded is dropped, and so is a next page asked for
// before it: the list always belongs to the last search sent.
//
// The holder hands over its repository's two reads and its message table; `Rules` names the
// repository, model and states (deriving from AccountListTypes) and says what the two lists do
// differently:
//     static std::vector<Model> narrowed(std::vector<Model> page, const QString &search);
//     static Loaded firstPage(const std::vector<Model> &, bool hasMore, const QString &search);
//     static Loaded nextPage(const Loaded &base, const std::vector<Model> &, int page, bool hasMore);
//     static std::optional<Loaded> fetchingMore(const Loaded &base);  // shown while a next page runs
template<typename RepositoryT, typename ModelT, typename EventT, typename StateT, typename LoadingT, typename LoadedT,
         typename ErrorT, typename DetailsT>
struct AccountListTypes
{
    using Repository = RepositoryT;
    using Model = ModelT;
    using Event = EventT;
    using State = StateT;
    using Loading = LoadingT;
    using Loaded = LoadedT;
    using Error = ErrorT;
    using Details = DetailsT;
};

template<typename Rules>
class AccountListBloc : public Bloc<typename Rules::Event, typename Rules::State>
{
public:
    using Repository = typename Rules::Repository;
    using Model = typename Rules::Model;
    using Loaded = typename Rules::Loaded;

    // What the holder's repository and message table answer with.
    struct Sources
    {
        // a page, with the back end's failure when the cache stood in
        QCoro::Task<ListPage<std::vector<Model>>> (Repository::*page)(int page, QString search);
        // one account, saying whether the cache stood in
        QCoro::Task<RecordRead<Model>> (Repository::*details)(qint64 id);
        QString (*message)(const QString &failureText);
    };

    AccountListBloc(Repository &repository, Sources sources, QObject *parent = nullptr)
        : Bloc<typename Rules::Event, typename Rules::State>(typename Rules::State{}, parent),
          m_repository(repository), m_sources(sources)
    {}

protected:
    // Page 1 for `search`: the loading state, then the list or the error.
    QCoro::Task<> loadFirstPage(QString search)
    {
        m_search = search;
        const PagedList::Ticket ticket = m_pages.startFirstPage();
        this->emit(typename Rules::Loading{});
        auto reply = co_await request(this, fetchPage(1, search));
        if (reply.gone() || !m_pages.land(ticket))
            co_return;
        if (reply.failed()) {
            this->emit(typename Rules::Error{m_sources.message(reply.failure())});
            co_return;
        }
        ListPage<std::vector<Model>> page = reply.take();
        m_pages.take(ticket, m_items, Rules::narrowed(std::move(page.rows), search));
        Loaded loaded = Rules::firstPage(m_items, m_pages.hasMore(), search);
        loaded.fromCache = page.fromCache();
        this->emit(loaded);
    }

    // The next page of the list on show, one at a time. A failure publishes the error, then the
    // list again: the same page is asked for at the next request. Offline, a page the cache does
    // not hold fails like the request: it is no end of the list.
    QCoro::Task<> loadNextPage()
    {
        const auto *loaded = std::get_if<Loaded>(&this->state());
        const std::optional<PagedList::Ticket> next = loaded ? m_pages.startNextPage() : std::nullopt;
        if (!next)
            co_return;
        const Loaded base = *loaded;
        const QString search = m_search;
        if (const std::optional<Loaded> fetching = Rules::fetchingMore(base))
            this->emit(*fetching);
        auto reply = co_await request(this, nextPage(fetchPage(next->page, search)));
        if (reply.gone() || !m_pages.land(*next))
            co_return;
        if (reply.failed()) {
            this->emit(typename Rules::Error{m_sources.message(reply.failure())});
            this->emit(base);
            co_return;
        }
        ListPage<std::vector<Model>> page = reply.take();
        m_pages.take(*next, m_items, Rules::narrowed(std::move(page.rows), search));
        Loaded more = Rules::nextPage(base, m_items, m_pages.page(), m_pages.hasMore());
        more.fromCache = base.fromCache || page.fromCache();
        this->emit(more);
    }

    // One account: the loading state, then its details or the error. The reply of a load that
    // a newer one superseded is dropped.
    QCoro::Task<> loadDetails(qint64 id)
    {
        const quint64 run = ++m_detailsRun;
        this->emit(typename Rules::Loading{});
        auto reply = co_await request(this, fetchDetails(id));
        if (reply.gone() || run != m_detailsRun)
            co_return;
        if (reply.failed()) {
            this->emit(typename Rules::Error{m_sources.message(reply.failure())});
        } else {
            RecordRead<Model> read = reply.take();
            this->emit(typename Rules::Details{std::move(read.value), read.fromCache});
        }
    }

    Repository &m_repository;

private:
    // (Plain calls, not spelled inside a co_await: g++ 12 miscompiles a call through a member
    // pointer there.)
    QCoro::Task<ListPage<std::vector<Model>>> fetchPage(int page, QString search)
    {
        return (m_repository.*m_sources.page)(page, std::move(search));
    }
    QCoro::Task<RecordRead<Model>> fetchDetails(qint64 id) { return (m_repository.*m_sources.details)(id); }

    Sources m_sources;
    PagedList m_pages;
    std::vector<Model> m_items;  // the pages so far
    QString m_search;            // the search text of the list on show, or of the one on its way
    quint64 m_detailsRun = 0;    // of the newest details load
};
