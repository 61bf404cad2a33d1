/*
 * Sets up the product picker as one configuration of InvoiceSearchScreen: its texts, its row
 * callbacks and a page fetcher that reads from ProductsRepository. show() makes the screen, wires
 * its two callbacks and opens it. Confirming passes the ticked products to the caller's
 * onSelected, while the add button leads through the product form and, after a save, back into
 * show() with the same arguments.
 */
#include "features/invoices/presentation/widgets/invoice_product_search_dialog.h"

#include "core/di/service_locator.h"
#include "core/utils/json_text.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/form_page.h"
#include "features/invoices/presentation/bloc/invoice_draft.h"
#include "features/invoices/presentation/widgets/invoice_search_screen.h"
#include "features/products/data/repositories/products_repository.h"
#include "features/products/presentation/views/product_form_view.h"

#include <QPointer>

namespace {

QCoro::Task<InvoiceSearchScreen::Page> fetchProducts(int page, QString search)
{
    // every product, whatever its stock: the editor decides what a sale may take
    auto fetching = sl.get<ProductsRepository>().readProducts(page, std::nullopt, std::nullopt, search);
    ListPage<std::vector<nlohmann::json>> products = co_await std::move(fetching);
    // offline, a next page the cache does not hold fails like the request: no end of the list
    if (page > 1 && products.missing())
        std::rethrow_exception(products.failure);
    // Counted before the move on the next line empties products.rows.
    const std::size_t received = products.rows.size();
    InvoiceSearchScreen::Page result{std::move(products.rows), received};
    co_return result;
}

// The parameters are taken by value because the coroutine is still waiting for the form after the
// callback that started it has returned.
QCoro::Task<> addProductThenReopen(QPointer<QWidget> context, QString type, InvoiceProductSearchDialog::OnSelected onSelected,
                                   QColor color)
{
    if (!context)
        co_return;
    QCoro::Task<bool> form = pushPageOver(context, new ProductFormView());
    const bool saved = co_await form;
    // The opener may be destroyed while the form is open, so the pointer is tested again after the
    // wait.
    if (saved && context)
        InvoiceProductSearchDialog::show(context, type, std::move(onSelected), color);
}

} // namespace

QString InvoiceProductSearchDialog::extractName(const nlohmann::json &product)
{
    return InvoiceDraft::productName(product);
}

QString InvoiceProductSearchDialog::priceText(const nlohmann::json &product, const QString &type)
{
    return jsonTextForm(nlohmann::json(InvoiceDraft::productPrice(product, type))) + QStringLiteral(" $");
}

void InvoiceProductSearchDialog::show(QWidget *context, const QString &type, OnSelected onSelected, const QColor &color)
{
    InvoiceSearchScreen::Options options;
    options.name = QStringLiteral("invoice_product_search");
    options.hint = QStringLiteral("ابحث عن منتج...");
    options.color = color;
    options.icon = AppIcon::inventory;
    options.multiple = true;
    options.noneText = QStringLiteral("لا توجد منتجات");
    options.addLabel = QStringLiteral("إضافة منتج جديد");
    options.idOf = [](const nlohmann::json &product) { return InvoiceDraft::productId(product); };
    options.titleOf = [](const nlohmann::json &product) { return extractName(product); };
    // type is captured by copy, since rows ask for their price after show() has returned.
    options.subtitleOf = [type](const nlohmann::json &product) { return priceText(product, type); };
    auto *screen = new InvoiceSearchScreen(std::move(options), [](int page, QString search) {
        return fetchProducts(page, std::move(search));
    });
    // Copied rather than moved, because the add callback below captures onSelected too.
    screen->onConfirmed = onSelected;
    QPointer<QWidget> opener(context);
    screen->onAddRequested = [opener, type, onSelected, color] {
        addProductThenReopen(opener, type, onSelected, color);
    };
    InvoiceSearchScreen::open(context, screen);
}
