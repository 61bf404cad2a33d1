#include "features/expenses/presentation/bloc/expenses_bloc.h"

#include "core/utils/data_extractor.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "kit/bloc/request.h"

#include <QPointer>

namespace {

// The items of a page as the repository gave it: the list under "data".
std::optional<std::vector<nlohmann::json>> itemsOf(const nlohmann::json &page)
{
    if (!page.is_object())
        return std::nullopt;
    const auto data = page.find("data");
    if (data == page.end() || !data->is_array())
        return std::nullopt;
    return data->get<std::vector<nlohmann::json>>();
}

std::optional<QString> noError()
{
    return std::nullopt;
}

} // namespace

ExpensesBloc::ExpensesBloc(ExpensesRepository &repository, QObject *parent)
    : Bloc(ExpensesInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> ExpensesBloc::mapEvent(ExpensesEvent event)
{
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

nlohmann::ordered_json ExpensesBloc::expenseBody(const QString &title, double amount, const QString &date, const QString &note,
                                         const QString &category)
{
    return nlohmann::ordered_json{{"title", title.toStdString()},
                          {"amount", amount},
                          {"date", date.toStdString()},
                          {"note", note.toStdString()},
                          {"category", category.toStdString()}};
}

void ExpensesBloc::fail(const QString &message)
{
    emit(ExpensesError{message});
    if (!isClosed())
        Q_EMIT failed(message);
}

QCoro::Task<> ExpensesBloc::reloadFirstPage()
{
    const PagedList::Ticket ticket = m_pages.startFirstPage();
    auto reply = co_await request(this, m_repository.readExpenses(1));
    if (reply.gone() || !m_pages.land(ticket))
        co_return;  // gone, or a newer first page superseded this one
    std::optional<std::vector<nlohmann::json>> items;
    if (reply.succeeded())
        items = itemsOf(reply.value().rows);
    if (!items) {
        fail(loadFailedMessage());
        co_return;
    }
    const bool fromCache = reply.value().fromCache();
    // the cached page is no reply: it says nothing of how many the books hold
    const std::optional<qint64> count = fromCache ? std::nullopt : extractCount(reply.value().rows);
    _allExpenses = std::move(*items);
    m_pages.accept(ticket, _allExpenses.size());
    emit(ExpensesLoaded{_allExpenses, 1, m_pages.hasMore(), std::nullopt, count, fromCache});
}

QCoro::Task<> ExpensesBloc::on(LoadExpenses)
{
    emit(ExpensesLoading{});
    QCoro::Task<> reload = reloadFirstPage();
    co_await reload;
}

QCoro::Task<> ExpensesBloc::on(LoadMoreExpenses)
{
    const auto *loaded = std::get_if<ExpensesLoaded>(&state());
    if (!loaded || !loaded->hasMore)
        co_return;
    const std::optional<PagedList::Ticket> next = m_pages.startNextPage();
    if (!next)
        co_return;  // one in flight already
    const ExpensesLoaded base = *loaded;
    auto reply = co_await request(this, m_repository.readExpenses(next->page));
    if (reply.gone() || !m_pages.land(*next))
        co_return;  // gone, or a first page was asked for since: this page belongs to the old list
    std::optional<std::vector<nlohmann::json>> items;
    if (reply.succeeded()) {
        items = itemsOf(reply.value().rows);
        // offline, a page the cache does not hold failed like the request: it is no end of the
        // list, and the user is told so
        if (items && items->empty() && reply.value().fromCache())
            items.reset();
    }
    if (!items) {
        m_pages.setHasMore(false);
        emit(base.copyWith(false, [] { return std::optional<QString>(loadMoreFailedMessage()); }));
        co_return;
    }
    if (items->empty()) {
        m_pages.setHasMore(false);
        emit(base.copyWith(false, noError));
        co_return;
    }
    _allExpenses.append(std::make_move_iterator(items->begin()), std::make_move_iterator(items->end()));
    m_pages.accept(*next, items->size());
    ExpensesLoaded more = base.copyWith(m_pages.hasMore(), noError, _allExpenses, next->page);
    more.fromCache = base.fromCache || reply.value().fromCache();
    emit(more);
}

QCoro::Task<> ExpensesBloc::save(QCoro::Task<void> task, QString successMessage, QString failureMessage)
{
    auto reply = co_await request(this, std::move(task));
    if (reply.gone())
        co_return;
    if (reply.failed())
        fail(failureMessage);
    else
        emit(ExpenseActionSuccess{successMessage});
}

// (Tasks are named before they are awaited: g++ 12 mishandles temporaries inside co_await.)
QCoro::Task<> ExpensesBloc::on(CreateExpense event)
{
    emit(ExpensesLoading{});
    QCoro::Task<> saving = save(m_repository.createExpense(
                                    expenseBody(event.title, event.amount, event.date, event.note, event.category)),
                                createdMessage(), createFailedMessage());
    co_await saving;
}

QCoro::Task<> ExpensesBloc::on(UpdateExpense event)
{
    emit(ExpensesLoading{});
    QCoro::Task<> saving = save(m_repository.updateExpense(event.id, expenseBody(event.title, event.amount, event.date,
                                                                                 event.note, event.category)),
                                updatedMessage(), updateFailedMessage());
    co_await saving;
}

QCoro::Task<> ExpensesBloc::on(DeleteExpense event)
{
    // no loading state: the list or the form stays as it is while the request runs
    auto reply = co_await request(this, m_repository.deleteExpense(event.id));
    if (reply.gone())
        co_return;
    if (reply.failed()) {
        fail(deleteFailedMessage());
        co_return;
    }
    emit(ExpenseActionSuccess{deletedMessage()});
    // the expense is gone on the back end: a failure from here on is the reload's
    QCoro::Task<> reload = reloadFirstPage();
    co_await reload;
}
