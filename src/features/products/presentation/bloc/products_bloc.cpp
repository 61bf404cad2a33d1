#include "features/products/presentation/bloc/products_bloc.h"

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

ProductsBloc::ProductsBloc(CategoriesRepository &categories, ProductsRepository &products, QObject *parent)
    : Bloc(ProductsInitial{}, parent), m_categoriesRepository(categories), m_productsRepository(products)
{}

QCoro::Task<> ProductsBloc::mapEvent(ProductsEvent event)
{
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString ProductsBloc::_handleError(const QString &failureText)
{
    static const QString connection = QStringLiteral("انقطع الاتصال بالسيرفر. تأكد من جودة الإنترنت.");
    return failureMessage(failureText, {
        {QStringLiteral("connection"), connection},
        {QStringLiteral("timeout"), connection},
        {QStringLiteral("not found"), QStringLiteral("المنتج غير موجود.")},
        {QStringLiteral("image"), QStringLiteral("عذراً، فشل رفع الصورة. تأكد من حجمها ونوعها.")},
    });
}

ProductFields ProductsBloc::fieldsOf(const ProductInput &input)
{
    ProductFields fields{{QStringLiteral("name"), input.name},
                         {QStringLiteral("buy_price"), input.buyPrice},
                         {QStringLiteral("sell_price"), input.sellPrice},
                         {QStringLiteral("quantity"), input.quantity},
                         {QStringLiteral("description"), input.description}};
    if (input.categoryId)
        fields.emplace_back(QStringLiteral("category_id"), QString::number(*input.categoryId));
    return fields;
}

void ProductsBloc::append(ProductList &list, std::vector<nlohmann::json> page)
{
    list.reserve(list.size() + page.size());
    for (nlohmann::json &product : page)
        list.emplace_back(std::move(product));
}

void ProductsBloc::acceptFirstPage(const Query &query, std::vector<nlohmann::json> products)
{
    m_products.clear();
    append(m_products, std::move(products));
    m_listQuery = query;
    // a next page of the list this one replaces no longer counts
    m_loadingMore = false;
    ++m_loadMoreRun;
}

QCoro::Task<> ProductsBloc::on(LoadProducts event)
{
    QPointer<ProductsBloc> self(this);
    const quint64 generation = ++m_generation;
    emit(ProductsLoading{});
    m_query = Query{event.search, 0, event.inStock};
    const Query query = m_query;

    // both at once; each is awaited whatever the other did
    QCoro::Task<std::vector<CategoryModel>> categoriesTask = m_categoriesRepository.getCategories(1);
    QCoro::Task<std::vector<nlohmann::json>> productsTask =
        m_productsRepository.getProducts(1, std::nullopt, query.inStock, query.search);
    std::vector<CategoryModel> categories;
    std::vector<nlohmann::json> products;
    QString failure;
    bool failed = false;
    try {
        categories = co_await categoriesTask;
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    try {
        products = co_await productsTask;
    } catch (const std::exception &e) {
        if (!failed)
            failure = failureText(e);
        failed = true;
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    if (failed) {
        self->emit(ProductsError{_handleError(failure)});
        co_return;
    }
    const bool more = fullPage(products.size());
    self->m_categories = std::move(categories);
    self->acceptFirstPage(query, std::move(products));
    self->emit(ProductsLoaded{self->m_products, self->m_categories, 0, 1, more, std::nullopt});
}

QCoro::Task<> ProductsBloc::on(FilterProductsByCategory event)
{
    QPointer<ProductsBloc> self(this);
    const quint64 generation = ++m_generation;
    emit(ProductsLoading{});
    m_query.categoryId = event.categoryId;
    const Query query = m_query;
    std::vector<nlohmann::json> products;
    QString failure;
    bool failed = false;
    try {
        products = co_await m_productsRepository.getProducts(1, query.categoryId, query.inStock, query.search);
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    if (failed) {
        self->emit(ProductsError{_handleError(failure)});
        co_return;
    }
    const bool more = fullPage(products.size());
    self->acceptFirstPage(query, std::move(products));
    self->emit(ProductsLoaded{self->m_products, self->m_categories, query.categoryId, 1, more, std::nullopt});
}

QCoro::Task<> ProductsBloc::on(LoadMoreProducts)
{
    const auto *loaded = std::get_if<ProductsLoaded>(&state());
    if (m_loadingMore || !loaded || !loaded->hasMore)
        co_return;
    QPointer<ProductsBloc> self(this);
    const ProductsLoaded base = *loaded;
    const quint64 generation = m_generation;
    const quint64 run = ++m_loadMoreRun;
    const Query query = m_listQuery;
    m_loadingMore = true;
    std::vector<nlohmann::json> page;
    bool failed = false;
    try {
        page = co_await m_productsRepository.getProducts(base.currentPage + 1, query.categoryId, query.inStock,
                                                         query.search);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (self->m_loadMoreRun == run)
        self->m_loadingMore = false;
    if (!self->isCurrent(generation))
        co_return;
    if (failed) {
        self->emit(base.copyWith(false, std::nullopt, std::nullopt, loadMoreErrorMessage()));
    } else if (page.empty()) {
        self->emit(base.copyWith(false));
    } else {
        const bool more = fullPage(page.size());
        append(self->m_products, std::move(page));
        self->emit(base.copyWith(more, self->m_products, base.currentPage + 1));
    }
}

QCoro::Task<> ProductsBloc::save(QCoro::Task<void> request)
{
    QPointer<ProductsBloc> self(this);
    QString failure;
    bool failed = false;
    try {
        co_await request;
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (failed)
        self->emit(ProductsError{_handleError(failure)});
    else
        self->emit(ProductAddSuccess{});
}

// (Tasks are named before they are awaited: g++ 12 mishandles temporaries inside co_await.)
QCoro::Task<> ProductsBloc::on(SubmitAddProduct event)
{
    emit(ProductAddLoading{});
    QCoro::Task<> run = save(m_productsRepository.addProduct(fieldsOf(event.input), event.input.imagePath));
    co_await run;
}

QCoro::Task<> ProductsBloc::on(UpdateProduct event)
{
    emit(ProductAddLoading{});
    QCoro::Task<> run = save(m_productsRepository.updateProduct(event.id, fieldsOf(event.input), event.input.imagePath));
    co_await run;
}

QCoro::Task<> ProductsBloc::on(DeleteProduct event)
{
    // a second delete of the same product would meet it in the trash
    if (m_deleting.contains(event.id))
        co_return;
    m_deleting.insert(event.id);
    QPointer<ProductsBloc> self(this);
    QString failure;
    bool failed = false;
    try {
        QCoro::Task<void> request = m_productsRepository.deleteProduct(event.id);
        co_await request;
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self)
        co_return;
    self->m_deleting.remove(event.id);
    if (failed) {
        self->emit(ProductsError{_handleError(failure)});
        co_return;
    }
    // the success first, then the reload's loading and loaded states
    self->emit(ProductDeleteSuccess{});
    self->add(LoadProducts{});
}
