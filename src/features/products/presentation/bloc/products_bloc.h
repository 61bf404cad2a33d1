#pragma once

#include "features/products/data/repositories/products_repository.h"
#include "features/products/presentation/bloc/products_event.h"
#include "features/products/presentation/bloc/products_state.h"
#include "kit/bloc/bloc.h"
#include "kit/bloc/paged_list.h"

#include <QSet>

class CategoriesRepository;

// Loads the products page by page with every category (for the chips and the form's chooser:
// a category past the first page must be reachable too), filters them by search text,
// category and stock, and creates, updates and deletes products.
//
// Every first-page load (LoadProducts, FilterProductsByCategory) has a generation: the answer of
// a load that a newer one superseded is dropped, as is a next page asked for before it, so with
// a search sent on every keystroke the list always matches the text in the field. The search
// text, category and stock filter of a list stay together: its next pages ask with the same
// three values as its first page.
class ProductsBloc : public Bloc<ProductsEvent, ProductsState>
{
    Q_OBJECT
public:
    ProductsBloc(CategoriesRepository &categories, ProductsRepository &products, QObject *parent = nullptr);

    // The message for a failure's text ("Exception: …"), by fragments of its lower-case form.
    static QString _handleError(const QString &failureText);
    static QString loadMoreErrorMessage() { return QStringLiteral("تعذّر تحميل المزيد، تحقق من اتصالك بالإنترنت"); }
    // The form fields of an input, in the order they are sent.
    static ProductFields fieldsOf(const ProductInput &input);

protected:
    QCoro::Task<> mapEvent(ProductsEvent event) override;

private:
    struct Query
    {
        QString search;
        qint64 categoryId = 0;
        std::optional<qint64> inStock;
    };

    QCoro::Task<> on(LoadProducts event);
    QCoro::Task<> on(LoadMoreProducts event);
    QCoro::Task<> on(FilterProductsByCategory event);
    QCoro::Task<> on(SubmitAddProduct event);
    QCoro::Task<> on(UpdateProduct event);
    QCoro::Task<> on(DeleteProduct event);
    QCoro::Task<> save(QCoro::Task<void> change);
    // A first page that landed: the list on show from now on, fetched with `query`.
    void showFirstPage(const PagedList::Ticket &ticket, const Query &query, std::vector<nlohmann::json> products,
                       bool fromCache);

    CategoriesRepository &m_categoriesRepository;
    ProductsRepository &m_productsRepository;
    Query m_query;        // what the next first-page load starts from
    Query m_listQuery;    // what the list on show was fetched with
    PagedList m_pages;
    ProductList m_products;
    std::vector<CategoryModel> m_categories;
    bool m_categoriesFromCache = false;  // the chips are the copy saved on this device
    QSet<qint64> m_deleting;  // products whose delete is on its way: no second one
};
