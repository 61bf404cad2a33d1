// The invoice editor's screen against the test back end: what each type shows, the cart rows
// and their dialogs, the discount and the pounds entry on screen, a sale saved with its effect on
// the stock and the customer's debt, an edited sale, a failed save that keeps everything, a
// whole sale made with the keyboard, and the screenshots of all of it.
#include "core/di/service_locator.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/currency_toggle.h"
#include "core/widgets/form_page.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/syp_input_row.h"
#include "core/widgets/ui_helpers.h"
#include "features/invoices/presentation/views/create_invoice_view.h"
#include "features/invoices/presentation/views/invoice_editor_route.h"
#include "features/invoices/presentation/widgets/invoice_cart_item_widget.h"
#include "features/invoices/presentation/widgets/invoice_discount_section.h"
#include "features/invoices/presentation/widgets/invoice_person_dropdown.h"
#include "features/invoices/presentation/widgets/invoice_search_screen.h"
#include "kit/bloc/bloc.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "support/accessibility_probe.h"
#include "support/json_checks.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QAbstractButton>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
const QString kInvoices = QStringLiteral("/api/invoices");

// A product as the picker hands it over.
json productMap(qint64 id, const std::string &name, qint64 quantity, double sell, double buy = 1.0)
{
    return {{"id", id}, {"name", name}, {"quantity", quantity}, {"sell_price", sell}, {"buy_price", buy}};
}
} // namespace

class TestCreateInvoiceView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ScreenFixture> m_screen;
    std::optional<bool> m_result;

    TestBackend &backend() { return m_shop->backend(); }

    CreateInvoiceView *editor() const { return m_screen ? m_screen->window()->findChild<CreateInvoiceView *>() : nullptr; }

    CreateInvoiceView *open(const QString &type, std::optional<InvoiceModel> invoice = std::nullopt, QSize size = {1280, 800},
                            bool inDialog = false)
    {
        m_result.reset();
        auto *host = new QWidget;
        m_screen = std::make_unique<ScreenFixture>(host, size);
        [](std::optional<bool> *result, QWidget *host, QString type, std::optional<InvoiceModel> invoice,
           bool inDialog) -> QCoro::Task<> {
            QPointer<QWidget> alive(host);
            QCoro::Task<bool> opened = openInvoiceEditor(host, std::move(invoice), std::move(type), inDialog);
            const bool saved = co_await opened;
            if (alive)
                *result = saved;
        }(&m_result, host, type, std::move(invoice), inDialog);
        QTest::qWaitFor([this] { return editor() && editor()->isVisible(); }, 5000);
        return editor();
    }

    InvoiceSearchScreen *visibleProductPicker() const
    {
        for (InvoiceSearchScreen *screen : m_screen->window()->findChildren<InvoiceSearchScreen *>(QStringLiteral("invoice_product_search")))
            if (screen->isVisible())
                return screen;
        return nullptr;
    }

    // The first demo customer and the list loaded.
    void waitForPeople()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->personDropdown()->isShowingPlaceholder(), 15000);
    }

    json shopRecord(const std::string &collection, qint64 id) { return *backend().shop().find(collection, id); }

    // Products of the demo shop with at least `minimum` on hand.
    std::vector<json> stockedProducts(int count, qint64 minimum)
    {
        std::vector<json> found;
        for (const json &p : backend().shop().collection("products")) {
            if (p.value("quantity", 0) >= minimum && p.value("deleted_at", json()).is_null())
                found.push_back(backend().shop().productOut(p));
            if (int(found.size()) == count)
                break;
        }
        return found;
    }

    // The invoice as its details reply gives it (the details view opens the editor with it).
    InvoiceModel storedInvoice(qint64 id)
    {
        std::optional<InvoiceModel> read;
        [](std::optional<InvoiceModel> *read, qint64 id) -> QCoro::Task<> {
            QCoro::Task<InvoiceModel> fetching = sl.get<InvoicesRepository>().getInvoiceDetails(id);
            *read = co_await std::move(fetching);
        }(&read, id);
        QTest::qWaitFor([&read] { return read.has_value(); }, 15000);
        return read.value_or(InvoiceModel{});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        QApplication::setQuitOnLastWindowClosed(false);
        InvoiceSearchScreen::setSearchDelay(60ms);
        setAppNotificationDuration(60000ms);
        setAppSnackBarDuration(60000ms);
    }

    void init() { m_shop = std::make_unique<ShopFixture>(); }

    void cleanup()
    {
        // an editor left open is closed, so the opener's coroutine ends
        if (editor())
            closeForm(editor(), false);
        QTest::qWait(20);
        m_screen.reset();
        m_shop.reset();
    }

    void eachType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("person");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<bool>("discount");
        QTest::newRow("sale") << "sale" << "إنشاء فاتورة مبيعات" << "الزبون" << QColor("#059669") << true;
        QTest::newRow("purchase") << "purchase" << "إنشاء فاتورة مشتريات" << "المورد" << QColor("#059669") << false;
        QTest::newRow("sale_return") << "sale_return" << "إنشاء فاتورة مرتجع مبيعات" << "الزبون" << QColor("#EF4444") << false;
        QTest::newRow("purchase_return") << "purchase_return" << "إنشاء فاتورة مرتجع مشتريات" << "المورد" << QColor("#EF4444")
                                         << false;
    }
    // A new invoice of each type: its title, colour, person, the empty cart, the discount of a
    // sale only, the save held back until a person and a line are there; the first products
    // request asks for the products in stock on a sale only.
    void eachType()
    {
        QFETCH(QString, type);
        QFETCH(QColor, accent);
        QFETCH(bool, discount);
        open(type);
        QTEST(editor()->windowTitle(), "title");
        QCOMPARE(editor()->primaryColor(), accent);
        QFETCH(QString, person);
        QCOMPARE(editor()->personDropdown()->heading()->text(), person + QStringLiteral(" المستهدف *"));
        QCOMPARE(editor()->personDropdown()->addLink()->text(), QStringLiteral("إضافة ") + person);
        QVERIFY(editor()->emptyCartLabel()->isVisible());
        QCOMPARE(editor()->emptyCartLabel()->text(), QStringLiteral("السلة فارغة"));
        QCOMPARE(editor()->discountSection() != nullptr, discount);
        QCOMPARE(editor()->totalLabel()->accessibleName(), QStringLiteral("الإجمالي النهائي 0.00 $"));
        QCOMPARE(editor()->saveButton()->text(), QStringLiteral("اعتماد وحفظ الفاتورة"));
        QVERIFY(!editor()->saveButton()->isEnabled());
        waitForPeople();
        QTRY_VERIFY_WITH_TIMEOUT(backend().lastRequestTo(QStringLiteral("/api/products")).has_value(), 15000);
        const HttpRequest products = *backend().lastRequestTo(QStringLiteral("/api/products"));
        QCOMPARE(products.queryValue(QStringLiteral("in_stock")),
                 type == QLatin1String("sale") ? std::optional<QString>(QStringLiteral("1")) : std::nullopt);
        for (const QSize size : {QSize(1280, 800), QSize(960, 700)}) {
            m_screen->resize(size);
            QTest::qWait(50);
            m_screen->screenshot(QStringLiteral("invoice_editor_%1_empty_%2x%3").arg(type).arg(size.width()).arg(size.height()));
        }
        editor()->addItemsToCart({productMap(1, "سكر", 0, 2.5), productMap(2, "شاي", 4, 3.0)});
        // a sale refuses the product without stock
        const int rows = type == QLatin1String("sale") ? 1 : 2;
        QCOMPARE(editor()->cartRows().size(), rows);
        if (type == QLatin1String("sale"))
            QVERIFY(m_screen->notices().contains(QStringLiteral("هذا المنتج غير متوفر بالمستودع")));
        QVERIFY(!editor()->emptyCartLabel()->isVisible());
        QVERIFY(!editor()->saveButton()->isEnabled());
        editor()->choosePerson(1, QStringLiteral("أحد"));
        QVERIFY(editor()->saveButton()->isEnabled());
        for (const QSize size : {QSize(1280, 800), QSize(960, 700)}) {
            m_screen->resize(size);
            QTest::qWait(50);
            m_screen->screenshot(QStringLiteral("invoice_editor_%1_%2x%3").arg(type).arg(size.width()).arg(size.height()));
        }
    }

    // Plus, minus, the bin and the two dialogs of a row; one row's change redraws that row and
    // the totals only.
    void cartRowsAndTheirDialogs()
    {
        open(QStringLiteral("sale"));
        editor()->addItemsToCart({productMap(1, "سكر", 5, 2.5), productMap(2, "شاي", 9, 1.0)});
        InvoiceCartItemWidget *row = editor()->cartRows().front();
        InvoiceCartItemWidget *other = editor()->cartRows().back();
        QCOMPARE(row->objectName(), QStringLiteral("cart_item_1"));
        QCOMPARE(row->priceButton()->accessibleName(), QStringLiteral("تعديل السعر الإفرادي، 2.5 $"));
        QTest::mouseClick(row->minusButton(), Qt::LeftButton);  // at 1: nothing
        QCOMPARE(editor()->draft().cart().front().quantity, 1);
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(row->plusButton(), Qt::LeftButton);
        QCOMPARE(row->quantityButton()->text(), QStringLiteral("5"));
        QTest::mouseClick(row->plusButton(), Qt::LeftButton);
        QVERIFY(m_screen->notices().contains(QStringLiteral("عذراً، الحد الأقصى المتاح هو 5 فقط")));
        QCOMPARE(row->totalLabel()->accessibleName(), QStringLiteral("12.50 $"));
        QCOMPARE(editor()->totalLabel()->accessibleName(), QStringLiteral("الإجمالي النهائي 13.50 $"));
        QCOMPARE(other->quantityButton()->text(), QStringLiteral("1"));
        waitForPeople();

        // the quantity dialog: 6 is over the stock, 0 and empty do nothing, 3 is taken
        // (clicked, not a mouse press: the notice at the top right may lie over the row)
        row->quantityButton()->click();
        QTRY_VERIFY(m_screen->topDialog());
        QDialog *dialog = m_screen->topDialog();
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("cart_edit_field"));
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmDialogConfirm"));
        QCOMPARE(field->text(), QStringLiteral("5"));
        QCOMPARE(field->layoutDirection(), Qt::LeftToRight);  // a number reads left to right as typed
        field->setText(QStringLiteral("6"));
        m_screen->screenshot(QStringLiteral("invoice_editor_quantity_dialog"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        field->setText(QStringLiteral("0"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        field->clear();
        typeText(field, QStringLiteral("3a"));  // only digits are typed
        QCOMPARE(field->text(), QStringLiteral("3"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(editor()->draft().cart().front().quantity, 3);

        // the price dialog: "." and "0" are refused with the message, 0.5 is taken
        row->priceButton()->click();
        QTRY_VERIFY(m_screen->topDialog() && m_screen->topDialog()->isVisible());
        dialog = m_screen->topDialog();
        field = dialog->findChild<QLineEdit *>(QStringLiteral("cart_edit_field"));
        confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmDialogConfirm"));
        QCOMPARE(field->text(), QStringLiteral("2.5"));
        QCOMPARE(field->layoutDirection(), Qt::LeftToRight);  // ".5" never shows as "5."
        // the sign after the figure, "2.5 $": on the field's right
        QLabel *sign = nullptr;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text() == QLatin1String("$"))
                sign = label;
        QVERIFY(sign);
        QVERIFY(sign->mapTo(dialog, QPoint()).x() > field->mapTo(dialog, QPoint()).x());
        m_screen->screenshot(QStringLiteral("invoice_editor_price_dialog"));
        for (const QString &bad : {QStringLiteral("."), QStringLiteral("0"), QString()}) {
            field->setText(bad);
            QTest::mouseClick(confirm, Qt::LeftButton);
            QVERIFY(dialog->isVisible());
        }
        QVERIFY(m_screen->notices().contains(QStringLiteral("يرجى إدخال سعر أكبر من صفر")));
        field->setText(QStringLiteral("0.5"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(editor()->draft().cart().front().price, 0.5);
        QCOMPARE(row->totalLabel()->accessibleName(), QStringLiteral("1.50 $"));
        QCOMPARE(editor()->totalLabel()->accessibleName(), QStringLiteral("الإجمالي النهائي 2.50 $"));

        // the bin removes the line at once; the other row keeps its widget
        row->removeButton()->click();
        QCOMPARE(editor()->cartRows(), QList<InvoiceCartItemWidget *>{other});
        QCOMPARE(editor()->totalLabel()->accessibleName(), QStringLiteral("الإجمالي النهائي 1.00 $"));
    }

    // The discount on screen, the 100 % rule, the pounds mode with its read-only paid field.
    void discountAndPounds()
    {
        open(QStringLiteral("sale"));
        waitForPeople();
        editor()->choosePerson(1, QStringLiteral("أحد"));
        editor()->addItemsToCart({productMap(1, "سكر", 50, 100.0)});
        InvoiceDiscountSection *discount = editor()->discountSection();
        QVERIFY(discount->fixedChip()->isChecked());
        QTest::mouseClick(discount->percentChip(), Qt::LeftButton);
        QVERIFY(discount->percentChip()->isChecked());
        discount->field()->setFocus();
        typeText(discount->field(), QStringLiteral("15-x0"));
        QCOMPARE(discount->field()->text(), QStringLiteral("150"));
        QVERIFY(m_screen->notices().contains(QStringLiteral("نسبة الحسم لا يمكن أن تتجاوز 100%")));
        QCOMPARE(editor()->totalLabel()->accessibleName(), QStringLiteral("الإجمالي النهائي 100.00 $"));
        QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(backend().requestCount(kInvoices), 0);
        discount->field()->setText(QStringLiteral("10"));
        QCOMPARE(editor()->totalLabel()->accessibleName(), QStringLiteral("الإجمالي النهائي 90.00 $"));
        QCOMPARE(discount->subtotalLabel()->accessibleName(), QStringLiteral("100.00 $"));
        m_screen->screenshot(QStringLiteral("invoice_editor_discount"));

        QTest::mouseClick(editor()->currencyToggle()->sypButton(), Qt::LeftButton);
        QVERIFY(editor()->sypInputRow()->isVisible());
        QVERIFY(editor()->paidField()->isReadOnly());
        editor()->poundsField()->setFocus();
        typeText(editor()->poundsField(), QStringLiteral("100000"));
        editor()->rateField()->setFocus();
        typeText(editor()->rateField(), QStringLiteral("13000"));
        QCOMPARE(editor()->poundsField()->text(), QStringLiteral("100,000"));
        QCOMPARE(editor()->paidField()->text(), QStringLiteral("7.69"));
        // the amounts read left to right as typed; the paid amount reads "7.69 $", the sign on its right
        for (QLineEdit *number : {discount->field(), editor()->poundsField(), editor()->rateField(), editor()->paidField()})
            QCOMPARE(number->layoutDirection(), Qt::LeftToRight);
        QLabel *sign = nullptr;
        for (QLabel *label : editor()->paidField()->parentWidget()->findChildren<QLabel *>())
            if (label->text() == QLatin1String("$"))
                sign = label;
        QVERIFY(sign);
        QVERIFY(sign->x() > editor()->paidField()->x());
        editor()->findChild<QScrollArea *>()->ensureWidgetVisible(editor()->saveButton());
        for (const QSize size : {QSize(1280, 800), QSize(960, 700)}) {
            m_screen->resize(size);
            QTest::qWait(50);
            m_screen->screenshot(QStringLiteral("invoice_editor_pounds_%1x%2").arg(size.width()).arg(size.height()));
        }
        QTest::mouseClick(editor()->currencyToggle()->usdButton(), Qt::LeftButton);
        QVERIFY(!editor()->sypInputRow()->isVisible());
        QVERIFY(!editor()->paidField()->isReadOnly());
        QCOMPARE(editor()->paidField()->text(), QStringLiteral("7.69"));
        // 1.25 typed in dollars, then pounds again at the same rate: the field shows what is saved
        editor()->paidField()->setFocus();
        editor()->paidField()->selectAll();
        typeText(editor()->paidField(), QStringLiteral("1.25"));
        QCOMPARE(editor()->draft().paidCents(), 125);
        QTest::mouseClick(editor()->currencyToggle()->sypButton(), Qt::LeftButton);
        QCOMPARE(editor()->paidField()->text(), QStringLiteral("7.69"));
        QCOMPARE(editor()->draft().paidCents(), 769);
    }

    // "نسبة الحسم لا يمكن أن تتجاوز 100%" comes again at every recalculation while the percent
    // stays above 100: a plus press, a price, a line added or removed.
    void theDiscountLimitIsToldAtEveryRecalculation()
    {
        open(QStringLiteral("sale"));
        editor()->addItemsToCart({productMap(1, "سكر", 50, 100.0), productMap(2, "شاي", 50, 1.0)});
        InvoiceDiscountSection *discount = editor()->discountSection();
        QTest::mouseClick(discount->percentChip(), Qt::LeftButton);
        discount->field()->setText(QStringLiteral("150"));
        const QString message = QStringLiteral("نسبة الحسم لا يمكن أن تتجاوز 100%");
        const int first = int(m_screen->notices().count(message));
        QVERIFY(first >= 1);
        InvoiceCartItemWidget *row = editor()->cartRows().front();
        QTest::mouseClick(row->plusButton(), Qt::LeftButton);
        QCOMPARE(int(m_screen->notices().count(message)), first + 1);
        QCOMPARE(editor()->totalLabel()->accessibleName(), QStringLiteral("الإجمالي النهائي 201.00 $"));
        editor()->cartRows().back()->removeButton()->click();
        QCOMPARE(int(m_screen->notices().count(message)), first + 2);
        // at 100 the message is not told again
        discount->field()->setText(QStringLiteral("100"));
        QTest::mouseClick(row->plusButton(), Qt::LeftButton);
        QCOMPARE(int(m_screen->notices().count(message)), first + 2);
        QCOMPARE(editor()->totalLabel()->accessibleName(), QStringLiteral("الإجمالي النهائي 0.00 $"));
    }

    // The row's dialogs refuse a price or a quantity whose line cannot be counted (beyond 13
    // whole digits), with a message; the dialog stays open and the line keeps its value.
    void aLineThatCannotBeCountedIsRefusedInTheRow_data()
    {
        QTest::addColumn<bool>("price");  // the price dialog, else the quantity dialog
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("lineTotal");
        // the line: 2 × 2.5
        QTest::newRow("a price one digit too many") << true << "10000000000000" << false << "5.00 $";
        QTest::newRow("a price whose line passes 13 digits") << true << "5000000000000" << false << "5.00 $";
        QTest::newRow("the widest line") << true << "4999999999999.99" << true << "9999999999999.98 $";
        QTest::newRow("a quantity of 17 digits") << false << "12345678901234567" << false << "5.00 $";
        QTest::newRow("a quantity at the bound") << false << "3999999999999" << true << "9999999999997.50 $";
    }
    void aLineThatCannotBeCountedIsRefusedInTheRow()
    {
        QFETCH(bool, price);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        open(QStringLiteral("purchase"));
        editor()->addItemsToCart({productMap(1, "سكر", 0, 9.0, 2.5), productMap(1, "سكر", 0, 9.0, 2.5)});
        InvoiceCartItemWidget *row = editor()->cartRows().front();
        QCOMPARE(row->totalLabel()->accessibleName(), QStringLiteral("5.00 $"));
        (price ? static_cast<QAbstractButton *>(row->priceButton()) : static_cast<QAbstractButton *>(row->quantityButton()))->click();
        QTRY_VERIFY(m_screen->topDialog() && m_screen->topDialog()->isVisible());
        QDialog *dialog = m_screen->topDialog();
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("cart_edit_field"));
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmDialogConfirm"));
        QVERIFY(field && confirm);
        field->setText(typed);
        QTest::mouseClick(confirm, Qt::LeftButton);
        const QString message = QStringLiteral("مجموع المادة أكبر من أن يُحسب (13 رقماً قبل الفاصلة على الأكثر)");
        if (taken) {
            QTRY_VERIFY(!dialog->isVisible());
            QVERIFY(!m_screen->notices().contains(message));
        } else {
            QVERIFY(dialog->isVisible());
            QVERIFY(m_screen->notices().contains(message));
            QCOMPARE(field->text(), typed);
            m_screen->screenshot(QStringLiteral("invoice_editor_uncountable_line"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmDialogCancel")), Qt::LeftButton);
            QTRY_VERIFY(!dialog->isVisible());
        }
        QTEST(row->totalLabel()->accessibleName(), "lineTotal");
        QCOMPARE(editor()->draft().cart().front().quantity, price || !taken ? 2 : typed.toLongLong());
    }

    // An edited sale with one product on two lines: the lines share its limit on screen too, so
    // the second line's plus is refused once the first holds all the other can leave it.
    void theLinesOfOneProductShareItsLimitOnScreen()
    {
        const std::vector<json> products = stockedProducts(1, 1);
        QCOMPARE(products.size(), std::size_t(1));
        const qint64 productId = products[0]["id"].get<qint64>();
        const qint64 stock = products[0]["quantity"].get<qint64>();
        const json created = backend().shop().insert("invoices", {
            {"type", "sale"}, {"customer_id", 2}, {"number", "S-9001"}, {"total", 9.0}, {"paid", 0.0}, {"remaining", 9.0},
            {"status", "unpaid"}, {"date", "2026-02-03"}, {"payments", json::array()},
            {"items", json::array({{{"product_id", productId}, {"quantity", 2}, {"unit_price", 3.0}, {"total", 6.0}},
                                   {{"product_id", productId}, {"quantity", 1}, {"unit_price", 3.0}, {"total", 3.0}}})}});
        open(QString(), storedInvoice(created["id"].get<qint64>()));
        QCOMPARE(editor()->cartRows().size(), 2);
        InvoiceCartItemWidget *first = editor()->cartRows().front();
        InvoiceCartItemWidget *second = editor()->cartRows().back();
        // all that can go out: the stock and the 3 the invoice held
        for (qint64 i = 2; i < stock + 2; ++i)
            QTest::mouseClick(first->plusButton(), Qt::LeftButton);
        QCOMPARE(editor()->draft().cart().front().quantity, stock + 2);
        QCOMPARE(second->item().stock, 1);
        QTest::mouseClick(second->plusButton(), Qt::LeftButton);
        QCOMPARE(editor()->draft().cart().back().quantity, 1);
        QVERIFY(m_screen->notices().contains(QStringLiteral("عذراً، الحد الأقصى المتاح هو 1 فقط")));
    }

    // The discount's kind chosen as a screen reader chooses it (the chip's "Toggle", which emits no
    // click) is the kind the saved invoice carries, as a click's is; the chip already chosen stays.
    void theDiscountKindToggledThroughTheAccessibilityBus_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("total");
        // 10 off 200.00: 10 % leaves 180.00, 10 $ leaves 190.00
        QTest::newRow("percentage toggled") << "invoice_discount_percentage" << false << "percentage" << 180.0;
        QTest::newRow("percentage clicked") << "invoice_discount_percentage" << true << "percentage" << 180.0;
        QTest::newRow("fixed toggled while chosen") << "invoice_discount_fixed" << false << "fixed" << 190.0;
    }
    void theDiscountKindToggledThroughTheAccessibilityBus()
    {
        QFETCH(QString, chip);
        QFETCH(bool, byClick);
        QFETCH(QString, kind);
        QFETCH(double, total);
        std::vector<json> products = stockedProducts(1, 1);
        QCOMPARE(products.size(), std::size_t(1));
        products[0]["sell_price"] = 200.0;
        open(QStringLiteral("sale"));
        waitForPeople();
        editor()->choosePerson(1, QStringLiteral("أحد"));
        editor()->addItemsToCart(products);
        InvoiceDiscountSection *discount = editor()->discountSection();
        QVERIFY(discount);
        auto *button = discount->findChild<QPushButton *>(chip);
        QVERIFY(button);
        if (byClick)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QVERIFY(a11y::act(button, QAccessibleActionInterface::toggleAction()));
        QCOMPARE(discount->percentChip()->isChecked(), kind == QLatin1String("percentage"));
        QCOMPARE(discount->fixedChip()->isChecked(), kind == QLatin1String("fixed"));
        discount->field()->setText(QStringLiteral("10"));
        QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_result.has_value(), 15000);
        QCOMPARE(*m_result, true);
        const auto post = backend().lastRequestTo(kInvoices);
        QVERIFY(post && post->jsonBody());
        const json sent = *post->jsonBody();
        QCOMPARE(sent.value("discount_type", json()), json(kind.toStdString()));
        QVERIFY(sent.contains("total") && sent["total"].is_number());
        QCOMPARE(sent["total"].get<double>(), total);
    }

    // A sale to a demo customer: three products, one at its whole stock, 10 % off, part paid in
    // pounds. The back end lowers the stock and raises the debt by what is left; the editor
    // closes with true after showing the success.
    void aSavedSaleChangesStockAndDebt()
    {
        const std::vector<json> products = stockedProducts(3, 3);
        QCOMPARE(products.size(), std::size_t(3));
        const qint64 customerId = 1;
        const double debtBefore = shopRecord("customers", customerId).value("debt", 0.0);
        open(QStringLiteral("sale"));
        waitForPeople();
        QTest::mouseClick(editor()->personDropdown()->field(), Qt::LeftButton);
        InvoiceSearchScreen *people = nullptr;
        QTRY_VERIFY((people = m_screen->window()->findChild<InvoiceSearchScreen *>()) && !people->rows().empty()
                    && !people->isLoading());
        int index = -1;
        for (std::size_t i = 0; i < people->rows().size(); ++i)
            if (people->rows()[i].value("id", 0) == customerId)
                index = int(i);
        QVERIFY(index >= 0);
        m_screen->screenshot(QStringLiteral("invoice_editor_person_picker"));
        people->activate(index);
        QTRY_COMPARE(editor()->draft().personId(), std::optional<qint64>(customerId));
        QVERIFY(editor()->personDropdown()->shownName() != QStringLiteral("اختر من القائمة..."));

        editor()->addItemsToCart(products);
        // the first one up to its whole stock
        const qint64 stock0 = products[0].value("quantity", 0);
        InvoiceCartItemWidget *first = editor()->cartRows().front();
        for (qint64 i = 1; i < stock0; ++i)
            QTest::mouseClick(first->plusButton(), Qt::LeftButton);
        QCOMPARE(editor()->draft().cart().front().quantity, stock0);
        QTest::mouseClick(editor()->discountSection()->percentChip(), Qt::LeftButton);
        editor()->discountSection()->field()->setText(QStringLiteral("10"));
        QTest::mouseClick(editor()->currencyToggle()->sypButton(), Qt::LeftButton);
        editor()->rateField()->setText(QStringLiteral("13,000"));
        editor()->poundsField()->setText(QStringLiteral("26,000"));
        QCOMPARE(editor()->paidField()->text(), QStringLiteral("2.00"));
        const qint64 total = editor()->draft().totalCents().value_or(0);
        QVERIFY(total > 200);
        QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_result.has_value(), 15000);
        QCOMPARE(*m_result, true);
        QVERIFY(m_screen->notices().contains(QStringLiteral("تم حفظ الفاتورة بنجاح")));

        const std::optional<HttpRequest> request = backend().lastRequestTo(kInvoices);
        QVERIFY(request && request->jsonBody());
        const json sent = *request->jsonBody();
        QCOMPARE(fieldOf(sent, "customer_id"), json(customerId));
        QCOMPARE(fieldOf(sent, "type"), json("sale"));
        QCOMPARE(fieldOf(sent, "total"), json(double(total) / 100));
        QCOMPARE(fieldOf(sent, "paid"), json(2.0));
        QCOMPARE(fieldOf(sent, "status"), json("partial"));
        QCOMPARE(fieldOf(sent, "discount_type"), json("percentage"));
        QCOMPARE(fieldOf(sent, "note"), json("دُفع بالسوري: 26,000 ل.س (سعر الصرف: 13,000)"));
        QCOMPARE(fieldOf(sent, "date"), json(QDate::currentDate().toString(Qt::ISODate).toStdString()));
        QCOMPARE(fieldOf(sent, "items").size(), std::size_t(3));
        QCOMPARE(fieldOf(itemOf(fieldOf(sent, "items"), 0), "quantity"), json(stock0));

        QCOMPARE(shopRecord("products", products[0]["id"].get<qint64>()).value("quantity", -1), 0);
        QCOMPARE(shopRecord("products", products[1]["id"].get<qint64>()).value("quantity", -1),
                 products[1]["quantity"].get<qint64>() - 1);
        const double debtAfter = shopRecord("customers", customerId).value("debt", 0.0);
        QCOMPARE(qRound64((debtAfter - debtBefore) * 100), total - 200);
    }

    // An edited sale: prefilled, its quantity raised to the stock plus what it held, sent back
    // with its own id and date text.
    void anEditedSale()
    {
        const std::vector<json> products = stockedProducts(1, 2);
        const qint64 productId = products[0]["id"].get<qint64>();
        const qint64 stock = products[0]["quantity"].get<qint64>();
        const json created = backend().shop().insert("invoices", {
            {"type", "sale"}, {"customer_id", 2}, {"number", "S-9000"}, {"total", 6.0}, {"paid", 0.0}, {"remaining", 6.0},
            {"status", "unpaid"}, {"date", "2026-02-03"}, {"payments", json::array()},
            {"items", json::array({{{"product_id", productId}, {"quantity", 2}, {"unit_price", 3.0}, {"total", 6.0}}})}});
        const qint64 id = created["id"].get<qint64>();
        open(QString(), storedInvoice(id), {1280, 800}, true);
        QCOMPARE(editor()->windowTitle(), QStringLiteral("تعديل فاتورة مبيعات"));
        QCOMPARE(editor()->saveButton()->text(), QStringLiteral("حفظ التعديلات"));
        QVERIFY(editor()->discountSection());
        waitForPeople();
        QVERIFY(editor()->personDropdown()->shownName() != QStringLiteral("اختر من القائمة..."));
        QCOMPARE(editor()->draft().cart().front().stock, stock + 2);
        InvoiceCartItemWidget *row = editor()->cartRows().front();
        for (qint64 i = 2; i < stock + 2; ++i)
            QTest::mouseClick(row->plusButton(), Qt::LeftButton);
        QCOMPARE(editor()->draft().cart().front().quantity, stock + 2);
        QTest::mouseClick(row->plusButton(), Qt::LeftButton);
        QCOMPARE(editor()->draft().cart().front().quantity, stock + 2);
        m_screen->screenshot(QStringLiteral("invoice_editor_edit_sale_dialog"));
        QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_result.has_value(), 15000);
        QCOMPARE(*m_result, true);
        QVERIFY(m_screen->notices().contains(QStringLiteral("تم تعديل الفاتورة بنجاح")));
        const std::optional<HttpRequest> put = backend().lastRequestTo(kInvoices + QStringLiteral("/") + QString::number(id));
        QVERIFY(put && put->jsonBody());
        QCOMPARE(put->method, QByteArray("PUT"));
        QCOMPARE(fieldOf(*put->jsonBody(), "date"), json("2026-02-03"));
        QCOMPARE(shopRecord("products", productId).value("quantity", -1), 0);
        QCOMPARE(storedInvoice(id).items.front().quantity, stock + 2);
    }

    // A stored line below 1 (a quantity of 0 or less, as the back end may hold one) is raised by
    // "+" to 1, the least a line holds, and from there one at a time; never refused in silence.
    void plusRaisesALineBelowOneToOne_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QSize>("size");
        QTest::newRow("sale at -3, wide") << "sale" << -3 << QSize(1280, 800);
        QTest::newRow("sale at -3, narrow") << "sale" << -3 << QSize(960, 700);
        QTest::newRow("sale at 0, narrow") << "sale" << 0 << QSize(960, 700);
        QTest::newRow("purchase at -3, wide") << "purchase" << -3 << QSize(1280, 800);
    }

    void plusRaisesALineBelowOneToOne()
    {
        QFETCH(QString, type);
        QFETCH(int, quantity);
        QFETCH(QSize, size);
        const std::vector<json> products = stockedProducts(1, 6);
        QVERIFY(!products.empty());
        const qint64 productId = valueAs<qint64>(fieldOf(products.front(), "id")).value_or(0);
        const bool sale = type == QLatin1String("sale");
        const json created = backend().shop().insert("invoices", {
            {"type", type.toStdString()}, {sale ? "customer_id" : "supplier_id", 2}, {"number", "X-9300"},
            {"total", 3.0 * quantity}, {"paid", 0.0}, {"remaining", 3.0 * quantity}, {"status", "unpaid"},
            {"date", "2026-02-05"}, {"payments", json::array()},
            {"items", json::array({{{"product_id", productId}, {"quantity", quantity}, {"unit_price", 3.0},
                                    {"total", 3.0 * quantity}}})}});
        open(QString(), storedInvoice(valueAs<qint64>(fieldOf(created, "id")).value_or(0)), size, true);
        QVERIFY(editor());
        QCOMPARE(editor()->cartRows().size(), 1);
        QCOMPARE(editor()->draft().cart().front().quantity, qint64(quantity));
        InvoiceCartItemWidget *row = editor()->cartRows().front();
        row->plusButton()->click();
        QCOMPARE(editor()->draft().cart().front().quantity, qint64(1));
        QCOMPARE(row->quantityButton()->text(), QStringLiteral("1"));
        QCOMPARE(row->totalLabel()->accessibleName(), QStringLiteral("3.00 $"));
        row->plusButton()->click();
        QCOMPARE(editor()->draft().cart().front().quantity, qint64(2));
        QVERIFY2(m_screen->notices().isEmpty(), qPrintable(m_screen->notices().join(QLatin1Char('\n'))));
    }

    // The note of an invoice paid in pounds is the only record of the pounds and the rate: an
    // edit sends it back unchanged, unless a new pounds entry replaces it.
    void anEditKeepsTheNoteUnlessNewPoundsReplaceIt_data()
    {
        QTest::addColumn<QString>("pounds");  // empty: saved as opened, in dollars
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("note");    // what the back end holds after the save
        QTest::addColumn<double>("paid");
        QTest::newRow("saved unchanged") << QString() << QString()
                                         << QStringLiteral("دُفع بالسوري: 130,000 ل.س (سعر الصرف: 13,000)") << 10.0;
        QTest::newRow("a new pounds entry") << QStringLiteral("195,000") << QStringLiteral("13,000")
                                            << QStringLiteral("دُفع بالسوري: 195,000 ل.س (سعر الصرف: 13,000)") << 15.0;
    }

    void anEditKeepsTheNoteUnlessNewPoundsReplaceIt()
    {
        QFETCH(QString, pounds);
        QFETCH(QString, rate);
        QFETCH(QString, note);
        QFETCH(double, paid);
        const std::vector<json> products = stockedProducts(1, 2);
        const qint64 productId = products[0]["id"].get<qint64>();
        const json created = backend().shop().insert("invoices", {
            {"type", "sale"}, {"customer_id", 2}, {"number", "S-9200"}, {"total", 20.0}, {"paid", 10.0}, {"remaining", 10.0},
            {"status", "partial"}, {"date", "2026-02-04"}, {"payments", json::array()},
            {"note", "دُفع بالسوري: 130,000 ل.س (سعر الصرف: 13,000)"},
            {"items", json::array({{{"product_id", productId}, {"quantity", 2}, {"unit_price", 10.0}, {"total", 20.0}}})}});
        const qint64 id = created["id"].get<qint64>();
        const InvoiceModel stored = storedInvoice(id);
        QCOMPARE(stored.note, QStringLiteral("دُفع بالسوري: 130,000 ل.س (سعر الصرف: 13,000)"));
        open(QString(), stored, {1280, 800}, true);
        waitForPeople();
        if (!pounds.isEmpty()) {
            editor()->setUsd(false);
            editor()->poundsField()->setText(pounds);
            editor()->rateField()->setText(rate);
        }
        QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_result.has_value(), 15000);
        QCOMPARE(*m_result, true);
        const HttpRequest put = *backend().lastRequestTo(kInvoices + QStringLiteral("/") + QString::number(id));
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE((*put.jsonBody())["note"], json(note.toStdString()));
        QCOMPARE((*put.jsonBody())["paid"], json(paid));
        QCOMPARE(shopRecord("invoices", id)["note"], json(note.toStdString()));
        QCOMPARE(shopRecord("invoices", id)["paid"], json(paid));
    }

    // While a save runs the editor cannot be left, by its back arrow or by Esc: the refusal that
    // comes is shown in it, with everything kept, and its opener hears nothing before the answer.
    void aSaveCannotBeLeftWhileItRuns_data()
    {
        QTest::addColumn<bool>("inDialog");
        QTest::newRow("page") << false;
        QTest::newRow("dialog") << true;
    }

    void aSaveCannotBeLeftWhileItRuns()
    {
        QFETCH(bool, inDialog);
        open(QStringLiteral("purchase"), std::nullopt, inDialog ? QSize(1280, 800) : QSize(960, 700), inDialog);
        waitForPeople();
        editor()->choosePerson(1, QStringLiteral("مورد"));
        editor()->addItemsToCart({productMap(1, "سكر", 0, 9.0, 2.0)});
        Fault slowRefusal = Fault::reply(R"({"message":"الكمية غير صالحة"})", 422);
        slowRefusal.delayMs = 1500;
        backend().script("POST", kInvoices, slowRefusal);
        QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(editor()->isBusy());
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : editor()->window(), Qt::Key_Escape);
        QTest::keyClick(editor()->window(), Qt::Key_Escape);
        QTest::mouseClick(editor()->bar()->backButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!m_result.has_value());
        QVERIFY(editor() && editor()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->isBusy(), 15000);
        QVERIFY(m_screen->notices().contains(QStringLiteral("الكمية غير صالحة")));
        QVERIFY(!m_result.has_value());
        QCOMPARE(editor()->draft().cart().size(), std::size_t(1));
        // the answer is in: the arrow leaves again, without a result
        QVERIFY(editor()->bar()->backButton()->isEnabled());
        QTest::mouseClick(editor()->bar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_result.has_value(), 5000);
        QCOMPARE(*m_result, false);
    }

    // A failed save keeps everything and lets the user save again; while a save runs the button
    // takes no second press.
    void aFailedSaveKeepsEverything()
    {
        open(QStringLiteral("purchase"));
        waitForPeople();
        editor()->choosePerson(1, QStringLiteral("مورد"));
        editor()->addItemsToCart({productMap(1, "سكر", 0, 9.0, 2.0)});
        editor()->paidField()->setFocus();
        typeText(editor()->paidField(), QStringLiteral("1.5"));
        Fault slowFailure = Fault::reply(R"({"message":"المورد غير موجود حالياً"})", 422);
        slowFailure.delayMs = 400;
        backend().script("POST", kInvoices, slowFailure);
        QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(editor()->isBusy());
        QVERIFY(!editor()->saveButton()->isEnabled());
        editor()->save();  // a second press while it runs
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->isBusy(), 15000);
        QCOMPARE(backend().requestCount(kInvoices), 1);
        QVERIFY(m_screen->notices().contains(QStringLiteral("المورد غير موجود حالياً")));
        QVERIFY(!m_result.has_value());
        QCOMPARE(editor()->draft().cart().size(), std::size_t(1));
        QCOMPARE(editor()->paidField()->text(), QStringLiteral("1.5"));
        QVERIFY(editor()->saveButton()->isEnabled());
        // more than the total is refused before anything is sent
        editor()->paidField()->setFocus();
        editor()->paidField()->selectAll();
        typeText(editor()->paidField(), QStringLiteral("9.5"));
        QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
        QVERIFY(m_screen->notices().contains(QStringLiteral("المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الفاتورة")));
        QTest::qWait(100);
        QCOMPARE(backend().requestCount(kInvoices), 1);
    }

    // A whole sale with the keyboard only: the person picker from the field, the product picker
    // from its button (or Ctrl+F), rows ticked with Space and confirmed with Ctrl+Enter, the
    // quantity raised with its plus button reached by Tab, and Ctrl+S.
    void aSaleMadeWithTheKeyboard()
    {
        open(QStringLiteral("sale"));
        waitForPeople();
        editor()->personDropdown()->field()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(editor()->personDropdown()->field(), Qt::Key_Space);
        InvoiceSearchScreen *people = nullptr;
        QTRY_VERIFY((people = m_screen->window()->findChild<InvoiceSearchScreen *>()) && !people->rows().empty()
                    && !people->isLoading());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(people->searchField()));
        QTest::keyClick(people->searchField(), Qt::Key_Return);  // the first row
        QTRY_VERIFY(editor()->draft().personId().has_value());
        // the page closed, the keyboard is on the field again
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor()->personDropdown()->field()));

        // Enter presses the focused button (the editor is a page here, not in a dialog)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor()->addProductsButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        InvoiceSearchScreen *products = nullptr;
        QTRY_VERIFY((products = m_screen->window()->findChild<InvoiceSearchScreen *>(QStringLiteral("invoice_product_search")))
                    && products->rows().size() >= 3 && !products->isLoading());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(products->searchField()));
        QTest::keyClick(products->searchField(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(products->ticked(), (std::vector<int>{0, 2}));
        // watched, not compared by address: the next picker may be made where this one was
        const QPointer<InvoiceSearchScreen> first = products;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(editor()->draft().cart().size() + editor()->draft().cart().empty(), std::size_t(2));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor()->addProductsButton()));
        // the picker again, left with Escape: the keyboard is back on the add button
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        InvoiceSearchScreen *again = nullptr;
        QTRY_VERIFY((again = visibleProductPicker()) && (first.isNull() || again != first));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(again->searchField()));
        QTest::keyClick(again->searchField(), Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor()->addProductsButton()));

        // Tab from the add button reaches every control of the rows, the discount, the payment
        QList<QWidget *> reached;
        editor()->addProductsButton()->setFocus(Qt::TabFocusReason);
        QWidget *start = QApplication::focusWidget();
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                break;
            reached << QApplication::focusWidget();
        }
        InvoiceCartItemWidget *row = editor()->cartRows().front();
        for (QWidget *w : QList<QWidget *>{row->priceButton(), row->minusButton(), row->quantityButton(), row->plusButton(),
                                           row->removeButton(), editor()->discountSection()->percentChip(),
                                           editor()->discountSection()->field(), editor()->currencyToggle()->sypButton(),
                                           editor()->paidField(), editor()->saveButton()})
            QVERIFY2(reached.contains(w), qPrintable(w->objectName() + QStringLiteral(" not reached by Tab")));
        row->plusButton()->setFocus(Qt::TabFocusReason);
        const qint64 before = editor()->draft().cart().front().quantity;
        QTest::keyClick(row->plusButton(), Qt::Key_Space);
        QCOMPARE(editor()->draft().cart().front().quantity, std::min(before + 1, editor()->draft().cart().front().stock));
        row->minusButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row->minusButton(), Qt::Key_Return);
        QTRY_COMPARE(editor()->draft().cart().front().quantity, before);
        QTest::keyClick(editor(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(m_result.has_value(), 15000);
        QCOMPARE(*m_result, true);
    }

    // The editor as the desktop opens it, in its dialog: the focus starts on the person field, and
    // Tab walks the form's controls only, each once, in the order they stand (the person, every
    // control of each line, the add button, the discount, the payment, the save, the back arrow),
    // with no stop on a control that shows nothing; Shift+Tab walks it backwards.
    void theTabOrderOfTheOpenedEditor_data()
    {
        QTest::addColumn<bool>("usd");
        QTest::newRow("dollars") << true;
        QTest::newRow("pounds") << false;
    }

    void theTabOrderOfTheOpenedEditor()
    {
        QFETCH(bool, usd);
        open(QStringLiteral("sale"), std::nullopt, {1280, 800}, true);
        waitForPeople();
        CreateInvoiceView *e = editor();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(e->personDropdown()->field()));
        // the person picker, picked with Enter: the editor's window has the keyboard again, on the field
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        InvoiceSearchScreen *people = nullptr;
        QTRY_VERIFY((people = m_screen->window()->findChild<InvoiceSearchScreen *>()) && !people->rows().empty()
                    && !people->isLoading());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(people->searchField()));
        QTest::keyClick(people->searchField(), Qt::Key_Return);
        QTRY_VERIFY(e->draft().personId().has_value());
        QTRY_COMPARE(QApplication::activeWindow(), e->window());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(e->personDropdown()->field()));
        e->addItemsToCart({productMap(1, "سكر", 5, 2.5), productMap(2, "شاي", 9, 1.0)});
        e->setUsd(usd);
        QList<QWidget *> expected{e->personDropdown()->addLink(), e->personDropdown()->field()};
        for (InvoiceCartItemWidget *row : e->cartRows())
            expected << row->priceButton() << row->minusButton() << row->quantityButton() << row->plusButton()
                     << row->removeButton();
        expected << e->addProductsButton() << e->discountSection()->percentChip() << e->discountSection()->fixedChip()
                 << e->discountField() << e->currencyToggle()->usdButton() << e->currencyToggle()->sypButton();
        if (!usd)
            expected << e->poundsField() << e->rateField();
        expected << e->paidField() << e->saveButton();

        e->personDropdown()->addLink()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> forward{QApplication::focusWidget()};
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == forward.front())
                break;
            forward << QApplication::focusWidget();
        }
        QStringList names;
        for (QWidget *w : forward)
            names << (w ? w->objectName() + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("none"));
        // the back arrow closes the ring; nothing else but the expected controls, in their order
        QVERIFY2(!forward.isEmpty() && qobject_cast<QAbstractButton *>(forward.back()) && e->bar()->isAncestorOf(forward.back()),
                 qPrintable(names.join(QStringLiteral(", "))));
        QCOMPARE(forward.mid(0, forward.size() - 1), expected);

        QList<QWidget *> backward;
        for (int i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            backward.prepend(QApplication::focusWidget());
        }
        QCOMPARE(backward, forward);
    }

    // In its desktop dialog the editor's messages show over the dialog, not under it in the main
    // window; the success given as the dialog closes stays to be read over the main window.
    void theNoticesOfTheEditorsDialogShowOverIt()
    {
        const auto noticeWindow = [](const QString &message) -> QWidget * {
            for (QWidget *top : QApplication::topLevelWidgets())
                for (QLabel *label : top->findChildren<QLabel *>(QStringLiteral("appNotificationMessage")))
                    if (label->text() == message && label->isVisibleTo(label->window()) && label->window()->isVisible())
                        return label->window();
            return nullptr;
        };
        open(QStringLiteral("sale"), std::nullopt, {1280, 800}, true);
        QVERIFY(editor()->window() != m_screen->window());
        editor()->addItemsToCart({productMap(1, "سكر", 0, 2.5)});
        QTRY_COMPARE(noticeWindow(QStringLiteral("هذا المنتج غير متوفر بالمستودع")), editor()->window());

        editor()->choosePerson(1, QStringLiteral("زبون"));
        editor()->addItemsToCart(stockedProducts(1, 1));
        QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_result.has_value(), 15000);
        QTRY_COMPARE(noticeWindow(QStringLiteral("تم حفظ الفاتورة بنجاح")), static_cast<QWidget *>(m_screen->window()));
    }

    // A long cart at both sizes, the editor inside the desktop dialog frame.
    void aLongCart()
    {
        std::vector<json> many;
        for (int i = 1; i <= 40; ++i)
            many.push_back(productMap(i, "منتج طويل الاسم رقم " + std::to_string(i) + " من القائمة الموسعة", 100, 1.25 * i));
        open(QStringLiteral("purchase_return"), std::nullopt, {1280, 800}, true);
        editor()->addItemsToCart(many);
        QCOMPARE(editor()->cartRows().size(), 40);
        QCOMPARE(editor()->totalLabel()->accessibleName(), QStringLiteral("الإجمالي النهائي 40.00 $"));
        m_screen->screenshot(QStringLiteral("invoice_editor_long_cart_dialog_1280x800"));
        closeForm(editor(), false);
        QTest::qWait(20);
        m_screen.reset();
        open(QStringLiteral("sale"), std::nullopt, {960, 700});
        editor()->addItemsToCart(many);
        m_screen->screenshot(QStringLiteral("invoice_editor_long_cart_960x700"));
    }
};

QTEST_MAIN(TestCreateInvoiceView)
#include "tst_create_invoice_view.moc"
