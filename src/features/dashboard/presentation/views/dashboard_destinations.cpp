/*
 * Lists the shell's nine destinations with their labels, icons and name suffixes, and makes the
 * screen widget for a given one. A lookup uses the enum's value directly as the list index, so the
 * enum and the table must keep the same order. The screens are chosen in a separate switch, so a
 * new destination needs an enum value, a table row and a case here.
 */
#include "features/dashboard/presentation/views/dashboard_destinations.h"

#include "features/categories/presentation/views/categories_view.h"
#include "features/customers/presentation/views/customers_view.h"
#include "features/dashboard/presentation/views/home_content.h"
#include "features/dashboard/presentation/views/placeholder_page.h"
#include "features/expenses/presentation/views/expenses_view.h"
#include "features/invoices/presentation/views/invoice_list_view.h"
#include "features/products/presentation/views/products_view.h"
#include "features/reports/presentation/views/reports_view.h"
#include "features/settings/presentation/views/settings_view.h"
#include "features/suppliers/presentation/views/suppliers_view.h"

const QList<DestinationEntry> &railDestinations()
{
    // Built on the first call and shared from then on, so references to its entries stay valid.
    // The row order is the index: Destination::customers is 3, and its row is the fourth.
    static const QList<DestinationEntry> entries = {
        {Destination::home, QStringLiteral("الرئيسية"), AppIcon::homeFilled, QStringLiteral("home")},
        {Destination::products, QStringLiteral("المنتجات"), AppIcon::inventory, QStringLiteral("products")},
        {Destination::invoices, QStringLiteral("الفواتير"), AppIcon::receipt, QStringLiteral("invoices")},
        {Destination::customers, QStringLiteral("العملاء"), AppIcon::people, QStringLiteral("customers")},
        {Destination::expenses, QStringLiteral("المصاريف"), AppIcon::accountBalance, QStringLiteral("expenses")},
        {Destination::suppliers, QStringLiteral("الموردين"), AppIcon::truck, QStringLiteral("suppliers")},
        {Destination::categories, QStringLiteral("التصنيفات"), AppIcon::category, QStringLiteral("categories")},
        {Destination::reports, QStringLiteral("التقارير"), AppIcon::barChart, QStringLiteral("reports")},
        {Destination::settings, QStringLiteral("الإعدادات"), AppIcon::settings, QStringLiteral("settings")},
    };
    return entries;
}

const DestinationEntry &destinationEntry(Destination destination)
{
    return railDestinations().at(int(destination));
}

// The widget has no parent yet; the caller must place it, as DashboardView does by inserting it in
// its column.
QWidget *createDestinationScreen(Destination destination)
{
    // One line per destination. A feature's screen replaces its placeholder here when it lands.
    switch (destination) {
    case Destination::home:       return new HomeContent;
    case Destination::products:   return new ProductsView;
    case Destination::invoices:   return new InvoiceListView;
    case Destination::customers:  return new CustomersView;
    case Destination::expenses:   return new ExpensesView;
    case Destination::suppliers:  return new SuppliersView;
    case Destination::categories: return new CategoriesView;
    case Destination::reports:    return new ReportsView;
    case Destination::settings:   return new SettingsView;
    }
    // Reached only by a number outside the enum; DashboardView clamps its index to 0 to 8 before
    // the cast.
    return nullptr;
}
