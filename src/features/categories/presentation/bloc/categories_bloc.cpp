/*
 * Turns category events into repository requests and publishes their progress as states. A
 * first-page load takes a ticket from m_pages, and its answer counts only if that ticket still
 * lands; the rows then go into m_all, from which the loaded state is copied. Next pages work the
 * same way but extend the list on show. Adding, renaming and deleting share runAction, which
 * publishes the outcome and then queues a new first-page load.
 */
#include "features/categories/presentation/bloc/categories_bloc.h"

#include "core/utils/app_exception.h"
#include "features/categories/data/repositories/categories_repository.h"

#include "kit/bloc/request.h"

CategoriesBloc::CategoriesBloc(CategoriesRepository &repository, QObject *parent)
    : Bloc(CategoriesInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> CategoriesBloc::mapEvent(CategoriesEvent event)
{
    // The alternative held by the variant picks the on() overload, so an event type without one
    // does not compile.
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString CategoriesBloc::_handleErrorMessage(const QString &failureText)
{
    // One text serves four fragments. Keys are compared with lower-case text, so a new key must be
    // lower case too.
    static const QString connection = QStringLiteral("تأكد من اتصالك بالإنترنت.");
    return failureMessage(failureText, {
        {QStringLiteral("connection"), connection},
        {QStringLiteral("timeout"), connection},
        {QStringLiteral("socket"), connection},
        {QStringLiteral("network"), connection},
        {QStringLiteral("not found"), QStringLiteral("العنصر غير موجود.")},
        {QStringLiteral("already exists"), QStringLiteral("هذا التصنيف موجود مسبقاً.")},
    });
}

QCoro::Task<> CategoriesBloc::on(LoadCategories)
{
    const PagedList::Ticket ticket = m_pages.startFirstPage();
    emit(CategoriesLoading{});
    auto reply = co_await request(this, m_repository.readCategories(1));
    // Checked before the failure is looked at: an outdated answer, good or bad, must not change
    // m_all or the state.
    if (reply.gone() || !m_pages.land(ticket))
        co_return;
    if (reply.failed()) {
        emit(CategoriesError{_handleErrorMessage(reply.failure())});
        co_return;
    }
    ListPage<std::vector<CategoryModel>> page = reply.take();
    m_pages.take(ticket, m_all, std::move(page.rows));
    emit(CategoriesLoaded{m_all, 1, m_pages.hasMore(), false, page.fromCache()});
}

QCoro::Task<> CategoriesBloc::on(LoadMoreCategories)
{
    const auto *loaded = std::get_if<CategoriesLoaded>(&state());
    const std::optional<PagedList::Ticket> next = loaded ? m_pages.startNextPage() : std::nullopt;
    if (!next)
        co_return;
    // A copy, because the emit below replaces the state that loaded points into.
    const CategoriesLoaded base = *loaded;
    emit(base.copyWith(true));
    // offline, a page the cache does not hold fails like the request: it is no end of the list
    auto reply = co_await request(this, nextPage(m_repository.readCategories(next->page)));
    // a first page asked for meanwhile replaces the list this page would extend
    if (reply.gone() || !m_pages.land(*next))
        co_return;
    if (reply.failed()) {
        // The error is published for its notice, then the earlier list again with its loading flag
        // off, so the rows are kept.
        emit(CategoriesError{_handleErrorMessage(reply.failure())});
        emit(base.copyWith(false));
        co_return;
    }
    ListPage<std::vector<CategoryModel>> page = reply.take();
    m_pages.take(*next, m_all, std::move(page.rows));
    CategoriesLoaded more = base.copyWith(false, m_all, m_pages.page(), m_pages.hasMore());
    // One cached page marks the whole list as cached, even when this page came from the back end.
    more.fromCache = base.fromCache || page.fromCache();
    emit(more);
}

QCoro::Task<> CategoriesBloc::runAction(QCoro::Task<void> action, QString successMessage)
{
    auto reply = co_await request(this, std::move(action));
    if (reply.gone())
        co_return;
    if (reply.failed())
        emit(CategoryActionFailure{_handleErrorMessage(reply.failure())});
    else
        emit(CategoryActionSuccess{successMessage});
    // Added after the outcome is emitted, so listeners get the success or failure before the
    // reload's loading state.
    add(LoadCategories{});
}

QCoro::Task<> CategoriesBloc::on(AddCategory event)
{
    emit(CategoriesLoading{});
    co_await runAction(m_repository.addCategory(event.name), addedMessage());
}

QCoro::Task<> CategoriesBloc::on(UpdateCategory event)
{
    emit(CategoriesLoading{});
    co_await runAction(m_repository.updateCategory(event.id, event.name), updatedMessage());
}

QCoro::Task<> CategoriesBloc::on(DeleteCategory event)
{
    // No loading state here, unlike adding and renaming: the list stays on show until the outcome
    // arrives.
    co_await runAction(m_repository.deleteCategory(event.id), deletedMessage());
}
