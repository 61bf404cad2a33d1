// The invoice details against the test back end: what the page and the panel form show, the
// refresh after opening (from the cache, failing, not overlapping), the discount card, the pay
// button and a payment that changes the invoice, the delete with its dialog and outcomes.
#include "core/di/service_locator.h"
#include "core/network/dio_client.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/ui_helpers.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/invoices/presentation/views/create_invoice_view.h"
#include "features/invoices/presentation/views/invoice_details_view.h"
#include "features/invoices/presentation/widgets/invoice_lines_view.h"
#include "features/invoices/utils/invoice_pdf_helper.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/pull_to_refresh.h"
#include "support/accessibility_probe.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

using nlohmann::json;
Q_DECLARE_METATYPE(nlohmann::json)
using namespace std::chrono_literals;

namespace {

const QString kPath = QStringLiteral("/api/invoices/");

Fault delayed(int ms)
{
    Fault fault;
    fault.delayMs = ms;
    return fault;
}

} // namespace

class TestInvoiceDetailsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ScreenFixture> m_screen;
    QPointer<InvoiceDetailsView> m_view;
    QTemporaryDir m_dir;
    QString m_desktop;

    TestBackend &backend() { return m_shop->backend(); }

    // An invoice of the shop, as the list would hand it over (lines and all).
    InvoiceModel seeded(qint64 id)
    {
        const auto invoice = backend().shop().find("invoices", id);
        if (!invoice)
            qFatal("no invoice %lld in the demo shop", id);
        return InvoiceModel::fromJson(backend().shop().invoiceOut(*invoice));
    }

    // Adds an invoice to the shop and returns it as handed over.
    InvoiceModel added(json invoice)
    {
        return InvoiceModel::fromJson(backend().shop().insert("invoices", std::move(invoice)));
    }

    InvoiceDetailsView *open(const InvoiceModel &invoice, bool embedded, QSize size = {960, 700},
                             std::function<void()> onDeleted = {})
    {
        m_view = new InvoiceDetailsView(invoice, embedded, std::move(onDeleted));
        m_screen = std::make_unique<ScreenFixture>(m_view, size);
        return m_view;
    }

    void waitRefreshed(int times = 1)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_view && m_view->refreshesDone() >= times, 15000);
    }

    void trigger(const QString &item)
    {
        QVERIFY(m_view->menu());
        auto *action = m_view->menu()->findChild<QAction *>(QStringLiteral("invoice_menu_") + item);
        QVERIFY(action);
        action->trigger();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        QApplication::setQuitOnLastWindowClosed(false);
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
        // the PDFs go to this desktop folder
        QVERIFY(m_dir.isValid());
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        m_desktop = m_dir.filePath(QStringLiteral("home/Desktop"));
    }

    void init()
    {
        QVERIFY(QDir().mkpath(m_desktop));
        m_shop = std::make_unique<ShopFixture>();
        if (!sl.isRegistered<InvoicesRepository>()) {
            sl.resetForTesting();
            QCoro::waitFor(initServiceLocator());
        }
    }

    void cleanup()
    {
        m_screen.reset();
        m_shop.reset();
        QDir(m_dir.filePath(QStringLiteral("home"))).removeRecursively();
    }

    void showsTheInvoice()
    {
        // S-1002 in the demo shop: a partly paid sale with lines and one payment
        const InvoiceModel invoice = seeded(2);
        open(invoice, false);
        waitRefreshed();
        QCOMPARE(backend().requestCount(kPath + QStringLiteral("2")), 1);
        QCOMPARE(m_view->appBar()->title(), invoice.number);
        QCOMPARE(m_view->appBar()->subtitle(), invoice.date.left(10));
        QCOMPARE(m_view->findChild<QWidget *>(QStringLiteral("invoice_person"))->property("text").toString().isEmpty(),
                 false);
        QCOMPARE(m_view->lineTexts().size(), int(invoice.items.size()));
        const InvoiceItem &first = m_view->currentInvoice().items.front();
        QCOMPARE(m_view->linesView()->rowKeys().front(), QStringLiteral("invoice_item_%1").arg(first.productId));
        QCOMPARE(m_view->lineTexts().front(),
                 QStringLiteral("%1 | %2 وحدة | %3 $").arg(first.productName).arg(first.quantity).arg(first.price, 0, 'f', 2));
        QCOMPARE(m_view->totalTexts(),
                 QStringList({QStringLiteral("الصافي النهائي | %1").arg(invoice.total, 0, 'f', 2),
                              QStringLiteral("المدفوع | %1").arg(invoice.paid, 0, 'f', 2),
                              QStringLiteral("المتبقي | %1").arg(invoice.remaining, 0, 'f', 2)}));
        // no toolbar on the page: its PDF is in the menu, which has the five entries
        QVERIFY(!m_view->shareButton());
        QStringList entries;
        for (QAction *action : m_view->menu()->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(entries, QStringList({QStringLiteral("تعديل الفاتورة"), QStringLiteral("-"),
                                       QStringLiteral("مشاركة الفاتورة"), QStringLiteral("طباعة / معاينة"),
                                       QStringLiteral("-"), QStringLiteral("حذف الفاتورة")}));
        m_screen->screenshot(QStringLiteral("invoice_details_page_960"));
    }

    // The painted lines reach the accessibility tree one by one, on the page and in the side
    // panel: each with its name, its quantity, its unit price and its amount.
    void eachLineIsReadOnItsOwn_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QSize>("size");
        QTest::newRow("page") << false << QSize(960, 700);
        QTest::newRow("side panel") << true << QSize(380, 700);
    }
    void eachLineIsReadOnItsOwn()
    {
        QFETCH(bool, embedded);
        QFETCH(QSize, size);
        // 3 × 2.50 with its total given, and 2 × 1.25 without one: 7.50 and 2.50
        const InvoiceModel invoice = added(
            {{"number", "S-7700"}, {"type", "sale"}, {"customer_id", 1}, {"total", 10.0}, {"paid", 0.0},
             {"remaining", 10.0}, {"status", "unpaid"}, {"date", "2026-01-10"},
             {"items", json::array({{{"product_id", 1}, {"product_name", "سكر ناعم"}, {"quantity", 3}, {"price", 2.5},
                                     {"total", 7.5}},
                                    {{"product_id", 2}, {"product_name", "شاي أخضر"}, {"quantity", 2}, {"price", 1.25},
                                     {"total", 0}}})}});
        open(invoice, embedded, size);
        waitRefreshed();
        // the details reply names each line by its product
        const auto productName = [this](qint64 id) {
            const auto product = backend().shop().find("products", id);
            return product ? QString::fromStdString(product->value("name", std::string())) : QString();
        };
        InvoiceLinesView *lines = m_view->linesView();
        QVERIFY(lines);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(lines);
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("بنود الفاتورة"));
        QCOMPARE(list->childCount(), 2);
        QVERIFY(!productName(1).isEmpty() && !productName(2).isEmpty());
        const QList<QStringList> expected{
            {productName(1), QStringLiteral("3 وحدة"), QStringLiteral("2.50 $"), QStringLiteral("7.50 $")},
            {productName(2), QStringLiteral("2 وحدة"), QStringLiteral("1.25 $"), QStringLiteral("2.50 $")}};
        const QRect shown(lines->mapToGlobal(QPoint(0, 0)), lines->size());
        for (int i = 0; i < 2; ++i) {
            QAccessibleInterface *line = list->child(i);
            QVERIFY(line && line->isValid());
            QCOMPARE(line->parent(), list);
            QCOMPARE(list->indexOfChild(line), i);
            QCOMPARE(line->role(), QAccessible::ListItem);
            QVERIFY(!line->state().invisible);
            const QString said = line->text(QAccessible::Name);
            for (const QString &part : expected[i])
                QVERIFY2(said.contains(part), qPrintable(said + QStringLiteral(" lacks ") + part));
            // where the line is painted, one under the other
            QVERIFY(shown.contains(line->rect()));
            QCOMPARE(list->childAt(line->rect().center().x(), line->rect().center().y()), line);
        }
        QVERIFY(list->child(0)->rect().bottom() < list->child(1)->rect().top());
        // and walked from the window, as a screen reader walks it
        const QStringList heard = a11y::spokenTexts(m_screen->window());
        for (const QStringList &line : expected) {
            QVERIFY2(std::any_of(heard.begin(), heard.end(),
                                 [&](const QString &text) { return text.contains(line[0]) && text.contains(line[3]); }),
                     qPrintable(line[0]));
        }
    }

    // The badge: the status in lower case, partial and unpaid by name, anything else paid.
    void statusBadge_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("partial") << "partial" << "جزئي" << QColor(0xD9, 0x77, 0x06) << QColor(0xFE, 0xF3, 0xC7);
        QTest::newRow("PARTIAL") << "PARTIAL" << "جزئي" << QColor(0xD9, 0x77, 0x06) << QColor(0xFE, 0xF3, 0xC7);
        QTest::newRow("Unpaid") << "Unpaid" << "غير مدفوع" << QColor(0xEF, 0x44, 0x44) << QColor(0xFE, 0xE2, 0xE2);
        QTest::newRow("paid") << "paid" << "مدفوع" << QColor(0x05, 0x96, 0x69) << QColor(0xD1, 0xFA, 0xE5);
        QTest::newRow("empty") << "" << "مدفوع" << QColor(0x05, 0x96, 0x69) << QColor(0xD1, 0xFA, 0xE5);
        QTest::newRow("unknown") << "overdue" << "مدفوع" << QColor(0x05, 0x96, 0x69) << QColor(0xD1, 0xFA, 0xE5);
    }

    void statusBadge()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QColor, ink);
        QFETCH(QColor, fill);
        const InvoiceDetailsView::Badge badge = InvoiceDetailsView::badgeFor(status);
        QCOMPARE(badge.text, text);
        QCOMPARE(badge.ink, ink);
        QCOMPARE(badge.fill, fill);
    }

    // The panel form: a toolbar with "فاتورة #" and the number (the id without one), no menu.
    void theEmbeddedFormHasItsToolbar()
    {
        const InvoiceModel invoice = added({{"number", ""}, {"type", "sale_return"}, {"customer_id", 3}, {"total", 12.5},
                                            {"paid", 12.5}, {"remaining", 0.0}, {"status", "paid"},
                                            {"date", "2026-01-10T09:30:00"}});
        open(invoice, true, {380, 700});
        waitRefreshed();
        QVERIFY(!m_view->appBar() && !m_view->menu());
        QCOMPARE(m_view->toolbarTitle(), QStringLiteral("فاتورة #%1").arg(invoice.id));
        QVERIFY(m_view->shareButton() && m_view->printButton());
        QCOMPARE(m_view->shareButton()->text(), QStringLiteral("مشاركة PDF"));
        QCOMPARE(m_view->printButton()->text(), QStringLiteral("طباعة"));
        // nothing left to pay: no pay button; no lines, no payments
        QVERIFY(!m_view->payButton());
        QCOMPARE(m_view->lineTexts(), QStringList({QStringLiteral("لا توجد عناصر")}));
        QCOMPARE(m_view->paymentTexts(), QStringList({QStringLiteral("ℹ️ لا توجد دفعات")}));
    }

    // The reply rebuilds the page in place of the first one: one page is left, and Tab still walks
    // its buttons in reading order, share, print, then pay.
    void theRebuiltPageKeepsItsTabOrder()
    {
        open(added({{"type", "sale"}, {"customer_id", 3}, {"total", 10.0}, {"paid", 4.0}, {"remaining", 6.0},
                    {"status", "partial"}}),
             true, {380, 700});
        waitRefreshed();
        QCOMPARE(m_view->findChildren<QWidget *>(QStringLiteral("invoice_details_page")).size(), 1);
        QVERIFY(m_view->shareButton() && m_view->printButton() && m_view->payButton());
        QVERIFY(QTest::qWaitForWindowActive(m_view->window()));
        m_view->shareButton()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), m_view->shareButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_view->printButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_view->payButton());
    }

    // Payments: "date" as it is (time part and all); without it "created_at" up to the "T".
    void paymentRows()
    {
        const InvoiceModel invoice =
            added({{"number", "S-77"}, {"type", "sale"}, {"customer_id", 3}, {"total", 30.0}, {"paid", 15.5},
                   {"remaining", 14.5}, {"status", "partial"}, {"date", "2026-01-10"},
                   {"payments", json::array({{{"id", 901}, {"amount", 10}, {"date", "2026-01-10T08:00:00"}},
                                             {{"amount", 5.5}, {"created_at", "2026-01-11T12:00:00.000000Z"}}})}});
        open(invoice, false);
        waitRefreshed();
        QCOMPARE(m_view->paymentTexts(), QStringList({QStringLiteral("2026-01-10T08:00:00 | 10 $"),
                                                      QStringLiteral("2026-01-11 | 5.5 $")}));
        QVERIFY(m_view->findChild<QWidget *>(QStringLiteral("payment_901_10")));
        QVERIFY(m_view->findChild<QWidget *>(QStringLiteral("payment_2026-01-11_5.5")));
    }

    void discountCard_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<json>("items");  // null: 2 × 50 (no total) and 1 × 100
        const QStringList percent{QStringLiteral("الإجمالي قبل الحسم: | 200.00 $"),
                                  QStringLiteral("الحسم الممنوح (\u206610.0\u2069%) | - 20.00 $"),
                                  QStringLiteral("الإجمالي الصافي: | 185.00 $")};
        QTest::newRow("ten percent") << "sale" << "percentage" << 10.0 << percent << json();
        QTest::newRow("fixed") << "sale" << "fixed" << 7.5
                               << QStringList({QStringLiteral("الإجمالي قبل الحسم: | 200.00 $"),
                                               QStringLiteral("الحسم الممنوح (مبلغ ثابت) | - 7.50 $"),
                                               QStringLiteral("الإجمالي الصافي: | 185.00 $")})
                               << json();
        // 3 × 2.675 is 8.025 exactly: 8.03, as the editor adds it up (the binary product gives 8.02)
        QTest::newRow("a price of three decimals")
            << "sale" << "fixed" << 1.0
            << QStringList({QStringLiteral("الإجمالي قبل الحسم: | 8.03 $"),
                            QStringLiteral("الحسم الممنوح (مبلغ ثابت) | - 1.00 $"),
                            QStringLiteral("الإجمالي الصافي: | 185.00 $")})
            << json::array({{{"product_id", 1}, {"name", "ملح"}, {"quantity", 3}, {"unit_price", 2.675}, {"total", 0}}});
        // two lines of 5e16 $ from a bad reply: no 64-bit sum holds them; the card says so, never a
        // wrapped figure (and the sanitizer build does not abort on the sum)
        QTest::newRow("lines too large to add up")
            << "sale" << "percentage" << 10.0
            << QStringList({QStringLiteral("الإجمالي قبل الحسم: | أكبر من أن يُحسب"),
                            QStringLiteral("الحسم الممنوح (\u206610.0\u2069%) | أكبر من أن يُحسب"),
                            QStringLiteral("الإجمالي الصافي: | 185.00 $")})
            << json::array({{{"product_id", 1}, {"name", "أرز"}, {"quantity", 1}, {"unit_price", 5e16}, {"total", 5e16}},
                            {{"product_id", 2}, {"name", "سكر"}, {"quantity", 1}, {"unit_price", 5e16}, {"total", 5e16}}});
        QTest::newRow("lines too large, a fixed discount")
            << "sale" << "fixed" << 7.5
            << QStringList({QStringLiteral("الإجمالي قبل الحسم: | أكبر من أن يُحسب"),
                            QStringLiteral("الحسم الممنوح (مبلغ ثابت) | - 7.50 $"),
                            QStringLiteral("الإجمالي الصافي: | 185.00 $")})
            << json::array({{{"product_id", 1}, {"name", "أرز"}, {"quantity", 1}, {"unit_price", 5e16}, {"total", 5e16}},
                            {{"product_id", 2}, {"name", "سكر"}, {"quantity", 1}, {"unit_price", 5e16}, {"total", 5e16}}});
        QTest::newRow("no discount") << "sale" << "percentage" << 0.0 << QStringList() << json();
        QTest::newRow("a sale return") << "sale_return" << "percentage" << 10.0 << QStringList() << json();
    }

    // Lines whose totals are 0 count quantity × price; the net shown is the stored total.
    void discountCard()
    {
        QFETCH(QString, type);
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QStringList, rows);
        QFETCH(json, items);
        json invoice{{"number", "S-5"}, {"type", type.toStdString()}, {"customer_id", 3}, {"total", 185.0},
                     {"paid", 0.0}, {"remaining", 185.0}, {"status", "unpaid"}, {"date", "2026-01-10"},
                     {"discount_type", kind.toStdString()}, {"discount_value", value},
                     {"items", json::array({{{"product_id", 1}, {"name", "أرز"}, {"quantity", 2}, {"unit_price", 50}, {"total", 0}},
                                            {{"product_id", 2}, {"name", "سكر"}, {"quantity", 1}, {"unit_price", 100}}})}};
        if (!items.is_null())
            invoice["items"] = items;
        open(added(invoice), false);
        waitRefreshed();
        QCOMPARE(m_view->discountTexts(), rows);
        QCOMPARE(bool(m_view->findChild<QWidget *>(QStringLiteral("invoice_discount_card"))), !rows.isEmpty());
    }

    void payButtonOnlyWhileSomethingRemains_data()
    {
        QTest::addColumn<double>("remaining");
        QTest::addColumn<bool>("shown");
        QTest::newRow("0") << 0.0 << false;
        QTest::newRow("below 0") << -3.0 << false;
        QTest::newRow("a cent") << 0.01 << true;
    }

    void payButtonOnlyWhileSomethingRemains()
    {
        QFETCH(double, remaining);
        QFETCH(bool, shown);
        open(added({{"type", "purchase"}, {"supplier_id", 1}, {"total", 10.0}, {"paid", 10.0 - remaining},
                    {"remaining", remaining}, {"status", "partial"}}),
             false);
        waitRefreshed();
        QCOMPARE(bool(m_view->payButton()), shown);
        if (shown)
            QCOMPARE(m_view->payButton()->text(), QStringLiteral("+ تسجيل دفعة"));
    }

    // A payment from the page: the form pays the invoice, the page reads it anew (paid,
    // remaining, status) and the customer's debt falls by the payment.
    void aPaymentChangesTheInvoice()
    {
        const InvoiceModel invoice = seeded(2);
        QCOMPARE(invoice.status, QStringLiteral("partial"));
        const qint64 customerId = invoice.customerId;
        const double debtBefore = backend().shop().find("customers", customerId)->value("debt", 0.0);
        open(invoice, false);
        waitRefreshed();
        m_view->payButton()->click();
        PaymentFormView *form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((form = qobject_cast<PaymentFormView *>(m_screen->navigator()->top())), 5000);
        QCOMPARE(form->invoiceId(), std::optional<qint64>(invoice.id));
        const QString remaining = QString::number(invoice.remaining, 'f', 2);
        form->amountField()->setFocus();
        typeText(form->amountField(), remaining);
        QTRY_VERIFY(form->submitButton()->isEnabled());
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->navigator()->top(), static_cast<QWidget *>(m_view), 15000);
        waitRefreshed(2);
        QCOMPARE(m_view->currentInvoice().status, QStringLiteral("paid"));
        QCOMPARE(m_view->currentInvoice().remaining, 0.0);
        QCOMPARE(m_view->currentInvoice().paid, invoice.total);
        QVERIFY(!m_view->payButton());
        QCOMPARE(m_view->statusText(), QStringLiteral("مدفوع"));
        const double debtAfter = backend().shop().find("customers", customerId)->value("debt", 0.0);
        QCOMPARE(std::llround(debtAfter * 100), std::llround((debtBefore - invoice.remaining) * 100));
    }

    void leavingThePaymentFormChangesNothing()
    {
        open(seeded(2), false);
        waitRefreshed();
        m_view->payButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PaymentFormView *>(m_screen->navigator()->top()), 5000);
        m_screen->navigator()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->navigator()->top(), static_cast<QWidget *>(m_view), 5000);
        QTest::qWait(200);
        QCOMPARE(m_view->refreshesDone(), 1);
    }

    // The panel form pays in a dialog.
    void theEmbeddedFormPaysInADialog()
    {
        open(seeded(2), true, {1280, 800});
        waitRefreshed();
        m_view->payButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->topDialog() && m_screen->topDialog()->findChild<PaymentFormView *>(), 5000);
        m_screen->topDialog()->reject();
        QTRY_VERIFY(!m_screen->topDialog());
    }

    // Leaving the editor reads the invoice again, whatever it returned.
    void leavingTheEditorRefreshes()
    {
        open(seeded(2), false);
        waitRefreshed();
        trigger(QStringLiteral("edit"));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->navigator()->top() != m_view, 5000);
        m_screen->navigator()->pop();
        waitRefreshed(2);
    }

    // A copy handed over without lines, read offline: the cached copy fills the lines in, and
    // the page says that what it shows may be old.
    void aCachedCopyFillsInTheLinesAHandedCopyLacks()
    {
        const InvoiceModel invoice = seeded(2);
        InvoiceModel stale = invoice;
        stale.items.clear();
        open(stale, false);
        waitRefreshed();  // fetched and cached
        QCOMPARE(int(m_view->currentInvoice().items.size()), int(invoice.items.size()));
        m_view.clear();
        m_screen.reset();
        m_shop->goOffline(kPath + QStringLiteral("2"));
        open(stale, false);
        waitRefreshed();
        QCOMPARE(int(m_view->currentInvoice().items.size()), int(invoice.items.size()));
        QVERIFY(!m_screen->notices().contains(QStringLiteral("لا يوجد اتصال بالإنترنت لجلب البنود")));
        QVERIFY(m_view->isStale());
        QVERIFY(m_screen->notices().contains(InvoiceDetailsView::staleNotice()));
    }

    // A sale of two lines, 200.00 of which 123.86 is paid: a payment of 1 $ made elsewhere takes
    // it to 124.86, which no edit may take back.
    InvoiceModel partlyPaidSale()
    {
        const json product = backend().shop().collection("products").front();
        return added({{"number", "S-9100"}, {"type", "sale"}, {"customer_id", 2}, {"total", 200.0}, {"paid", 123.86},
                      {"remaining", 76.14}, {"status", "partial"}, {"date", "2026-03-01"}, {"payments", json::array()},
                      {"items", json::array({{{"product_id", product["id"]}, {"quantity", 2}, {"unit_price", 100.0},
                                              {"total", 200.0}}})}});
    }

    void payOneDollarElsewhere(qint64 id)
    {
        QVERIFY(backend().shop().update("invoices", id, {{"paid", 124.86}, {"remaining", 75.14}}));
    }

    // The details were read (and cached) at 123.86; a payment of 1 $ since; the invoice is opened
    // again with the list's fresher copy while its read fails: the cached copy does not replace
    // it, and the page offers neither an edit nor a payment, and says why.
    void aCachedCopyNeverReplacesAFresherOne()
    {
        const InvoiceModel invoice = partlyPaidSale();
        const QString path = kPath + QString::number(invoice.id);
        open(invoice, false);
        waitRefreshed();
        QVERIFY(!m_view->isStale());
        QVERIFY(m_view->payButton());
        m_view.clear();
        m_screen.reset();

        payOneDollarElsewhere(invoice.id);
        const InvoiceModel fresher = InvoiceModel::fromJson(backend().shop().invoiceOut(*backend().shop().find("invoices", invoice.id)));
        QCOMPARE(fresher.paid, 124.86);
        m_shop->goOffline(path);
        open(fresher, false);
        waitRefreshed();
        QCOMPARE(m_view->currentInvoice().paid, 124.86);
        QCOMPARE(m_view->totalTexts().value(1), QStringLiteral("المدفوع | 124.86"));
        QVERIFY(m_view->isStale());
        QVERIFY(!m_view->payButton());
        QVERIFY(m_view->staleLabel());
        QCOMPARE(m_view->staleLabel()->text(), InvoiceDetailsView::staleNotice());
        QVERIFY(m_screen->notices().contains(InvoiceDetailsView::staleNotice()));
        auto *edit = m_view->menu()->findChild<QAction *>(QStringLiteral("invoice_menu_edit"));
        QVERIFY(edit && !edit->isEnabled());
        m_view->editInvoice();
        QTest::qWait(200);
        QCOMPARE(m_screen->navigator()->top(), static_cast<QWidget *>(m_view));

        // the back end answers again: the fresh copy lands and the page offers both again
        backend().clearFaults();
        m_view->pullToRefresh()->refresh();
        waitRefreshed(2);
        QVERIFY(!m_view->isStale());
        QVERIFY(m_view->payButton());
        QVERIFY(!m_view->staleLabel());
        QVERIFY(edit->isEnabled());
    }

    // The editor opens on the invoice read afresh, not on the copy the page shows: an unchanged
    // save sends the 124.86 the back end holds now, not the 123.86 shown.
    void theEditorOpensOnACopyReadAfresh()
    {
        const InvoiceModel invoice = partlyPaidSale();
        const QString path = kPath + QString::number(invoice.id);
        open(invoice, false);
        waitRefreshed();
        QCOMPARE(m_view->currentInvoice().paid, 123.86);
        payOneDollarElsewhere(invoice.id);
        trigger(QStringLiteral("edit"));
        CreateInvoiceView *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = qobject_cast<CreateInvoiceView *>(m_screen->navigator()->top())), 10000);
        QCOMPARE(editor->draft().paidCents(), qint64(12486));
        QTRY_VERIFY_WITH_TIMEOUT(editor->saveButton()->isEnabled(), 10000);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->navigator()->top(), static_cast<QWidget *>(m_view), 15000);
        // the refresh after the editor may already have asked for the invoice again
        std::optional<HttpRequest> put;
        for (const HttpRequest &r : backend().requests())
            if (r.method == "PUT" && r.path == path)
                put = r;
        QVERIFY(put);
        QCOMPARE(put->jsonBody().value_or(json())["paid"], json(124.86));
        QCOMPARE(backend().shop().find("invoices", invoice.id)->value("paid", 0.0), 124.86);
        waitRefreshed(2);
        QCOMPARE(m_view->currentInvoice().paid, 124.86);
    }

    // A payment made while the first read still runs: that read's answer is older than the
    // payment, so the page reads again and shows the invoice paid in full.
    void aRefreshAskedDuringAReadRunsAgain()
    {
        const InvoiceModel invoice = partlyPaidSale();
        const QString path = kPath + QString::number(invoice.id);
        // the first read answers late, with the invoice as it stood before the payment
        Fault late = Fault::reply(QByteArray::fromStdString(
            json{{"data", backend().shop().invoiceOut(*backend().shop().find("invoices", invoice.id))}}.dump()));
        late.delayMs = 4000;
        backend().script("GET", path, late);
        // the client waits for the late answer (the fixture's time-outs are shorter)
        DioClient::instance().setTimeoutsForTesting({std::chrono::milliseconds(15000), std::chrono::milliseconds(15000),
                                                     std::chrono::milliseconds(15000)});
        open(invoice, false);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->isRefreshing(), 5000);
        QVERIFY(m_view->payButton());
        m_view->payButton()->click();
        PaymentFormView *form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((form = qobject_cast<PaymentFormView *>(m_screen->navigator()->top())), 5000);
        form->amountField()->setFocus();
        typeText(form->amountField(), QStringLiteral("76.14"));
        QTRY_VERIFY(form->submitButton()->isEnabled());
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->navigator()->top(), static_cast<QWidget *>(m_view), 15000);
        QCOMPARE(backend().shop().find("invoices", invoice.id)->value("status", std::string()), std::string("paid"));
        QVERIFY(waitForAnswersHandled(backend(), path, 2));
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->isRefreshing(), 10000);
        QCOMPARE(m_view->currentInvoice().status, QStringLiteral("paid"));
        QCOMPARE(m_view->currentInvoice().paid, 200.0);
        QCOMPARE(m_view->statusText(), QStringLiteral("مدفوع"));
        QVERIFY(!m_view->payButton());
    }

    // Neither fetched nor cached: an invoice without lines says so once; one with lines says nothing.
    void aFailedRefreshKeepsTheInvoice_data()
    {
        QTest::addColumn<bool>("withLines");
        QTest::newRow("without lines") << false;
        QTest::newRow("with lines") << true;
    }

    void aFailedRefreshKeepsTheInvoice()
    {
        QFETCH(bool, withLines);
        InvoiceModel invoice = seeded(3);
        if (!withLines)
            invoice.items.clear();
        m_shop->goOffline(kPath + QStringLiteral("3"));
        open(invoice, false);
        waitRefreshed();
        QCOMPARE(m_view->currentInvoice(), invoice);
        const QStringList notices = m_screen->notices();
        QCOMPARE(notices.count(QStringLiteral("لا يوجد اتصال بالإنترنت لجلب البنود")), withLines ? 0 : 1);
        if (!withLines)
            QCOMPARE(m_view->lineTexts(), QStringList({QStringLiteral("لا توجد عناصر")}));
    }

    // A pull while a refresh runs sends no second request.
    void refreshesNeverOverlap()
    {
        backend().script("GET", kPath + QStringLiteral("2"), delayed(600));
        open(seeded(2), false);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->isRefreshing(), 5000);
        m_view->pullToRefresh()->refresh();
        m_view->pullToRefresh()->refresh();
        waitRefreshed();
        QTest::qWait(100);
        QCOMPARE(backend().requestCount(kPath + QStringLiteral("2")), 1);
        QTRY_VERIFY(!m_view->pullToRefresh()->isRefreshing());
    }

    // Delete from the menu: the dialog stays while the back end deletes; then the page closes
    // with true, onDeleted is called and the success is told. The invoice is in the trash.
    void deleteFromTheMenu()
    {
        const InvoiceModel invoice = seeded(4);
        const QString path = kPath + QString::number(invoice.id);
        // the opener awaits the page's result
        auto *opener = new QWidget;
        m_screen = std::make_unique<ScreenFixture>(opener, QSize(960, 700));
        int deletedCalls = 0;
        m_view = new InvoiceDetailsView(invoice, false, [&deletedCalls] { ++deletedCalls; });
        std::optional<QVariant> result;
        [](Navigator *navigator, QWidget *page, std::optional<QVariant> *out) -> QCoro::Task<> {
            *out = co_await navigator->push(page);
        }(m_screen->navigator(), m_view, &result);
        waitRefreshed();
        backend().script("DELETE", path, delayed(400));
        trigger(QStringLiteral("delete"));
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog())), 5000);
        QCOMPARE(dialog->text(), QStringLiteral("هل تريد حذف هذه الفاتورة؟ يمكن استعادتها من سلة المهملات"));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("تأكيد الحذف"));
        dialog->confirmButton()->click();
        QTest::qWait(100);
        QVERIFY(dialog->isVisible());  // still open while the back end works
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QCOMPARE(result->toBool(), true);
        QCOMPARE(deletedCalls, 1);
        QTRY_VERIFY(m_screen->notices().contains(QStringLiteral("تم حذف الفاتورة بنجاح")));
        QVERIFY(!backend().shop().find("invoices", invoice.id));
        QCOMPARE(backend().shop().trashOf("invoices").back()["id"], json(invoice.id));
    }

    // While the deletion runs the dialog's confirm shows a spinner in place of its label, and
    // neither answer takes a press.
    void theDeleteShowsThatItRuns()
    {
        const InvoiceModel invoice = seeded(4);
        open(invoice, false);
        waitRefreshed();
        Fault slowRefusal = Fault::reply(R"({"message":"boom"})", 500);
        slowRefusal.delayMs = 1500;
        backend().script("DELETE", kPath + QString::number(invoice.id), slowRefusal);
        trigger(QStringLiteral("delete"));
        QPointer<ConfirmDialog> dialog;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog())), 5000);
        dialog->confirmButton()->click();
        // (the dialog goes when the refusal comes)
        QTRY_VERIFY_WITH_TIMEOUT(dialog && dialog->confirmButton()->findChild<ProgressSpinner *>()
                                     && dialog->confirmButton()->findChild<ProgressSpinner *>()->isVisible(),
                                 5000);
        QVERIFY(dialog->confirmButton()->text().isEmpty());
        QVERIFY(!dialog->confirmButton()->isEnabled());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("تأكد من اتصالك بالإنترنت لحذف الفاتورة")), 10000);
    }

    void aFailedDeleteKeepsThePage()
    {
        const InvoiceModel invoice = seeded(4);
        open(invoice, false);
        waitRefreshed();
        backend().script("DELETE", kPath + QString::number(invoice.id), Fault::reply(R"({"message":"boom"})", 500));
        trigger(QStringLiteral("delete"));
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog())), 5000);
        dialog->confirmButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->notices().contains(QStringLiteral("تأكد من اتصالك بالإنترنت لحذف الفاتورة")), 10000);
        QVERIFY(!m_screen->topDialog());
        QCOMPARE(m_screen->navigator()->top(), static_cast<QWidget *>(m_view));
        QVERIFY(backend().shop().find("invoices", invoice.id));
    }

    void cancellingTheDeleteDoesNothing()
    {
        open(seeded(4), false);
        waitRefreshed();
        trigger(QStringLiteral("delete"));
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<ConfirmDialog *>(m_screen->topDialog())), 5000);
        dialog->cancelButton()->click();
        QTRY_VERIFY(!m_screen->topDialog());
        QCOMPARE(backend().requestCount(kPath + QStringLiteral("4")), 1);
    }

    // A long invoice: its lines are painted rows, all of them there at once.
    void aLongInvoiceShowsEveryLine()
    {
        json items = json::array();
        for (int i = 1; i <= 1000; ++i)
            items.push_back({{"product_id", i}, {"name", "صنف " + std::to_string(i)}, {"quantity", 1}, {"unit_price", 1.25}});
        open(added({{"number", "S-LONG"}, {"type", "sale"}, {"customer_id", 3}, {"total", 1250.0}, {"paid", 0.0},
                    {"remaining", 1250.0}, {"status", "unpaid"}, {"items", items}}),
             false);
        waitRefreshed();
        QCOMPARE(m_view->lineTexts().size(), 1000);
        QCOMPARE(m_view->lineTexts().back(), QStringLiteral("صنف 1000 | 1 وحدة | 1.25 $"));
        QCOMPARE(m_view->linesView()->rowKeys().back(), QStringLiteral("invoice_item_1000"));
        QCOMPARE(m_view->linesView()->height(), 1000 * m_view->linesView()->rowHeight());
    }

    // Saving the PDF: the toolbar tells the path, the menu only that it was saved. A profile
    // without a Desktop folder gets one; a file in the folder's place is told, with why.
    void savingThePdf_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("obstacle");  // none, missing (no Desktop folder) or file (a file in its place)
        QTest::addColumn<QString>("notice");    // %1: the saved file's path, %2: the Desktop folder (isolated)
        QTest::newRow("toolbar") << true << "none" << "تم حفظ الملف على سطح المكتب: %1";
        QTest::newRow("menu") << false << "none" << "تم حفظ الملف على سطح المكتب";
        QTest::newRow("toolbar, no folder yet") << true << "missing" << "تم حفظ الملف على سطح المكتب: %1";
        QTest::newRow("menu, no folder yet") << false << "missing" << "تم حفظ الملف على سطح المكتب";
        QTest::newRow("toolbar, a file for the folder")
            << true << "file" << "تعذّرت مشاركة الفاتورة: تعذّر إنشاء مجلد سطح المكتب \u2068%2\u2069";
        QTest::newRow("menu, a file for the folder")
            << false << "file" << "تعذّرت مشاركة الفاتورة: تعذّر إنشاء مجلد سطح المكتب \u2068%2\u2069";
    }

    void savingThePdf()
    {
        QFETCH(bool, embedded);
        QFETCH(QString, obstacle);
        QFETCH(QString, notice);
        if (obstacle != QStringLiteral("none"))
            QVERIFY(QDir(m_desktop).removeRecursively());
        if (obstacle == QStringLiteral("file")) {
            QFile blocker(m_desktop);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const InvoiceModel invoice = seeded(2);
        open(invoice, embedded, embedded ? QSize(1280, 800) : QSize(960, 700));
        waitRefreshed();
        if (embedded)
            m_view->shareButton()->click();
        else
            trigger(QStringLiteral("share"));
        const QString path = m_desktop + QLatin1Char('/') + InvoicePdfHelper::fileName(m_view->currentInvoice());
        const QString expected = QString(notice).replace(QStringLiteral("%1"), path).replace(QStringLiteral("%2"), m_desktop);
        QTRY_VERIFY2_WITH_TIMEOUT(m_screen->notices().contains(expected), qPrintable(m_screen->notices().join(QLatin1Char('\n'))), 30000);
        QCOMPARE(QFile::exists(path), obstacle != QStringLiteral("file"));
    }

    // The preview opens over the page with no printer installed and closes without a word.
    void printingOpensThePreview_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::newRow("toolbar") << true;
        QTest::newRow("menu") << false;
    }

    void printingOpensThePreview()
    {
        QFETCH(bool, embedded);
        open(seeded(2), embedded, embedded ? QSize(1280, 800) : QSize(960, 700));
        waitRefreshed();
        if (embedded)
            m_view->printButton()->click();
        else
            trigger(QStringLiteral("print"));
        QDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = m_screen->window()->findChild<QDialog *>(QStringLiteral("pdf_print_preview")))
                                     && dialog->isVisible(),
                                 30000);
        if (embedded)
            QTRY_VERIFY(m_view->printButton()->isEnabled());
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->window()->findChild<QDialog *>(QStringLiteral("pdf_print_preview")), 30000);
        QVERIFY(m_screen->notices().isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QSize>("size");
        QTest::newRow("invoice_details_sale_1280") << qint64(2) << false << QSize(1280, 800);
        QTest::newRow("invoice_details_sale_960") << qint64(2) << false << QSize(960, 700);
        QTest::newRow("invoice_details_discount_960") << qint64(0) << false << QSize(960, 700);
        QTest::newRow("invoice_details_return_960") << qint64(-1) << false << QSize(960, 700);
    }

    void screenshots()
    {
        QFETCH(qint64, id);
        QFETCH(bool, embedded);
        QFETCH(QSize, size);
        InvoiceModel invoice;
        for (const auto &record : backend().shop().collection("invoices")) {
            const bool discounted = record.value("discount_value", json()).is_number() && record.value("type", "") == "sale";
            const bool isReturn = record.value("type", "") == "sale_return" && !record["items"].empty();
            if ((id > 0 && intOf(record, "id") == id) || (id == 0 && discounted) || (id == -1 && isReturn)) {
                invoice = InvoiceModel::fromJson(backend().shop().invoiceOut(record));
                break;
            }
        }
        open(invoice, embedded, size);
        waitRefreshed();
        QTest::qWait(100);
        m_screen->screenshot(QString::fromLatin1(QTest::currentDataTag()));
    }
};

QTEST_MAIN(TestInvoiceDetailsView)
#include "tst_invoice_details_view.moc"
