// Loads 10,000 products into the products screen's grid (1280 x 800) and its list (1000 x 700), and
// as many invoices into the invoices screen's grid and list, expenses into the expenses screen's
// grid and list, products into the inventory report and debtors into the customers' debts report,
// page by page from the in-process test back end through the screen's own state holder, and the
// same number of one-line rows into a bare QListView (QStringListModel, the default delegate).
// The back end stands in for a remote server: it answers on a thread of its own, so its work (a
// route building a page out of 10,000 records) is neither timed nor left in the user-interface
// thread's heap. --with-back-end runs it on the user-interface thread and times its events too.
// For each it prints:
//   - append: the longest time the user-interface thread spent on one event while a page of 10
//     arrived and was shown (reply, state holder, the list's growth and the frame painted), median
//     and worst over the pages from 9,000 to 10,000 rows;
//   - scroll: one frame while scrolling one screen down at 10,000 rows (the scroll, the rows
//     that come into view bound and the frame painted), median and worst;
//   - memory: the resident memory the 10,000 rows added, per 1,000 rows, and the row widgets the
//     list made;
// and the ratios to the bare view. Each time is given by the clock and in the user-interface
// thread's processor time: on a busy machine the clock also counts the waits for a processor
// (a frame of 1 ms can take 40 by the clock at a load of 20), the processor time does not. Run a
// Release build, as the checks do:
//
//   QT_QPA_PLATFORM=offscreen /work/shared/tools/session.sh build-release/bin/bench_list_bench
//
//   bench_list_bench [--with-back-end] [--only <word>] [rows]
//
// --only runs the bare views and the lists whose names hold the word ("invoices", "report"),
// for a profile of one list.

#include "core/widgets/ui_helpers.h"
#include "features/invoices/presentation/bloc/invoice_bloc.h"
#include "features/expenses/presentation/bloc/expenses_bloc.h"
#include "features/expenses/presentation/views/expenses_view.h"
#include "features/invoices/presentation/views/invoice_list_view.h"
#include "features/products/presentation/bloc/products_bloc.h"
#include "features/products/presentation/views/products_view.h"
#include "features/reports/presentation/bloc/reports_bloc.h"
#include "features/reports/presentation/views/reports_view.h"
#include "features/reports/presentation/views/widgets/debts_report_body.h"
#include "features/reports/presentation/views/widgets/inventory_report_body.h"
#include "kit/ui/lazy_list_view.h"
#include "support/catalog_screen_fixture.h"
#include "test_backend/test_backend.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The processor time this thread has used (it does not run on while the thread waits for one).
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Times every event the application delivers on the user-interface thread; the longest one since
// the last reset is the longest stretch that thread could not paint or take input.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // the back end's thread and the program's own workers are not timed
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const qint64 cpu = threadCpuNs();
        const bool handled = QApplication::notify(receiver, event);
        noteLongest(timer.nsecsElapsed(), threadCpuNs() - cpu);
        --m_depth;
        return handled;
    }

    void resetLongest()
    {
        m_longest = 0;
        m_longestCpu = 0;
    }
    void noteLongest(qint64 ns, qint64 cpuNs)
    {
        m_longest = std::max(m_longest, ns);
        m_longestCpu = std::max(m_longestCpu, cpuNs);
    }
    double longestMs() const { return m_longest / 1e6; }
    double longestCpuMs() const { return m_longestCpu / 1e6; }

private:
    int m_depth = 0;
    qint64 m_longest = 0;
    qint64 m_longestCpu = 0;
};

TimedApplication *app() { return static_cast<TimedApplication *>(qApp); }

// Where the screens' back end answers: on a thread of its own, or with --with-back-end on this one.
BackendFixture::Thread backendThread = BackendFixture::Thread::own;

// Fills the back end's data on its own thread (its heap, not this one's).
void onBackEnd(CatalogScreenFixture &f, const std::function<void(TestBackend &)> &fill)
{
    TestBackend &backend = f.backend();
    f.catalog().backendFixture().run([&backend, &fill] { fill(backend); });
}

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
    // the same in the thread's processor time
    double appendCpuMedian = 0, appendCpuWorst = 0;
    double scrollCpuMedian = 0, scrollCpuWorst = 0;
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
void scrollScreens(QAbstractScrollArea *area, std::vector<double> &frames, std::vector<double> &cpuFrames, int screens)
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
        const qint64 cpu = threadCpuNs();
        bar->setValue(target);
        area->viewport()->repaint();
        frames.push_back(timer.nsecsElapsed() / 1e6);
        cpuFrames.push_back((threadCpuNs() - cpu) / 1e6);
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

// Waits until `done`, asleep until an event comes: QTest::qWaitFor sleeps 10 ms between its
// looks, and a thousand pages would spend ten seconds and more of the run asleep.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;  // the loop wakes at the deadline even when nothing else comes
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Pages of 10 asked for one after another until `rows` are shown; the figures of the last tenth.
Figures measurePages(LazyListView *list, int rows, const std::function<void()> &loadMore, double before)
{
    if (!waitUntil([&] { return list->count() > 0; }))
        qFatal("the first page never came");
    std::vector<double> appends, cpuAppends;
    // The longest event is taken over the whole stretch since the last figure, not only from the
    // request on: a page the list asked for by itself (its end came near) may arrive before the
    // next request or while the previous frame is painted, and would be missed otherwise.
    app()->resetLongest();
    while (list->count() < rows) {
        const int was = list->count();
        QElapsedTimer asking;
        asking.start();
        const qint64 cpu = threadCpuNs();
        loadMore();  // called here, outside any event: timed on its own
        app()->noteLongest(asking.nsecsElapsed(), threadCpuNs() - cpu);
        if (!waitUntil([&] { return list->count() > was; }))
            qFatal("a page never came at %d rows", was);
        // the frame that shows it
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        if (list->count() > rows * 9 / 10) {
            appends.push_back(app()->longestMs());
            cpuAppends.push_back(app()->longestCpuMs());
        }
        app()->resetLongest();
    }
    Figures figures;
    figures.mibPerThousand = (residentMiB() - before) / (rows / 1000.0);
    std::vector<double> frames, cpuFrames;
    scrollScreens(list, frames, cpuFrames, 60);
    figures.appendMedian = median(appends);
    figures.appendWorst = worst(appends);
    figures.scrollMedian = median(frames);
    figures.scrollWorst = worst(frames);
    figures.appendCpuMedian = median(cpuAppends);
    figures.appendCpuWorst = worst(cpuAppends);
    figures.scrollCpuMedian = median(cpuFrames);
    figures.scrollCpuWorst = worst(cpuFrames);
    figures.widgets = list->createdRowWidgetCount();
    return figures;
}

Figures benchScreen(int rows, QSize size)
{
    CatalogScreenFixture f(size, backendThread);
    onBackEnd(f, [rows](TestBackend &backend) { fillShop(backend, rows); });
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
    CatalogScreenFixture f(size, backendThread);
    onBackEnd(f, [rows](TestBackend &backend) { fillInvoices(backend, rows); });
    const double before = residentMiB();
    auto *view = f.show(new InvoiceListView);
    InvoicesBloc *bloc = view->bloc();
    return measurePages(view->list(), rows, [bloc] { bloc->add(LoadMoreInvoices{}); }, before);
}

// The same number of expenses, a few titles in turn.
void fillExpenses(TestBackend &backend, int rows)
{
    static const char *const titles[] = {"كهرباء", "إيجار المحل", "رواتب", "صيانة"};
    nlohmann::json &expenses = backend.shop().collection("expenses");
    expenses = nlohmann::json::array();
    for (int i = 1; i <= rows; ++i) {
        expenses.push_back({{"id", i},
                            {"title", titles[i % 4]},
                            {"amount", 5.25 + i % 90},
                            {"date", "2026-01-10"},
                            {"note", "ملاحظة قصيرة"}});
    }
}

Figures benchExpenses(int rows, QSize size)
{
    CatalogScreenFixture f(size, backendThread);
    onBackEnd(f, [rows](TestBackend &backend) { fillExpenses(backend, rows); });
    const double before = residentMiB();
    auto *view = f.show(new ExpensesView);
    ExpensesBloc *bloc = view->bloc();
    return measurePages(view->list(), rows, [bloc] { bloc->add(LoadMoreExpenses{}); }, before);
}

// The inventory report over as many products, or the customers' debts over as many debtors.
Figures benchReport(int rows, QSize size, bool debts)
{
    CatalogScreenFixture f(size, backendThread);
    onBackEnd(f, [rows, debts](TestBackend &backend) {
        if (!debts) {
            fillShop(backend, rows);
            return;
        }
        nlohmann::json &customers = backend.shop().collection("customers");
        customers = nlohmann::json::array();
        for (int i = 1; i <= rows; ++i)
            customers.push_back({{"id", i},
                                 {"name", "زبون تجريبي رقم " + std::to_string(i)},
                                 {"phone", "09" + std::to_string(10000000 + i)},
                                 {"debt", 10.5 + i % 400}});
    });
    const double before = residentMiB();
    auto *view = f.show(new ReportsView);
    view->selectTab(debts ? ReportsView::debtsTab : ReportsView::inventoryTab);
    const auto list = [view, debts]() -> LazyListView * {
        if (debts)
            return view->debtsBody() ? view->debtsBody()->list() : nullptr;
        return view->inventoryBody() ? view->inventoryBody()->list() : nullptr;
    };
    if (!waitUntil([&] { return list() && list()->count() > 0; }))
        qFatal("the report's first page never came");
    ReportsBloc *bloc = view->bloc();
    return measurePages(list(), rows, [bloc, debts] {
        if (debts)
            bloc->add(LoadMoreDebts{});
        else
            bloc->add(LoadMoreInventory{});
    }, before);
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
    std::vector<double> appends, cpuAppends;
    for (int start = 0; start < rows; start += 10) {
        app()->resetLongest();
        QElapsedTimer timer;
        timer.start();
        const qint64 cpu = threadCpuNs();
        const int at = model->rowCount();
        model->insertRows(at, 10);
        for (int i = 0; i < 10; ++i)
            model->setData(model->index(at + i), QStringLiteral("منتج تجريبي رقم %1").arg(at + i + 1));
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        if (start >= rows * 9 / 10) {
            appends.push_back(std::max(app()->longestMs(), timer.nsecsElapsed() / 1e6));
            cpuAppends.push_back(std::max(app()->longestCpuMs(), (threadCpuNs() - cpu) / 1e6));
        }
    }
    Figures figures;
    figures.mibPerThousand = (residentMiB() - before) / (rows / 1000.0);
    std::vector<double> frames, cpuFrames;
    scrollScreens(view, frames, cpuFrames, 60);
    figures.appendMedian = median(appends);
    figures.appendWorst = worst(appends);
    figures.scrollMedian = median(frames);
    figures.scrollWorst = worst(frames);
    figures.appendCpuMedian = median(cpuAppends);
    figures.appendCpuWorst = worst(cpuAppends);
    figures.scrollCpuMedian = median(cpuFrames);
    figures.scrollCpuWorst = worst(cpuFrames);
    return figures;
}

void print(const char *name, const Figures &f, const Figures *bare)
{
    std::printf("%-22s append %6.2f ms (worst %6.2f)   scroll frame %6.2f ms (worst %6.2f)   %6.2f MiB per 1,000 rows",
                name, f.appendMedian, f.appendWorst, f.scrollMedian, f.scrollWorst, f.mibPerThousand);
    if (f.widgets > 0)
        std::printf("   %d row widgets", f.widgets);
    std::printf("\n");
    std::printf("%-22s processor time: append %6.2f ms (worst %6.2f)   scroll frame %6.2f ms (worst %6.2f)\n", "",
                f.appendCpuMedian, f.appendCpuWorst, f.scrollCpuMedian, f.scrollCpuWorst);
    if (bare) {
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("%-22s append x%.2f   scroll x%.2f   memory x%.2f (of the bare view); in processor time append x%.2f"
                    "   scroll x%.2f\n", "", ratio(f.appendMedian, bare->appendMedian),
                    ratio(f.scrollMedian, bare->scrollMedian), ratio(f.mibPerThousand, bare->mibPerThousand),
                    ratio(f.appendCpuMedian, bare->appendCpuMedian), ratio(f.scrollCpuMedian, bare->scrollCpuMedian));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    TimedApplication application(argc, argv);
    int rows = 10000;
    QString only;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--with-back-end")
            backendThread = BackendFixture::Thread::caller;
        else if (std::string(argv[i]) == "--only" && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else
            rows = std::max(100, std::atoi(argv[i]));
    }
    const auto wanted = [&only](const char *name) { return only.isEmpty() || QString::fromUtf8(name).contains(only); };
    setAppNotificationDuration(std::chrono::milliseconds(60000));

    std::printf("%d rows; frames under 16 ms and within 1.5x of the bare view are the goals (in processor time on a"
                " busy machine)%s\n", rows,
                backendThread == BackendFixture::Thread::caller ? " (the back end on this thread, its events timed too)" : "");
    const Figures bareGrid = benchBareView(rows, QSize(1280, 800));
    print("bare QListView 1280", bareGrid, nullptr);
    const Figures bareList = benchBareView(rows, QSize(1000, 700));
    print("bare QListView 1000", bareList, nullptr);
    const QSize wide(1280, 800), narrow(1000, 700);
    const struct
    {
        const char *name;
        std::function<Figures()> run;
        const Figures *bare;
    } lists[] = {
        {"products grid 1280", [&] { return benchScreen(rows, wide); }, &bareGrid},
        {"products list 1000", [&] { return benchScreen(rows, narrow); }, &bareList},
        {"invoices grid 1280", [&] { return benchInvoices(rows, wide); }, &bareGrid},
        {"invoices list 1000", [&] { return benchInvoices(rows, narrow); }, &bareList},
        {"expenses grid 1280", [&] { return benchExpenses(rows, wide); }, &bareGrid},
        {"expenses list 1000", [&] { return benchExpenses(rows, narrow); }, &bareList},
        {"inventory report 1000", [&] { return benchReport(rows, narrow, false); }, &bareList},
        {"debts report 1280", [&] { return benchReport(rows, wide, true); }, &bareGrid},
        {"debts report 1000", [&] { return benchReport(rows, narrow, true); }, &bareList},
    };
    for (const auto &entry : lists) {
        if (!wanted(entry.name))
            continue;
        const Figures figures = entry.run();
        print(entry.name, figures, entry.bare);
        std::fflush(stdout);
    }
    return 0;
}
