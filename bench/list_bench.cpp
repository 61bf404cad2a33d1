// Loads 10,000 products into the products screen's grid (1280 x 800) and its list (1000 x 700), and
// as many invoices into the invoices screen's grid and list,
// page by page from the in-process test back end through the screen's own state holder, and the
// same number of one-line rows into a bare QListView (QStringListModel, the default delegate).
// For each it prints:
//   - append: the longest time the user-interface thread spent on one event while a page of 10
//     arrived and was shown (reply, state holder, the list's growth and the frame painted), median
//     and worst over the pages from 9,000 to 10,000 rows;
//   - scroll: one frame while scrolling one screen down at 10,000 rows (the scroll, the rows
//     that come into view bound and the frame painted), median and worst;
//   - memory: the resident memory the 10,000 rows added, per 1,000 rows, and the row widgets the
//     list made;
// and the ratios to the bare view. Run a Release build:
//
//   bench_list_bench [rows]

#include "core/widgets/ui_helpers.h"
#include "features/invoices/presentation/bloc/invoice_bloc.h"
#include "features/invoices/presentation/views/invoice_list_view.h"
#include "features/products/presentation/bloc/products_bloc.h"
#include "features/products/presentation/views/products_view.h"
#include "kit/ui/lazy_list_view.h"
#include "support/catalog_screen_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

// Times every event the application delivers; the longest one since the last reset is the
// longest stretch the user-interface thread could not paint or take input.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        m_longest = std::max(m_longest, timer.nsecsElapsed());
        --m_depth;
        return handled;
    }

    void resetLongest() { m_longest = 0; }
    void noteLongest(qint64 ns) { m_longest = std::max(m_longest, ns); }
    double longestMs() const { return m_longest / 1e6; }

private:
    int m_depth = 0;
    qint64 m_longest = 0;
};

TimedApplication *app() { return static_cast<TimedApplication *>(qApp); }

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Figures
{
    double appendMedian = 0, appendWorst = 0;
    double scrollMedian = 0, scrollWorst = 0;
    double mibPerThousand = 0;
    int widgets = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// One screen down at a time, from the top to the end and back, each frame painted at once.
void scrollScreens(QAbstractScrollArea *area, std::vector<double> &frames, int screens)
{
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    int direction = 1;
    for (int i = 0; i < screens; ++i) {
        int target = bar->value() + direction * area->viewport()->height();
        if (target > bar->maximum() || target < 0) {
            direction = -direction;
            target = bar->value() + direction * area->viewport()->height();
        }
        QElapsedTimer timer;
        timer.start();
        bar->setValue(target);
        area->viewport()->repaint();
        frames.push_back(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
}

void fillShop(TestBackend &backend, int rows)
{
    nlohmann::json &products = backend.shop().collection("products");
    products = nlohmann::json::array();
    for (int i = 1; i <= rows; ++i) {
        products.push_back({{"id", i},
                            {"name", "منتج تجريبي رقم " + std::to_string(i)},
                            {"category_id", 1 + i % 10},
                            {"buy_price", 1.25 + i % 50},
                            {"sell_price", 1.75 + i % 50},
                            {"quantity", i % 120},
                            {"description", "وصف قصير"},
                            {"image", nullptr}});
    }
}

// Pages of 10 asked for one after another until `rows` are shown; the figures of the last tenth.
Figures measurePages(LazyListView *list, int rows, const std::function<void()> &loadMore, double before)
{
    if (!QTest::qWaitFor([&] { return list->count() > 0; }, 20000))
        qFatal("the first page never came");
    std::vector<double> appends;
    // The longest event is taken over the whole stretch since the last figure, not only from the
    // request on: a page the list asked for by itself (its end came near) may arrive before the
    // next request or while the previous frame is painted, and would be missed otherwise.
    app()->resetLongest();
    while (list->count() < rows) {
        const int was = list->count();
        QElapsedTimer asking;
        asking.start();
        loadMore();  // called here, outside any event: timed on its own
        app()->noteLongest(asking.nsecsElapsed());
        if (!QTest::qWaitFor([&] { return list->count() > was; }, 20000))
            qFatal("a page never came at %d rows", was);
        // the frame that shows it
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        if (list->count() > rows * 9 / 10)
            appends.push_back(app()->longestMs());
        app()->resetLongest();
    }
    Figures figures;
    figures.mibPerThousand = (residentMiB() - before) / (rows / 1000.0);
    std::vector<double> frames;
    scrollScreens(list, frames, 60);
    figures.appendMedian = median(appends);
    figures.appendWorst = worst(appends);
    figures.scrollMedian = median(frames);
    figures.scrollWorst = worst(frames);
    figures.widgets = list->createdRowWidgetCount();
    return figures;
}

Figures benchScreen(int rows, QSize size)
{
    CatalogScreenFixture f(size);
    fillShop(f.backend(), rows);
    const double before = residentMiB();
    auto *view = f.show(new ProductsView);
    LazyListView *list = size.width() >= 1100 ? view->grid() : view->list();
    ProductsBloc *bloc = view->bloc();
    return measurePages(list, rows, [bloc] { bloc->add(LoadMoreProducts{}); }, before);
}

// The same number of sale invoices (one in ten a return, the statuses in turn).
void fillInvoices(TestBackend &backend, int rows)
{
    static const char *const statuses[] = {"paid", "partial", "unpaid"};
    nlohmann::json &invoices = backend.shop().collection("invoices");
    invoices = nlohmann::json::array();
    for (int i = 1; i <= rows; ++i) {
        const bool isReturn = i % 10 == 0;
        invoices.push_back({{"id", i},
                            {"number", (isReturn ? "SR-" : "S-") + std::to_string(1000 + i)},
                            {"type", isReturn ? "sale_return" : "sale"},
                            {"customer_id", 1 + i % 60},
                            {"total", 10.5 + i % 300},
                            {"paid", 0.0},
                            {"remaining", 10.5 + i % 300},
                            {"status", statuses[i % 3]},
                            {"date", "2026-01-10"},
                            {"items", nlohmann::json::array()},
                            {"payments", nlohmann::json::array()}});
    }
}

Figures benchInvoices(int rows, QSize size)
{
    CatalogScreenFixture f(size);
    fillInvoices(f.backend(), rows);
    const double before = residentMiB();
    auto *view = f.show(new InvoiceListView);
    InvoicesBloc *bloc = view->bloc();
    return measurePages(view->list(), rows, [bloc] { bloc->add(LoadMoreInvoices{}); }, before);
}

Figures benchBareView(int rows, QSize size)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QListView;
    auto *model = new QStringListModel(view);
    view->setModel(model);
    view->setUniformItemSizes(true);
    layout->addWidget(view);
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the bare view was never shown");
    const double before = residentMiB();
    std::vector<double> appends;
    for (int start = 0; start < rows; start += 10) {
        app()->resetLongest();
        QElapsedTimer timer;
        timer.start();
        const int at = model->rowCount();
        model->insertRows(at, 10);
        for (int i = 0; i < 10; ++i)
            model->setData(model->index(at + i), QStringLiteral("منتج تجريبي رقم %1").arg(at + i + 1));
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        if (start >= rows * 9 / 10)
            appends.push_back(std::max(app()->longestMs(), timer.nsecsElapsed() / 1e6));
    }
    Figures figures;
    figures.mibPerThousand = (residentMiB() - before) / (rows / 1000.0);
    std::vector<double> frames;
    scrollScreens(view, frames, 60);
    figures.appendMedian = median(appends);
    figures.appendWorst = worst(appends);
    figures.scrollMedian = median(frames);
    figures.scrollWorst = worst(frames);
    return figures;
}

void print(const char *name, const Figures &f, const Figures *bare)
{
    std::printf("%-22s append %6.2f ms (worst %6.2f)   scroll frame %6.2f ms (worst %6.2f)   %6.2f MiB per 1,000 rows",
                name, f.appendMedian, f.appendWorst, f.scrollMedian, f.scrollWorst, f.mibPerThousand);
    if (f.widgets > 0)
        std::printf("   %d row widgets", f.widgets);
    std::printf("\n");
    if (bare) {
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("%-22s append x%.2f   scroll x%.2f   memory x%.2f (of the bare view)\n", "", ratio(f.appendMedian, bare->appendMedian),
                    ratio(f.scrollMedian, bare->scrollMedian), ratio(f.mibPerThousand, bare->mibPerThousand));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    TimedApplication application(argc, argv);
    const int rows = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    setAppNotificationDuration(std::chrono::milliseconds(60000));

    std::printf("%d rows; frames under 16 ms and within 1.5x of the bare view are the goals\n", rows);
    const Figures bareGrid = benchBareView(rows, QSize(1280, 800));
    const Figures grid = benchScreen(rows, QSize(1280, 800));
    print("bare QListView 1280", bareGrid, nullptr);
    print("products grid 1280", grid, &bareGrid);
    const Figures bareList = benchBareView(rows, QSize(1000, 700));
    const Figures list = benchScreen(rows, QSize(1000, 700));
    print("bare QListView 1000", bareList, nullptr);
    print("products list 1000", list, &bareList);
    const Figures invoiceGrid = benchInvoices(rows, QSize(1280, 800));
    print("invoices grid 1280", invoiceGrid, &bareGrid);
    const Figures invoiceList = benchInvoices(rows, QSize(1000, 700));
    print("invoices list 1000", invoiceList, &bareList);
    return 0;
}
