// Every screen that the cache can answer for tells the user when it shows the copy saved on this
// device, against the test back end: online nothing is said; with the request dropped the screen
// shows the saved rows and says so once, not again at a reload that the cache answers too, and
// once more only after the back end's own copy was shown in between. At both window sizes.
#include "core/network/dio_client.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/ui_helpers.h"
#include "features/categories/presentation/bloc/categories_bloc.h"
#include "features/categories/presentation/views/categories_view.h"
#include "features/customers/data/models/customer_model.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "features/customers/presentation/views/customer_details_view.h"
#include "features/customers/presentation/views/customers_view.h"
#include "features/expenses/presentation/bloc/expenses_bloc.h"
#include "features/expenses/presentation/views/expenses_view.h"
#include "features/invoices/presentation/bloc/invoice_bloc.h"
#include "features/invoices/presentation/views/invoice_list_view.h"
#include "features/products/presentation/bloc/products_bloc.h"
#include "features/products/presentation/views/products_view.h"
#include "features/reports/presentation/bloc/reports_bloc.h"
#include "features/reports/presentation/views/reports_view.h"
#include "features/suppliers/data/models/supplier_model.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "features/suppliers/presentation/views/supplier_details_view.h"
#include "features/suppliers/presentation/views/suppliers_view.h"
#include "kit/bloc/bloc.h"
#include "kit/navigation/navigator.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <functional>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// One screen under test: how it is made, the request the cache stands in for, what it says then,
// when it shows a loaded state and how it loads again.
struct Screen
{
    QString path;
    QString notice;
    std::function<QWidget *(TestBackend &)> make;
    std::function<bool(QWidget *)> loaded;
    std::function<void(QWidget *)> reload;
};

template<typename View, typename Loaded>
bool loadedOn(QWidget *screen)
{
    auto *view = qobject_cast<View *>(screen);
    return view && BlocBase::runningHandlers() == 0 && std::holds_alternative<Loaded>(view->bloc()->state());
}

template<typename View, typename Event>
void addTo(QWidget *screen, Event event)
{
    if (auto *view = qobject_cast<View *>(screen))
        view->bloc()->add(std::move(event));
}

json firstOf(TestBackend &backend, const char *collection)
{
    return backend.shop().collection(collection).at(0);
}

Screen screenNamed(const QString &name)
{
    if (name == QLatin1String("invoices"))
        return {QStringLiteral("/api/invoices"), QStringLiteral("تعذّر تحديث الفواتير: المعروض نسخة محفوظة قد تكون قديمة"),
                [](TestBackend &) { return new InvoiceListView; }, loadedOn<InvoiceListView, InvoicesLoaded>,
                [](QWidget *s) { addTo<InvoiceListView>(s, LoadInvoices{}); }};
    if (name == QLatin1String("products"))
        return {QStringLiteral("/api/products"), QStringLiteral("تعذّر تحديث المنتجات: المعروض نسخة محفوظة قد تكون قديمة"),
                [](TestBackend &) { return new ProductsView; }, loadedOn<ProductsView, ProductsLoaded>,
                [](QWidget *s) { addTo<ProductsView>(s, LoadProducts{}); }};
    if (name == QLatin1String("categories"))
        return {QStringLiteral("/api/categories"), QStringLiteral("تعذّر تحديث التصنيفات: المعروض نسخة محفوظة قد تكون قديمة"),
                [](TestBackend &) { return new CategoriesView; }, loadedOn<CategoriesView, CategoriesLoaded>,
                [](QWidget *s) { addTo<CategoriesView>(s, LoadCategories{}); }};
    if (name == QLatin1String("customers"))
        return {QStringLiteral("/api/customers"), QStringLiteral("تعذّر تحديث الزبائن: المعروض نسخة محفوظة قد تكون قديمة"),
                [](TestBackend &) { return new CustomersView; }, loadedOn<CustomersView, CustomersLoaded>,
                [](QWidget *s) { addTo<CustomersView>(s, LoadCustomers{}); }};
    if (name == QLatin1String("suppliers"))
        return {QStringLiteral("/api/suppliers"), QStringLiteral("تعذّر تحديث الموردين: المعروض نسخة محفوظة قد تكون قديمة"),
                [](TestBackend &) { return new SuppliersView; }, loadedOn<SuppliersView, SuppliersLoaded>,
                [](QWidget *s) { addTo<SuppliersView>(s, LoadSuppliers{}); }};
    if (name == QLatin1String("expenses"))
        return {QStringLiteral("/api/expenses"), QStringLiteral("تعذّر تحديث المصاريف: المعروض نسخة محفوظة قد تكون قديمة"),
                [](TestBackend &) { return new ExpensesView; }, loadedOn<ExpensesView, ExpensesLoaded>,
                [](QWidget *s) { addTo<ExpensesView>(s, LoadExpenses{}); }};
    if (name == QLatin1String("customer"))
        return {QString(), QStringLiteral("تعذّر تحديث بيانات الزبون: المعروض نسخة محفوظة قد تكون قديمة"),
                [](TestBackend &b) { return new CustomerDetailsView(CustomerModel::fromJson(firstOf(b, "customers")), false); },
                loadedOn<CustomerDetailsView, CustomerDetailsLoaded>,
                [](QWidget *s) {
                    auto *view = qobject_cast<CustomerDetailsView *>(s);
                    addTo<CustomerDetailsView>(s, LoadCustomerDetails{view->customer().id});
                }};
    if (name == QLatin1String("supplier"))
        return {QString(), QStringLiteral("تعذّر تحديث بيانات المورد: المعروض نسخة محفوظة قد تكون قديمة"),
                [](TestBackend &b) { return new SupplierDetailsView(SupplierModel::fromJson(firstOf(b, "suppliers")), false); },
                loadedOn<SupplierDetailsView, SupplierDetailsLoaded>,
                [](QWidget *s) {
                    auto *view = qobject_cast<SupplierDetailsView *>(s);
                    addTo<SupplierDetailsView>(s, LoadSupplierDetails{view->supplier().id});
                }};
    // the reports screen opens on today's sales
    return {QStringLiteral("/api/reports/sales"), QStringLiteral("تعذّر تحديث التقرير: المعروض نسخة محفوظة قد تكون قديمة"),
            [](TestBackend &) { return new ReportsView; }, loadedOn<ReportsView, ProfitLossLoaded>,
            [](QWidget *s) { addTo<ReportsView>(s, FetchSalesReport{QStringLiteral("today")}); }};
}

// Counts every notice shown with a given text, also one that has closed since.
class NoticeCounter : public QObject
{
public:
    explicit NoticeCounter(QString text) : m_text(std::move(text)) { qApp->installEventFilter(this); }
    ~NoticeCounter() override { qApp->removeEventFilter(this); }
    int count() const { return int(m_seen.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *label = qobject_cast<QLabel *>(watched);
            if (label && label->text() == m_text
                && (label->objectName() == QLatin1String("appNotificationMessage")
                    || label->objectName() == QLatin1String("appSnackBarMessage"))) {
                bool known = false;
                for (const QPointer<QLabel> &seen : m_seen)
                    known = known || seen == label;
                if (!known)
                    m_seen << label;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_text;
    QList<QPointer<QLabel>> m_seen;
};

} // namespace

class TestSavedCopyNotice : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ScreenFixture> m_screen;
    QPointer<QWidget> m_view;

    TestBackend &backend() const { return m_shop->backend(); }

    void open(const Screen &screen, QSize size)
    {
        m_screen.reset();
        m_view = screen.make(backend());
        m_screen = std::make_unique<ScreenFixture>(m_view, size);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        QApplication::setQuitOnLastWindowClosed(false);
        // short notices: one that closed cannot hide a second one shown with the same text
        setAppNotificationDuration(150ms);
        setAppSnackBarDuration(150ms);
    }

    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        // a slow answer on a loaded machine must not count as a failed request: only the dropped
        // connection stands for one here
        DioClient::instance().setTimeoutsForTesting({15000ms, 15000ms, 15000ms});
    }

    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(BlocBase::runningHandlers() == 0, 15000);
        m_screen.reset();
        m_shop.reset();
    }

    void onceWhileTheSavedCopyIsShown_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("size");
        for (const char *name : {"invoices", "products", "categories", "customers", "suppliers", "expenses",
                                 "customer", "supplier", "reports"}) {
            QTest::addRow("%s 1280x800", name) << QString::fromLatin1(name) << QSize(1280, 800);
            QTest::addRow("%s 960x700", name) << QString::fromLatin1(name) << QSize(960, 700);
        }
    }

    void onceWhileTheSavedCopyIsShown()
    {
        QFETCH(QString, screen);
        QFETCH(QSize, size);
        Screen s = screenNamed(screen);
        if (s.path.isEmpty()) {
            const char *collection = screen == QLatin1String("customer") ? "customers" : "suppliers";
            s.path = QStringLiteral("/api/%1/%2").arg(QLatin1String(collection))
                         .arg(firstOf(backend(), collection)["id"].get<qint64>());
        }
        NoticeCounter notices(s.notice);

        // online: the back end's copy, which the cache keeps; nothing to say
        open(s, size);
        QTRY_VERIFY_WITH_TIMEOUT(s.loaded(m_view), 15000);
        QTest::qWait(50);
        QCOMPARE(notices.count(), 0);

        // the request dropped: the saved copy, said once
        m_shop->goOffline(s.path);
        open(s, size);
        QTRY_VERIFY_WITH_TIMEOUT(s.loaded(m_view), 15000);
        // (counted as it was shown: a short notice may have closed already on a loaded machine)
        QCOMPARE(notices.count(), 1);
        m_screen->screenshot(QStringLiteral("saved_copy_%1_%2x%3").arg(screen).arg(size.width()).arg(size.height()));
        // a reload the cache answers again is not told again, also once the notice has closed
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->notices().contains(s.notice), 15000);
        s.reload(m_view);
        QTRY_VERIFY_WITH_TIMEOUT(s.loaded(m_view), 15000);
        QTest::qWait(50);
        QCOMPARE(notices.count(), 1);

        // the back end answers again: nothing said; dropped once more: told once more
        backend().clearFaults();
        s.reload(m_view);
        QTRY_VERIFY_WITH_TIMEOUT(s.loaded(m_view), 15000);
        QTest::qWait(50);
        QCOMPARE(notices.count(), 1);
        m_shop->goOffline(s.path);
        s.reload(m_view);
        QTRY_VERIFY_WITH_TIMEOUT(s.loaded(m_view), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 2, 5000);
    }
};

QTEST_MAIN(TestSavedCopyNotice)
#include "tst_saved_copy_notice.moc"
