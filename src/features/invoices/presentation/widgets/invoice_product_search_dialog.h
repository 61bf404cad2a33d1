#pragma once

#include <QColor>
#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

class QWidget;

// How the invoice editor adds products: a full-screen, searchable list of every product (in stock
// or not), read page by page, each shown with the price the invoice type takes (the buy price
// on purchases and purchase returns, the sell price otherwise). Rows are ticked; the confirm bar
// hands the ticked products to `onSelected` in the order they were ticked. With no products the
// list offers to add one: the product form opens as a full page, and after a save the picker
// opens again.
class InvoiceProductSearchDialog
{
public:
    using OnSelected = std::function<void(const std::vector<nlohmann::json> &products)>;

    // Opens the picker over whatever shows `context` and returns at once.
    static void show(QWidget *context, const QString &type, OnSelected onSelected, const QColor &color);

    // A product's row texts: its name ("غير معروف" without one) and its price as the list shows it.
    static QString extractName(const nlohmann::json &product);
    static QString priceText(const nlohmann::json &product, const QString &type);
};
