#include "features/categories/presentation/bloc/categories_bloc.h"

#include "core/utils/app_exception.h"
#include "features/categories/data/repositories/categories_repository.h"

#include <QPointer>

namespace {
// A full page of ten means that more may follow.
bool fullPage(std::size_t size)
{
    return size > 9;
}
} // namespace

CategoriesBloc::CategoriesBloc(CategoriesRepository &repository, QObject *parent)
    : Bloc(CategoriesInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> CategoriesBloc::mapEvent(CategoriesEvent event)
{
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString CategoriesBloc::_handleErrorMessage(const QString &failureText)
{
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
    QPointer<CategoriesBloc> self(this);
    const quint64 generation = ++m_generation;
    emit(CategoriesLoading{});
    std::vector<CategoryModel> page;
    QString failure;
    bool failed = false;
    try {
        page = co_await m_repository.getCategories(1);
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self || self->m_generation != generation)
        co_return;
    if (failed) {
        self->emit(CategoriesError{_handleErrorMessage(failure)});
        co_return;
    }
    self->m_all = page;
    self->emit(CategoriesLoaded{page, 1, fullPage(page.size()), false});
}

QCoro::Task<> CategoriesBloc::on(LoadMoreCategories)
{
    const auto *loaded = std::get_if<CategoriesLoaded>(&state());
    if (m_loadingMore || !loaded || !loaded->hasMore)
        co_return;
    QPointer<CategoriesBloc> self(this);
    const CategoriesLoaded base = *loaded;
    const quint64 generation = m_generation;
    m_loadingMore = true;
    emit(base.copyWith(true));
    std::vector<CategoryModel> page;
    QString failure;
    bool failed = false;
    try {
        page = co_await m_repository.getCategories(base.currentPage + 1);
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self)
        co_return;
    self->m_loadingMore = false;
    // a first page asked for meanwhile replaces the list this page would extend
    if (self->m_generation != generation)
        co_return;
    if (failed) {
        self->emit(CategoriesError{_handleErrorMessage(failure)});
        self->emit(base.copyWith(false));
    } else if (page.empty()) {
        self->emit(base.copyWith(false, std::nullopt, std::nullopt, false));
    } else {
        const bool more = fullPage(page.size());
        self->m_all.insert(self->m_all.end(), page.begin(), page.end());
        self->emit(base.copyWith(false, self->m_all, base.currentPage + 1, more));
    }
}

QCoro::Task<> CategoriesBloc::runAction(QCoro::Task<void> action, QString successMessage)
{
    QPointer<CategoriesBloc> self(this);
    QString failure;
    bool failed = false;
    try {
        co_await action;
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (failed)
        self->emit(CategoryActionFailure{_handleErrorMessage(failure)});
    else
        self->emit(CategoryActionSuccess{successMessage});
    self->add(LoadCategories{});
}

// (Tasks are named before they are awaited: g++ 12 mishandles temporaries inside co_await.)
QCoro::Task<> CategoriesBloc::on(AddCategory event)
{
    emit(CategoriesLoading{});
    QCoro::Task<> run = runAction(m_repository.addCategory(event.name), addedMessage());
    co_await run;
}

QCoro::Task<> CategoriesBloc::on(UpdateCategory event)
{
    emit(CategoriesLoading{});
    QCoro::Task<> run = runAction(m_repository.updateCategory(event.id, event.name), updatedMessage());
    co_await run;
}

QCoro::Task<> CategoriesBloc::on(DeleteCategory event)
{
    QCoro::Task<> run = runAction(m_repository.deleteCategory(event.id), deletedMessage());
    co_await run;
}
