// Start-up from outside: starts the application as a new process and times, from the start of the
// process to its first painted frame, the login screen (nothing stored) and the shell (signed in,
// against a test back end in this process), beside the same for an empty Qt Widgets window
// (bench_startup_empty_window); then reads each one's resident memory once idle, and prints the
// ratios to the empty window with the application's own probe of where its start-up time goes.
//
// Runs on the display it is given (DISPLAY, or QT_QPA_PLATFORM). The signed-in start writes a
// token to the session's keyring and removes it afterwards, so it runs only when asked with
// --signed-in, inside a D-Bus session of its own with an unlocked Secret Service (DESIGN, "Secret
// Service headless"), never in a desktop session whose sign-in it would end. Use a Release build.
//
//   bench_startup [--runs N] [--pause MS] [--signed-in]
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

#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

void waitEvents(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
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

// Starts `program` and waits for its probe line "frame-<frame>".
Run measure(const QString &program, const QString &frame, const QProcessEnvironment &env)
{
    if (g_pauseMs > 0)
        waitEvents([] { return false; }, g_pauseMs);
    Run run;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray pending;
    QElapsedTimer clock;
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
    std::printf("  goals: within 1.30x in time, 1.80x in memory\n");
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const Summary &s = rows[i];
        std::printf("  where the time goes (%s; ms since its main):", qPrintable(s.name));
        QList<QPair<double, QString>> marks;
        for (auto it = s.probe.begin(); it != s.probe.end(); ++it)
            marks.append({it.value(), it.key()});
        std::sort(marks.begin(), marks.end());
        for (const auto &m : marks)
            std::printf(" %s %.1f", qPrintable(m.second), m.first);
        std::printf("\n");
    }
    return 0;
}
