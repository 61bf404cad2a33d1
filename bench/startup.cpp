// Start-up from outside: starts the application as a new process and times, from the start of the
// process to its first painted frame, the login screen (nothing stored) and the shell (signed in,
// against a test back end in this process), beside the same for an empty Qt Widgets window
// (bench_startup_empty_window); then reads each one's resident memory once idle, and prints the
// ratios to the empty window with the application's own probe of where its start-up time goes,
// and each program's time before its main (the start of the process, the exec, the loading and
// linking of its libraries), which the probe prints given this program's clock at the start.
//
// With an X display (DISPLAY) it also measures the start as an outside probe does (--outside N,
// 7 by default, 0 to skip): from before the process is started (its exec and dynamic linking
// counted) to the X server mapping its first window, and the resident memory three seconds after
// that, alternating with the empty window, both on the X display (QT_QPA_PLATFORM=xcb), without
// the start-up probe. The frame figures above them run on the platform given (offscreen, when
// QT_QPA_PLATFORM says so), which loads neither the X plugin nor its libraries: a start on a
// display costs more, the application's relatively more.
//
// Runs on the display it is given (DISPLAY, or QT_QPA_PLATFORM). The signed-in start writes a
// token to the session's keyring and removes it afterwards, so it runs only when asked with
// --signed-in, inside a D-Bus session of its own with an unlocked Secret Service (DESIGN, "Secret
// Service headless"), never in a desktop session whose sign-in it would end. Use a Release build.
//
//   bench_startup [--runs N] [--pause MS] [--outside N] [--signed-in]
//   (VORTELAN_LOCAL_BACKEND_URL=http://127.0.0.1:<port>: the signed-in run's back end listens there)

#include "core/network/api_endpoints.h"
#include "core/network/local_backend.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "test_backend/test_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <QSocketNotifier>
#include <QTimer>
#include <QEventLoop>

#include <unistd.h>

#ifdef VORTELAN_BENCH_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>

namespace {

constexpr int kIdleMs = 2000;

// How long each start waits first (--pause). A start right after the last process was ended is
// slower, the empty window's too, while the machine settles: a pause measures an idle machine.
int g_pauseMs = 0;

struct Run
{
    double frameMs = -1;               // from starting the process to the frame, measured here
    double cpuMs = -1;                 // the processor time it had used by then
    double rssMb = -1;
    QMap<QString, double> probe;       // the application's own marks (ms since its main)
};

// Runs the event loop until `done` or the time-out; `done` is asked every few milliseconds. The
// loop sleeps in between: a benchmark that spun would take a processor from the start it times.
void waitEvents(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    tick.start();
    loop.exec();
}

// User and system time of the process so far, from /proc (clock ticks).
double processorMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // the fields after the command name, which is in parentheses and may hold blanks
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / ticks;
}

double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The monotonic clock, which the programs' probes read too.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Starts `program` and waits for its probe line "frame-<frame>".
Run measure(const QString &program, const QString &frame, const QProcessEnvironment &env)
{
    if (g_pauseMs > 0)
        waitEvents([] { return false; }, g_pauseMs);
    Run run;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray pending;
    QElapsedTimer clock;
    // the probe's value is this clock's reading at the start: the program tells its time before main
    QProcessEnvironment started = env;
    if (started.contains(QStringLiteral("VORTELAN_STARTUP_PROBE")))
        started.insert(QStringLiteral("VORTELAN_STARTUP_PROBE"), QString::number(monotonicNs()));
    process.setProcessEnvironment(started);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || parts[0] != "vortelan-probe")
                continue;
            const QString what = QString::fromLatin1(parts[1]);
            run.probe.insert(what, parts[2].toDouble());
            if (what == QStringLiteral("frame-") + frame && run.frameMs < 0) {
                run.frameMs = clock.nsecsElapsed() / 1e6;
                run.cpuMs = processorMs(process.processId());
            }
        }
    });
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return run;
    waitEvents([&] { return run.frameMs >= 0 || process.state() == QProcess::NotRunning; }, 30000);
    if (run.frameMs >= 0) {
        // idle: what it holds once the first screen has settled
        waitEvents([] { return false; }, kIdleMs);
        run.rssMb = residentMb(process.processId());
    }
    process.kill();
    process.waitForFinished(5000);
    return run;
}

#ifdef VORTELAN_BENCH_XCB
// The X server's view of a start: told of every window mapped on the root (no window manager runs
// under Xvfb, so a program's top-level window is the root's child), it finds the first one whose
// _NET_WM_PID is the started process.
class MapWatcher
{
public:
    MapWatcher()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        m_pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(atom);
        xcb_flush(m_connection);
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    }
    ~MapWatcher()
    {
        m_notifier.reset();
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool ok() const { return m_connection && m_pidAtom != XCB_ATOM_NONE; }

    // Forgets the windows mapped so far (another process's).
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
    }

    // Whether a window of `pid` was mapped since the last call.
    bool mappedBy(qint64 pid)
    {
        bool found = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !found) {
                const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
                found = !map->override_redirect && pidOf(map->window) == pid;
            }
            free(event);
        }
        return found;
    }

private:
    qint64 pidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        qint64 pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
        free(reply);
        return pid;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Starts `program` and times it from before the start to its window's map; the resident memory
// three seconds later.
Run measureOutside(MapWatcher &watcher, const QString &program, const QProcessEnvironment &env)
{
    waitEvents([] { return false; }, std::max(g_pauseMs, 300));
    watcher.drain();
    Run run;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return run;
    const qint64 pid = process.processId();
    waitEvents([&] {
        if (run.frameMs < 0 && watcher.mappedBy(pid)) {
            run.frameMs = clock.nsecsElapsed() / 1e6;
            run.cpuMs = processorMs(pid);
        }
        return run.frameMs >= 0 || process.state() == QProcess::NotRunning;
    }, 30000);
    if (run.frameMs >= 0) {
        waitEvents([] { return false; }, 3000);
        run.rssMb = residentMb(pid);
    }
    process.kill();
    process.waitForFinished(5000);
    return run;
}
#endif

double median(QList<double> values)
{
    values.removeIf([](double v) { return v < 0; });
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Summary
{
    QString name;
    double frameMs = -1;
    double cpuMs = -1;
    double rssMb = -1;
    QMap<QString, double> probe;
};

Summary summarize(const QString &name, const QList<Run> &runs)
{
    Summary s;
    s.name = name;
    QList<double> frames, cpu, memory;
    QMap<QString, QList<double>> marks;
    for (const Run &r : runs) {
        frames << r.frameMs;
        cpu << r.cpuMs;
        memory << r.rssMb;
        for (auto it = r.probe.begin(); it != r.probe.end(); ++it)
            marks[it.key()] << it.value();
    }
    s.frameMs = median(frames);
    s.cpuMs = median(cpu);
    s.rssMb = median(memory);
    for (auto it = marks.begin(); it != marks.end(); ++it)
        s.probe.insert(it.key(), median(it.value()));
    return s;
}

template <typename T>
std::optional<T> attempt(QCoro::Task<T> task)
{
    std::exception_ptr error;
    auto wrapped = [](QCoro::Task<T> t, std::exception_ptr *e) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await t;
        } catch (...) {
            *e = std::current_exception();
        }
        co_return std::nullopt;
    };
    return QCoro::waitFor(wrapped(std::move(task), &error));
}

bool attemptVoid(QCoro::Task<void> task)
{
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        try {
            co_await t;
            co_return true;
        } catch (...) {
        }
        co_return false;
    };
    return QCoro::waitFor(wrapped(std::move(task)));
}

// The folders the application keeps its preferences and cache in, fresh for one scenario.
QProcessEnvironment scenarioEnvironment(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORTELAN_STARTUP_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // VORTELAN_LOCAL_BACKEND_URL moves the signed-in run's back end (and the application, which
    // inherits the variable) off the built-in address
    ApiEndpoints::useLocalBackendFromEnvironment();
    int runs = 5;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());
    if (const qsizetype at = args.indexOf(QStringLiteral("--pause")); at >= 0 && at + 1 < args.size())
        g_pauseMs = std::max(0, args[at + 1].toInt());
    int outsideRuns = 7;
    if (const qsizetype at = args.indexOf(QStringLiteral("--outside")); at >= 0 && at + 1 < args.size())
        outsideRuns = std::max(0, args[at + 1].toInt());

    const QString bin = QCoreApplication::applicationDirPath();
    const QString vortelan = bin + QStringLiteral("/vortelan");
    const QString empty = bin + QStringLiteral("/bench_startup_empty_window");

    // the empty window and the login screen
    QTemporaryDir loginDir;
    const QProcessEnvironment loginEnv = scenarioEnvironment(loginDir);
    const bool signedIn = args.contains(QStringLiteral("--signed-in"));
    // the login screen needs no token stored; only a private session's keyring is changed
    bool keyring = false;
    if (signedIn) {
        keyring = attemptVoid(SecureStorageHelper::deleteToken());
    } else if (const auto stored = attempt(SecureStorageHelper::getToken()); stored && *stored) {
        std::fprintf(stderr, "startup: a token is stored in this session's keyring; the application would open "
                             "signed in. Run with --signed-in in a private D-Bus session.\n");
        return 1;
    }
    QList<Run> emptyRuns, loginRuns, shellRuns;
    for (int i = 0; i < runs; ++i) {
        emptyRuns << measure(empty, QStringLiteral("window"), loginEnv);
        loginRuns << measure(vortelan, QStringLiteral("login"), loginEnv);
    }

    // from outside, on the X display: exec to the window mapped
    QString outsideNote;
    QList<Run> outsideEmpty, outsideLogin;
#ifdef VORTELAN_BENCH_XCB
    if (outsideRuns > 0 && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        MapWatcher watcher;
        if (!watcher.ok()) {
            outsideNote = QStringLiteral("the X display could not be watched");
        } else {
            QProcessEnvironment outsideEnv = loginEnv;
            outsideEnv.remove(QStringLiteral("VORTELAN_STARTUP_PROBE"));
            outsideEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            for (int i = 0; i < outsideRuns; ++i) {
                outsideEmpty << measureOutside(watcher, empty, outsideEnv);
                outsideLogin << measureOutside(watcher, vortelan, outsideEnv);
            }
        }
    } else if (outsideRuns > 0) {
        outsideNote = QStringLiteral("no X display (DISPLAY)");
    }
#else
    outsideNote = QStringLiteral("built without XCB");
#endif

    // signed in: a token in the keyring, the account in the preferences, the back end here
    QString shellNote;
    TestBackend backend;
    const quint16 port = quint16(QUrl(ApiEndpoints::baseUrl()).port(80));
    QTemporaryDir shellDir;
    if (!signedIn) {
        shellNote = QStringLiteral("asked for with --signed-in (it writes to the keyring)");
    } else if (!keyring) {
        shellNote = QStringLiteral("no keyring (run inside a D-Bus session with an unlocked Secret Service)");
    } else if (!backend.listen(port)) {
        shellNote = QStringLiteral("port %1 of the built-in back end address is taken").arg(port);
    } else {
        const QString prefs = shellDir.filePath(QStringLiteral("config/vortelan/preferences.json"));
        QDir().mkpath(QFileInfo(prefs).absolutePath());
        QCoro::waitFor(CacheHelper::init(prefs));
        const nlohmann::json user = backend.shop().userJson();
        QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_name"), user["name"]));
        QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), user["shop"]["name"]));
        QCoro::waitFor(CacheHelper::saveData(QStringLiteral("is_active"), true));
        if (!attemptVoid(SecureStorageHelper::saveToken(QString::fromLatin1(backend.issueToken(1))))) {
            shellNote = QStringLiteral("the token could not be written to the keyring");
        } else {
            const QProcessEnvironment shellEnv = scenarioEnvironment(shellDir);
            for (int i = 0; i < runs; ++i)
                shellRuns << measure(vortelan, QStringLiteral("dash"), shellEnv);
            attemptVoid(SecureStorageHelper::deleteToken());
        }
    }

    const Summary base = summarize(QStringLiteral("empty Qt Widgets window"), emptyRuns);
    QList<Summary> rows = {base, summarize(QStringLiteral("login screen"), loginRuns)};
    if (!shellRuns.isEmpty())
        rows << summarize(QStringLiteral("shell, signed in"), shellRuns);

    std::printf("startup: medians of %d runs on %s, %d ms apart\n", runs,
                qPrintable(loginEnv.value(QStringLiteral("QT_QPA_PLATFORM"),
                                          QStringLiteral("DISPLAY=") + loginEnv.value(QStringLiteral("DISPLAY")))),
                g_pauseMs);
    std::printf("  %-26s %12s %7s %14s %7s %12s %7s\n", "", "first frame", "ratio", "processor time", "ratio",
                "idle memory", "ratio");
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    for (const Summary &s : rows) {
        std::printf("  %-26s %9.1f ms %6.2fx %11.0f ms %6.2fx %9.1f MB %6.2fx\n", qPrintable(s.name), s.frameMs,
                    ratio(s.frameMs, base.frameMs), s.cpuMs, ratio(s.cpuMs, base.cpuMs), s.rssMb,
                    ratio(s.rssMb, base.rssMb));
    }
    std::printf("  (processor time: user and system time up to the frame, in clock ticks; it does not count\n"
                "   the waits for a busy machine's processors or for other processes, the clock does)\n");
    if (!shellNote.isEmpty())
        std::printf("  shell, signed in: not measured: %s\n", qPrintable(shellNote));
    if (!outsideEmpty.isEmpty()) {
        const Summary outsideBase = summarize(QStringLiteral("empty Qt Widgets window"), outsideEmpty);
        const Summary outside = summarize(QStringLiteral("login screen"), outsideLogin);
        std::printf("startup from outside: medians of %d runs each, alternating, on the X display (xcb): from before\n"
                    "  the process is started to its window mapped, resident memory 3 s after the map\n",
                    int(outsideEmpty.size()));
        std::printf("  %-26s %12s %7s %14s %7s %12s %7s\n", "", "window mapped", "ratio", "processor time", "ratio",
                    "memory", "ratio");
        for (const Summary &s : {outsideBase, outside}) {
            std::printf("  %-26s %9.1f ms %6.2fx %11.0f ms %6.2fx %9.1f MB %6.2fx\n", qPrintable(s.name), s.frameMs,
                        ratio(s.frameMs, outsideBase.frameMs), s.cpuMs, ratio(s.cpuMs, outsideBase.cpuMs), s.rssMb,
                        ratio(s.rssMb, outsideBase.rssMb));
        }
    } else if (!outsideNote.isEmpty()) {
        std::printf("startup from outside: not measured: %s\n", qPrintable(outsideNote));
    }
    std::printf("  goals: within 1.30x in time, 1.80x in memory\n");
    const QString beforeMain = QStringLiteral("before-main");
    for (const Summary &s : rows) {
        std::printf("  where the time goes (%s): before main %.1f ms (exec, libraries); then in ms since main:",
                    qPrintable(s.name), s.probe.value(beforeMain, -1));
        QList<QPair<double, QString>> marks;
        for (auto it = s.probe.begin(); it != s.probe.end(); ++it) {
            if (it.key() != beforeMain)
                marks.append({it.value(), it.key()});
        }
        std::sort(marks.begin(), marks.end());
        for (const auto &m : marks)
            std::printf(" %s %.1f", qPrintable(m.second), m.first);
        std::printf("\n");
    }
    return 0;
}
