#pragma once
// What the benchmarks that walk the real window share (bench_ui_stall, bench_soak): the window
// over the in-process test back end on a thread of its own, an in-memory secure store, the 1 ms
// heartbeat that measures the user-interface thread's gaps, and the helpers a step acts and
// waits with.

#include "app/app_root.h"
#include "app/zerbano_app.h"
#include "core/di/service_locator.h"
#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "core/widgets/app_theme.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "kit/bloc/bloc.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "test_backend/backend_host.h"
#include "test_backend/test_backend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The secure store kept in memory: the benchmark needs no keyring.
class MemoryStore : public SecureStore
{
public:
    QCoro::Task<void> write(QString key, QString value) override
    {
        m_values.insert(key, value);
        co_return;
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        std::optional<QString> value;
        if (m_values.contains(key))
            value = m_values.value(key);
        co_return value;
    }
    QCoro::Task<void> remove(QString key) override
    {
        m_values.remove(key);
        co_return;
    }

private:
    QHash<QString, QString> m_values;
};

// Gaps between beats of a 1 ms timer on this thread: how long the thread was away from its loop.
class StallMeter : public QObject
{
public:
    void start()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, &StallMeter::beat);
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    // `counted` false: the step is the walk's own preparation (the in-process back end's data),
    // shown apart and left out of the overall figures.
    void setStep(const QString &step, bool counted = true)
    {
        m_step = step;
        m_counted = counted;
    }
    const quint64 *beatCount() const { return &m_beats; }
    const QString &step() const { return m_step; }

    void beat()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        const double gap = (now - m_last) / 1e6;
        const double cpuGap = (cpu - m_lastCpu) / 1e6;
        m_last = now;
        m_lastCpu = cpu;
        ++m_beats;
        if (m_counted) {
            m_gaps.push_back(gap);
            m_cpuGaps.push_back(cpuGap);
        }
        auto &worst = m_worstByStep[m_step];
        worst.first = std::max(worst.first, gap);
        worst.second = std::max(worst.second, cpuGap);
    }

    // The processor time this thread used: unlike the clock, it does not run on while the
    // thread waits for a processor on a busy machine.
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    static double percentile(std::vector<double> values, double p)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
    }

    const std::vector<double> &gaps() const { return m_gaps; }
    const std::vector<double> &cpuGaps() const { return m_cpuGaps; }
    // per step: the longest gap by the clock and by the thread's processor time
    const QHash<QString, QPair<double, double>> &worstByStep() const { return m_worstByStep; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    quint64 m_beats = 0;
    QString m_step;
    bool m_counted = true;
    std::vector<double> m_gaps;
    std::vector<double> m_cpuGaps;
    QHash<QString, QPair<double, double>> m_worstByStep;
};

struct Step
{
    QString name;
    std::function<void()> act;
    std::function<bool()> ready;
    bool preparation = false;  // the walk's own work on the back end's data, not the program's
};

struct App
{
    QMainWindow *window = nullptr;
    AppRoot *root = nullptr;

    Navigator *navigator() const { return root->app() ? root->app()->navigator() : nullptr; }
    DashboardView *shell() const
    {
        Navigator *nav = navigator();
        return nav ? qobject_cast<DashboardView *>(nav->pages().value(0)) : nullptr;
    }
    QWidget *top() const { return navigator() ? navigator()->top() : nullptr; }
    QWidget *screen() const { return shell() ? shell()->currentScreen() : nullptr; }
};

// Nothing is still loading: no state holder is running a handler.
inline bool settled() { return BlocBase::runningHandlers() == 0; }

// One pass of the event loop, as the application's own loop runs it: processEvents alone never
// deletes what deleteLater() was asked for (closed dialogs and pages would pile up and be re-scaled
// and re-laid out in every later step), so the deferred deletions are delivered too.
inline void pass()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        pass();
    }
    return true;
}

inline void idle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        pass();
}

inline void press(QAbstractButton *button)
{
    if (button)
        button->click();
}

// The dialog on top, if any is shown.
inline QDialog *topDialog()
{
    QDialog *top = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            top = dialog;
    }
    return top;
}

// A shown widget of that name in the window or in any dialog.
template<typename T = QWidget>
T *findShown(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (T *widget : top->findChildren<T *>(name)) {
            if (widget->isVisible())
                return widget;
        }
    }
    return nullptr;
}

// Enter on a row of a list, as the keyboard activates it.
inline void enter(QWidget *widget)
{
    if (!widget)
        return;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &up);
}

// The dialog a desktop screen opened its page in, if one is open.
inline QDialog *openDialog(QWidget *window)
{
    for (QDialog *dialog : window->findChildren<QDialog *>(QStringLiteral("page_dialog"))) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Ready once `ms` have passed since it was first asked and nothing is loading: a debounced
// search has fired and been answered by then.
inline std::function<bool()> settledAfter(int ms)
{
    auto clock = std::make_shared<QElapsedTimer>();
    return [clock, ms] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed() >= ms && settled();
    };
}

inline QWidget *firstRow(LazyListView *list)
{
    const QList<QWidget *> rows = list ? list->visibleRowWidgets() : QList<QWidget *>();
    return rows.isEmpty() ? nullptr : rows.first();
}

// The print preview, once it shows its first page.
inline QDialog *shownPreview(App &app)
{
    for (QDialog *dialog : app.window->findChildren<QDialog *>(QStringLiteral("pdf_print_preview"))) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

inline std::function<bool()> previewShown(App &app)
{
    return [&app] {
        QDialog *preview = shownPreview(app);
        return preview && preview->property("renderedPages").value<QList<int>>().contains(0);
    };
}

// The walk's set-up before its window is shown: the theme, the back end's address, the in-memory
// secure store, a cache folder and preferences file in `dir`, the services; then the root in a
// 1280 × 800 window. A message when something cannot be prepared.
std::optional<QString> prepareWalk(QApplication &application, const QTemporaryDir &dir, BackendHost &backend, App &app)
{
    if (!dir.isValid() || !AppTheme::install(application))
        return QStringLiteral("cannot prepare the run");
    if (!backend.listening())
        return QStringLiteral("the test back end cannot listen");
    ApiEndpoints::setBaseUrlForTesting(backend.baseUrl());
    SecureStorageHelper::setStoreForTesting(std::make_unique<MemoryStore>());
    DatabaseHelper::setDirectoryForTesting(dir.filePath(QStringLiteral("data")));
    DatabaseHelper::setOldFileDirectoryForTesting(dir.filePath(QStringLiteral("none")));
    DatabaseHelper::prepareEngine();
    QCoro::waitFor(CacheHelper::init(dir.filePath(QStringLiteral("preferences.json"))));
    QCoro::waitFor(initServiceLocator());
    app.window = new QMainWindow;
    app.window->resize(1280, 800);
    app.root = new AppRoot;
    app.window->setCentralWidget(app.root);
    return std::nullopt;
}

// With --explain: the application times each event it delivers (outermost deliveries only) and
// keeps the slowest, so a gap can be traced to the widget and the event behind it.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool explain = false;
    struct Slow
    {
        double ms;
        QString what;
        QString step;
    };
    QList<Slow> slowest;
    // The longest gaps between two beats of the heartbeat in the thread's processor time, each with
    // the deliveries that made it up, the costliest first.
    struct Gap
    {
        double cpuMs = 0;
        QString step;
        QList<QPair<double, QString>> parts;
    };
    QList<Gap> longestGaps;
    QString step;                    // the step a delivery counts for, or the meter's when given
    const StallMeter *meter = nullptr;
    const quint64 *beats = nullptr;  // the heartbeat's count

    bool notify(QObject *receiver, QEvent *event) override
    {
        // the user-interface thread's deliveries only (the back end answers on its own thread)
        if (!explain || QThread::currentThread() != thread() || m_depth > 0)
            return QApplication::notify(receiver, event);
        const quint64 beatsBefore = beats ? *beats : 0;
        if (beatsBefore != m_gapBeats)
            closeGap(beatsBefore);
        ++m_depth;
        // named before the delivery, which may delete the receiver; written out only when slow
        const char *className = receiver->metaObject()->className();
        const QString objectName = receiver->objectName();
        const int type = event->type();
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = StallMeter::threadCpuNs();
        const bool handled = QApplication::notify(receiver, event);
        const double cpuMs = (StallMeter::threadCpuNs() - cpuBefore) / 1e6;
        const double ms = clock.nsecsElapsed() / 1e6;
        --m_depth;
        // a delivery that ran an event loop of its own did not keep the thread away from one
        const bool nested = beats && *beats != beatsBefore;
        const auto what = [&] {
            return QStringLiteral("%1 \"%2\" event %3").arg(QString::fromLatin1(className), objectName).arg(type);
        };
        if (ms > 4.0 && !nested) {
            slowest.append({ms, what(), currentStep()});
            std::sort(slowest.begin(), slowest.end(), [](const Slow &a, const Slow &b) { return a.ms > b.ms; });
            if (slowest.size() > 15)
                slowest.removeLast();
        }
        if (!nested && cpuMs > 0.5) {
            m_gap.parts.append({cpuMs, what()});
            if (m_gap.step.isEmpty())
                m_gap.step = currentStep();
        }
        return handled;
    }

    void printSlowest() const
    {
        std::printf("  slowest event deliveries:\n");
        for (const auto &slow : slowest)
            std::printf("    %7.1f ms  %s  (%s)\n", slow.ms, qPrintable(slow.what), qPrintable(slow.step));
        std::printf("  longest gaps in processor time, with their deliveries above 0.5 ms:\n");
        for (const Gap &gap : longestGaps) {
            std::printf("    %7.1f ms  (%s)\n", gap.cpuMs, qPrintable(gap.step));
            for (const auto &part : gap.parts)
                std::printf("        %6.1f ms  %s\n", part.first, qPrintable(part.second));
        }
    }

private:
    QString currentStep() const { return meter ? meter->step() : step; }

    // A beat came: the deliveries since the one before it made one gap.
    void closeGap(quint64 beatsNow)
    {
        const qint64 cpuNow = StallMeter::threadCpuNs();
        if (m_gapBeats != 0) {
            m_gap.cpuMs = (cpuNow - m_gapCpuStart) / 1e6;
            if (m_gap.cpuMs > 16.0) {
                std::sort(m_gap.parts.begin(), m_gap.parts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
                if (m_gap.parts.size() > 6)
                    m_gap.parts.resize(6);
                longestGaps.append(m_gap);
                std::sort(longestGaps.begin(), longestGaps.end(), [](const Gap &a, const Gap &b) { return a.cpuMs > b.cpuMs; });
                if (longestGaps.size() > 10)
                    longestGaps.removeLast();
            }
        }
        m_gap = Gap();
        m_gapBeats = beatsNow;
        m_gapCpuStart = cpuNow;
    }

    int m_depth = 0;
    quint64 m_gapBeats = 0;
    qint64 m_gapCpuStart = 0;
    Gap m_gap;
};

} // namespace
