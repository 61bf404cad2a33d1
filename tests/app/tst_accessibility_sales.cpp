// What a screen reader finds on the invoices, the invoice editor and its pickers, the expenses and
// the reports, at both window sizes: every text a screen paints (amounts, totals, status chips,
// figure tiles, bars, debts) is read, every control is named and reached with Tab, and every card
// or row that opens something opens it when pressed through the accessibility interface.
#include "core/widgets/app_theme.h"
#include "features/expenses/presentation/widgets/expense_card.h"
#include "features/invoices/presentation/views/create_invoice_view.h"
#include "features/invoices/presentation/views/invoice_details_view.h"
#include "features/invoices/presentation/widgets/invoice_list_item.h"
#include "features/invoices/presentation/widgets/invoice_person_dropdown.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "features/reports/presentation/views/reports_view.h"
#include "kit/ui/accessible_press.h"
#include "support/accessibility_probe.h"
#include "support/accessibility_walk.h"

#include <QPushButton>
#include <QtTest>

namespace {

// Polls until a visible widget of type T stands in one of the shown windows, and gives nullptr
// when none came within `timeoutMs`. Callers use that null as "the screen did not open". The
// pointer is not owned and lasts only as long as the screen that holds the widget.
template<typename T>
T *shownOne(int timeoutMs = 15000)
{
    T *found = nullptr;
    (void)QTest::qWaitFor([&] {
        // The window list is read again on each poll, so a dialog that opens during the wait is
        // searched too.
        for (QWidget *window : a11y::shownWindows()) {
            for (T *w : window->findChildren<T *>()) {
                if (w->isVisible() && a11y::onScreen(w)) {
                    found = w;
                    return true;
                }
            }
            // findChildren() leaves out the object it is called on, so a window that is itself a T
            // needs this test of its own.
            if (auto *self = qobject_cast<T *>(window)) {
                found = self;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

// Runs `action` and waits until walk.opened() differs from what it was just before. The press or
// click has to happen inside `action`: done earlier, its change would already be in `before` and
// the wait would run out after 15 s.
bool opens(AccessibilityWalk &walk, const std::function<void()> &action)
{
    const QString before = walk.opened();
    action();
    return QTest::qWaitFor([&] { return walk.opened() != before; }, 15000);
}

// Opens `screen` as a user gets to it; false when it did not come.
bool openScreen(AccessibilityWalk &walk, const QString &screen)
{
    // The prefix decides the starting point: "invoices", "invoice_opened", "invoice_editor" and
    // both invoice pickers go through the invoices list and wait for a card there before going
    // further.
    if (screen.startsWith(QLatin1String("invoice"))) {
        if (!walk.go(QStringLiteral("invoices")) || !shownOne<InvoiceListItem>())
            return false;
        if (screen == QLatin1String("invoices"))
            return true;
        if (screen == QLatin1String("invoice_opened")) {
            InvoiceListItem *card = shownOne<InvoiceListItem>();
            if (!opens(walk, [&] { a11y::press(card); }))
                return false;
            InvoiceDetailsView *details = shownOne<InvoiceDetailsView>();
            // A finished refresh or no refresh under way is enough, so details that load nothing
            // pass at once, while a first refresh still running is waited for.
            return details && QTest::qWaitFor([&] { return details->refreshesDone() > 0 || !details->isRefreshing(); }, 15000);
        }
        // the editor, as the new-invoice button opens it
        if (!opens(walk, [&] { walk.clickButtonNamed(QStringLiteral("فاتورة جديدة")); }))
            return false;
        CreateInvoiceView *editor = shownOne<CreateInvoiceView>();
        if (!editor)
            return false;
        if (screen == QLatin1String("invoice_editor")) {
            // two products in the cart, so its rows and totals show
            const nlohmann::json &products = walk.app().backend().shop().collection("products");
            // Needs at least two products in the shop's collection; at() throws when an index is
            // missing.
            editor->addItemsToCart({products.at(0), products.at(1)});
            // The cart is ready only at exactly two rows, one for each product added above.
            return QTest::qWaitFor([&] { return editor->cartRows().size() == 2; }, 15000);
        }
        if (screen == QLatin1String("invoice_product_picker"))
            return opens(walk, [&] { editor->openProductPicker(); });
        if (screen == QLatin1String("invoice_person_picker"))
            return opens(walk, [&] { QTest::mouseClick(editor->personDropdown()->field(), Qt::LeftButton); });
        // An unknown name with the invoice prefix fails here instead of reaching the branches
        // below.
        return false;
    }
    if (screen.startsWith(QLatin1String("payment"))) {
        if (!walk.go(QStringLiteral("invoices"))
            || !opens(walk, [&] { walk.clickButtonNamed(QStringLiteral("دفعة على حساب")); }))
            return false;
        if (screen == QLatin1String("payment_form"))
            return true;
        PaymentFormView *form = shownOne<PaymentFormView>();
        // A change seen by opens() is not enough here: the picker counts as open only once a shown
        // window also has a visible widget that can be pressed through accessibility.
        return form && opens(walk, [&] { QTest::mouseClick(form->personField(), Qt::LeftButton); })
            && QTest::qWaitFor([] {
                   for (QWidget *window : a11y::shownWindows()) {
                       for (QWidget *w : window->findChildren<QWidget *>()) {
                           if (hasAccessiblePress(w) && w->isVisible())
                               return true;
                       }
                   }
                   return false;
               }, 15000);
    }
    if (screen.startsWith(QLatin1String("expense"))) {
        if (!walk.go(QStringLiteral("expenses")) || !shownOne<ExpenseCard>())
            return false;
        if (screen == QLatin1String("expenses"))
            return true;
        if (screen == QLatin1String("expense_opened"))
            return opens(walk, [&] { a11y::press(shownOne<ExpenseCard>()); });
        // Whatever else starts with "expense", such as "expense_form", takes the new-expense
        // button.
        return opens(walk, [&] { walk.clickButtonNamed(QStringLiteral("إضافة مصروف")); });
    }
    if (screen.startsWith(QLatin1String("reports"))) {
        // The cast gives null both when the walk did not arrive and when it arrived at another
        // view.
        auto *reports = qobject_cast<ReportsView *>(walk.go(QStringLiteral("reports")));
        if (!reports)
            return false;
        // The end of the name picks the tab: "reports_stock" gives inventoryTab, and a name with
        // none of the three endings, such as "reports_debts", gives debtsTab.
        const int tab = screen.endsWith(QLatin1String("sales"))     ? ReportsView::salesTab
                        : screen.endsWith(QLatin1String("profits")) ? ReportsView::profitsTab
                        : screen.endsWith(QLatin1String("stock"))   ? ReportsView::inventoryTab
                                                                     : ReportsView::debtsTab;
        reports->selectTab(tab);
        // Selecting a tab does not mean its content is there; the body stays null until it is
        // made, so the wait asks for the body of the chosen tab only.
        return QTest::qWaitFor([&] {
            switch (tab) {
            case ReportsView::salesTab: return reports->salesBody() != nullptr;
            case ReportsView::profitsTab: return reports->profitBody() != nullptr;
            case ReportsView::inventoryTab: return reports->inventoryBody() != nullptr;
            default: return reports->debtsBody() != nullptr;
            }
        }, 15000);
    }
    return false;
}

} // namespace

class TestAccessibilitySales : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme is installed once, before the first row. When this check fails, Qt Test runs none
    // of the test functions.
    void initTestCase() { QVERIFY(AppTheme::install(*qApp)); }

    void everyScreenReadsWhatItPaints_data()
    {
        // Each name must be one that openScreen() handles, since its prefix and ending choose the
        // path there.
        AccessibilityWalk::addScreenRows({"invoices", "invoice_opened", "invoice_editor", "invoice_product_picker",
                                          "invoice_person_picker", "payment_form", "payment_person_picker", "expenses",
                                          "expense_opened", "expense_form", "reports_sales", "reports_profits",
                                          "reports_stock", "reports_debts"});
    }
    void everyScreenReadsWhatItPaints()
    {
        QFETCH(QSize, size);
        QFETCH(QString, screen);
        AccessibilityWalk walk(size);
        // The opening is handed over as a callback, so the walk runs it as part of its own check.
        // An empty result means the screen passed; otherwise the text says what was wrong and
        // becomes the failure message.
        const QString wrong = walk.openAndCheck([&] { return openScreen(walk, screen); });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (screen == QLatin1String("expenses")) {
            // an expense card is a button of its own kind
            const QString card = walk.pressOpensWhatAClickOpens(shownOne<ExpenseCard>());
            QVERIFY2(card.isEmpty(), qPrintable(card));
        }
    }
};

QTEST_MAIN(TestAccessibilitySales)
#include "tst_accessibility_sales.moc"
