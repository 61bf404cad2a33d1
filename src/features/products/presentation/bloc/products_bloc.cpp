/*
 * Turns product events into the states a view shows: loading, a growing list, an error, or the
 * outcome of a change. Each first page takes a ticket before its request and must land it
 * afterwards, which drops the replies of superseded loads. m_query holds the filters last asked
 * for and m_listQuery those of the list on show, so further pages continue the list they belong
 * to. Changes go through the repository and report success or failure as states of their own.
 */
#include "features/products/presentation/bloc/products_bloc.h"

#include "core/utils/app_exception.h"
#include "features/categories/data/repositories/categories_repository.h"

#include "kit/bloc/request.h"

ProductsBloc::ProductsBloc(CategoriesRepository &categories, ProductsRepository &products, QObject *parent)
    : Bloc(ProductsInitial{}, parent), m_categoriesRepository(categories), m_productsRepository(products)
{}

QCoro::Task<> ProductsBloc::mapEvent(ProductsEvent event)
{
    // Overload resolution picks the on() for the event's type, so a new event alternative does not
    // compile until it has a handler.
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
    // Without a chosen category the field is left out altogether, not sent empty.
    if (input.categoryId)
        fields.emplace_back(QStringLiteral("category_id"), QString::number(*input.categoryId));
    return fields;
}

void ProductsBloc::showFirstPage(const PagedList::Ticket &ticket, const Query &query,
                                 std::vector<nlohmann::json> products, bool fromCache)
{
    // Set only when a first page is shown, so a load that failed after changing m_query does not
    // alter what the next page asks for. Callers must have landed the ticket first.
    m_listQuery = query;
    m_pages.take(ticket, m_products, std::move(products));
    emit(ProductsLoaded{m_products, m_categories, query.categoryId, 1, m_pages.hasMore(), std::nullopt,
                        fromCache || m_categoriesFromCache});
}

QCoro::Task<> ProductsBloc::on(LoadProducts event)
{
    const PagedList::Ticket ticket = m_pages.startFirstPage();
    emit(ProductsLoading{});
    // The whole query is replaced, which resets the category to 0, while the search and stock
    // filter stay for later category choices.
    m_query = Query{event.search, 0, event.inStock};
    // A copy, since another event may change m_query while the requests are awaited.
    const Query query = m_query;
    // both at once; each is awaited whatever the other did
    auto categoriesCall = request(this, m_categoriesRepository.readAllCategories());
    auto productsCall = request(this, m_productsRepository.readProducts(1, std::nullopt, query.inStock, query.search));
    auto categories = co_await categoriesCall;
    auto products = co_await productsCall;
    // The gone() tests come first, so that m_pages is not touched when one of them holds.
    if (categories.gone() || products.gone() || !m_pages.land(ticket))
        co_return;
    if (categories.failed() || products.failed()) {
        // When both calls fail, the categories' failure is the one told; either failure alone
        // withholds the list.
        emit(ProductsError{_handleError(categories.failed() ? categories.failure() : products.failure())});
        co_return;
    }
    ListPage<std::vector<CategoryModel>> categoryPage = categories.take();
    m_categories = std::move(categoryPage.rows);
    m_categoriesFromCache = categoryPage.fromCache();
    ListPage<std::vector<nlohmann::json>> page = products.take();
    showFirstPage(ticket, query, std::move(page.rows), page.fromCache());
}

QCoro::Task<> ProductsBloc::on(FilterProductsByCategory event)
{
    const PagedList::Ticket ticket = m_pages.startFirstPage();
    emit(ProductsLoading{});
    // Only the category changes: the search and stock filter of the last LoadProducts still apply,
    // and the categories already read are shown again without a new request.
    m_query.categoryId = event.categoryId;
    const Query query = m_query;
    auto reply = co_await request(this, m_productsRepository.readProducts(1, query.categoryId, query.inStock, query.search));
    if (reply.gone() || !m_pages.land(ticket))
        co_return;
    if (reply.failed()) {
        emit(ProductsError{_handleError(reply.failure())});
        co_return;
    }
    ListPage<std::vector<nlohmann::json>> page = reply.take();
    showFirstPage(ticket, query, std::move(page.rows), page.fromCache());
}

// A failed next page ends the paging with its message, until the next first page.
QCoro::Task<> ProductsBloc::on(LoadMoreProducts)
{
    const auto *loaded = std::get_if<ProductsLoaded>(&state());
    // Paging starts from a loaded list alone; after an error or a saved product the event is
    // ignored until a first page has been shown again.
    const std::optional<PagedList::Ticket> next = loaded ? m_pages.startNextPage() : std::nullopt;
    if (!next)
        co_return;
    // Copied before the wait, because a state emitted meanwhile would replace the object that
    // loaded points to.
    const ProductsLoaded base = *loaded;
    const Query query = m_listQuery;
    // offline, a page the cache does not hold fails like the request: it is no end of the list
    auto reply = co_await request(
        this, nextPage(m_productsRepository.readProducts(next->page, query.categoryId, query.inStock, query.search)));
    if (reply.gone() || !m_pages.land(*next))
        co_return;
    if (reply.failed()) {
        m_pages.setHasMore(false);
        // The rows and page number of base are kept, so the list stays on show beside the message.
        emit(base.copyWith(false, std::nullopt, std::nullopt, loadMoreErrorMessage()));
        co_return;
    }
    ListPage<std::vector<nlohmann::json>> page = reply.take();
    m_pages.take(*next, m_products, std::move(page.rows));
    ProductsLoaded more = base.copyWith(m_pages.hasMore(), m_products, m_pages.page());
    // One cached page marks the whole list: if page 2 came from the cache and page 3 from the back
    // end, the flag stays true.
    more.fromCache = base.fromCache || page.fromCache();
    emit(more);
}

QCoro::Task<> ProductsBloc::save(QCoro::Task<void> change)
{
    // Adding and updating both end here, so an update also reports ProductAddSuccess; the list is
    // not reloaded.
    auto reply = co_await request(this, std::move(change));
    if (reply.gone())
        co_return;
    if (reply.failed())
        emit(ProductsError{_handleError(reply.failure())});
    else
        emit(ProductAddSuccess{});
}

QCoro::Task<> ProductsBloc::on(SubmitAddProduct event)
{
    emit(ProductAddLoading{});
    co_await save(m_productsRepository.addProduct(fieldsOf(event.input), event.input.imagePath));
}

QCoro::Task<> ProductsBloc::on(UpdateProduct event)
{
    emit(ProductAddLoading{});
    co_await save(m_productsRepository.updateProduct(event.id, fieldsOf(event.input), event.input.imagePath));
}

QCoro::Task<> ProductsBloc::on(DeleteProduct event)
{
    // a second delete of the same product would meet it in the trash
    if (m_deleting.contains(event.id))
        co_return;
    // Marked before the wait, so that a second event arriving during the request finds the id.
    m_deleting.insert(event.id);
    auto reply = co_await request(this, m_productsRepository.deleteProduct(event.id));
    if (reply.gone())
        co_return;
    // Unmarked before the outcome is examined, so a failed delete can be tried again.
    m_deleting.remove(event.id);
    if (reply.failed()) {
        emit(ProductsError{_handleError(reply.failure())});
        co_return;
    }
    // the success first, then the reload's loading and loaded states
    emit(ProductDeleteSuccess{});
    // The reload's handler resets the category filter too, so the list does not return to the
    // category chosen before the delete.
    add(LoadProducts{});
}
