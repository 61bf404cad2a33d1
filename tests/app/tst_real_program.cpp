// The real program as a user runs it: the `vortelan` executable with its own start-up, on an X
// server of its own (Xvfb), in a D-Bus session of its own with an unlocked gnome-keyring, against
// the test back end in this process. The demo sign-in is typed with xdotool; the shell opens; the
// program is closed and started again and opens signed in without a second sign-in; signing out
// removes the token from the keyring. What the first screen does not need is not loaded with it.
//
// Everything it starts is private to it (display, bus, keyring, home and XDG folders), so it runs
// beside the other tests. It needs Xvfb, xdotool, dbus-daemon, gnome-keyring-daemon and
// secret-tool (scripts/setup installs them).
#include "test_backend/test_backend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int kStepTimeoutMs = 60000;  // generous: an ASan build under a loaded machine

const QStringList kTools = {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("dbus-daemon"),
                            QStringLiteral("gnome-keyring-daemon"), QStringLiteral("secret-tool")};

// Reads lines of a process's standard output as they come.
class LineReader
{
public:
    explicit LineReader(QProcess &process) : m_process(process) {}

    // Waits for a line that starts with `prefix`; its text, or empty when none came in time.
    QByteArray waitFor(const QByteArray &prefix, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            m_pending += m_process.readAllStandardOutput();
            qsizetype end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                const QByteArray line = m_pending.left(end).trimmed();
                m_pending.remove(0, end + 1);
                m_lines << line;
                if (line.startsWith(prefix))
                    return line;
            }
            if (clock.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return {};
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_process.waitForReadyRead(20);
        }
    }

    QByteArrayList lines() const { return m_lines; }

private:
    QProcess &m_process;
    QByteArray m_pending;
    QByteArrayList m_lines;
};

} // namespace

class TestRealProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void signInStaysSignedInAcrossARestartAndSignOutClearsTheKeyring();

private:
    QProcessEnvironment environment() const;
    QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
                   const QByteArray &input = {}) const;
    QByteArray xdotool(const QStringList &arguments) const { return run(QStringLiteral("xdotool"), arguments); }
    // The token the keyring holds for the program, through secret-tool; empty when none.
    QByteArray storedToken() const;

    std::unique_ptr<QProcess> startProgram();
    // The program's visible main window.
    QByteArray windowOf(QProcess &program) const;
    // Every visible window of the program (the main window and its dialogs).
    QByteArrayList windowsOf(QProcess &program) const;
    void type(const QString &text) const;
    // Closes the window as a window manager's close button does (WM_DELETE_WINDOW).
    bool closeWindow(const QByteArray &window) const;
    // Closes the main window once no dialog stands over it (a window blocked by a modal dialog
    // ignores the close, as it does under a window manager) and waits for the program to end.
    bool close(QProcess &program, const QByteArray &window) const;
    // Clicks at a point of the window (its own coordinates).
    void click(const QByteArray &window, int x, int y) const;
    bool signedInRequestSince(qsizetype first) const;
    // The program's mapped files (/proc/<pid>/maps).
    static QByteArray loadedLibraries(QProcess &program);

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_display;
    QString m_busAddress;
    QString m_displayName;
    TestBackend m_backend;
};

void TestRealProgram::initTestCase()
{
    for (const QString &tool : kTools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(tool)));
    }
    QVERIFY(m_dir.isValid());
    for (const char *folder : {"home", "data", "config", "cache", "runtime"})
        QVERIFY(QDir().mkpath(m_dir.filePath(QString::fromLatin1(folder))));
    QVERIFY(QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    // A session bus of its own, and a keyring daemon on it, unlocked with a password.
    m_bus.setProcessEnvironment(environment());
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted());
    LineReader busOutput(m_bus);
    m_busAddress = QString::fromUtf8(busOutput.waitFor("unix:", kStepTimeoutMs));
    QVERIFY2(!m_busAddress.isEmpty(), "dbus-daemon gave no address");
    int keyringExit = -1;
    run(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")},
        &keyringExit, "ci-pass");
    QCOMPARE(keyringExit, 0);

    // An X server of its own on a free display (Xvfb picks it and writes its number).
    m_display.setProcessEnvironment(environment());
    m_display.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1366x900x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(m_display.waitForStarted());
    LineReader displayOutput(m_display);
    const QByteArray number = displayOutput.waitFor("", kStepTimeoutMs);
    QVERIFY2(!number.isEmpty(), "Xvfb gave no display");
    m_displayName = QStringLiteral(":") + QString::fromLatin1(number);

    QVERIFY(m_backend.listen());
    QVERIFY(storedToken().isEmpty());
}

void TestRealProgram::cleanupTestCase()
{
    for (QProcess *process : {&m_display, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }
}

QProcessEnvironment TestRealProgram::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "QT_QPA_PLATFORM",
                             "XAUTHORITY", "SESSION_MANAGER"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    if (!m_displayName.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_displayName);
    return env;
}

QByteArray TestRealProgram::run(const QString &program, const QStringList &arguments, int *exitCode,
                                const QByteArray &input) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(kStepTimeoutMs))
        process.kill();
    process.waitForFinished();
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput().trimmed();
}

QByteArray TestRealProgram::storedToken() const
{
    // QtKeychain keeps a text value under these attributes (the key, the service, the mode).
    return run(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("user"),
                                               QStringLiteral("secure_token"), QStringLiteral("server"),
                                               QStringLiteral("vortelan"), QStringLiteral("type"),
                                               QStringLiteral("plaintext")});
}

std::unique_ptr<QProcess> TestRealProgram::startProgram()
{
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VORTELAN_LOCAL_BACKEND_URL"), m_backend.baseUrl());
    env.insert(QStringLiteral("VORTELAN_STARTUP_PROBE"), QStringLiteral("1"));
    program->setProcessEnvironment(env);
    program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program->start(QCoreApplication::applicationDirPath() + QStringLiteral("/vortelan"), {});
    return program;
}

QByteArray TestRealProgram::windowOf(QProcess &program) const
{
    const QByteArray found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                      QString::number(program.processId()), QStringLiteral("--name"),
                                      QStringLiteral("^Vortelan$")});
    return found.split('\n').value(0).trimmed();
}

QByteArrayList TestRealProgram::windowsOf(QProcess &program) const
{
    const QByteArray found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                      QString::number(program.processId())});
    QByteArrayList windows = found.split('\n');
    windows.removeAll(QByteArray());
    return windows;
}

void TestRealProgram::type(const QString &text) const
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool TestRealProgram::closeWindow(const QByteArray &window) const
{
    bool ok = false;
    const xcb_window_t id = window.toUInt(&ok);
    if (!ok)
        return false;
    xcb_connection_t *connection = xcb_connect(qPrintable(m_displayName), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
    xcb_disconnect(connection);
    return true;
}

bool TestRealProgram::close(QProcess &program, const QByteArray &window) const
{
    if (!QTest::qWaitFor([&] { return windowsOf(program).size() <= 1; }, kStepTimeoutMs))
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!closeWindow(window))
            return false;
        if (program.waitForFinished(10000))
            return true;
    }
    return false;
}

void TestRealProgram::click(const QByteArray &window, int x, int y) const
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(window), QString::number(x),
             QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

QByteArray TestRealProgram::loadedLibraries(QProcess &program)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

bool TestRealProgram::signedInRequestSince(qsizetype first) const
{
    const QList<HttpRequest> &requests = m_backend.requests();
    for (qsizetype i = first; i < requests.size(); ++i) {
        const HttpRequest &r = requests[i];
        if (!r.bearerToken().isEmpty() && r.path != QLatin1String("/api/logout")
            && m_backend.userForToken(r.bearerToken()))
            return true;
    }
    return false;
}

void TestRealProgram::signInStaysSignedInAcrossARestartAndSignOutClearsTheKeyring()
{
    // First start: nothing stored, the login screen. The demo sign-in typed as a user types it.
    std::unique_ptr<QProcess> program = startProgram();
    QVERIFY(program->waitForStarted());
    LineReader probe(*program);
    QVERIFY2(!probe.waitFor("vortelan-probe frame-login", kStepTimeoutMs).isEmpty(), "no login screen");
    // What the first screen does not need is not loaded with it: PDF viewing, the camera's
    // multimedia, an OpenGL driver (Qt's Gui library itself links the OpenGL dispatch libraries).
    const QByteArray loaded = loadedLibraries(*program);
    QVERIFY(loaded.contains("libQt6Widgets"));
    for (const char *library : {"libQt6Pdf", "libQt6Multimedia", "libqxcb-glx-integration", "libGLX_mesa", "_dri.so"})
        QVERIFY2(!loaded.contains(library), library);
    QByteArray window = windowOf(*program);
    QVERIFY(!window.isEmpty());
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)});
    // The e-mail field (the login card is centred in the 1280 × 800 window), the password, Enter.
    click(window, 640, 397);
    type(m_backend.demoEmail());
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    type(m_backend.demoPassword());
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_VERIFY_WITH_TIMEOUT(m_backend.requestCount(QStringLiteral("/api/login")) == 1, kStepTimeoutMs);
    // what arrived is what was typed (a keystroke lost on the way would fail the sign-in below)
    for (const HttpRequest &r : m_backend.requests()) {
        if (r.path != QLatin1String("/api/login"))
            continue;
        const QString email = r.field(QStringLiteral("email")).value_or(QString());
        QVERIFY2(email == m_backend.demoEmail(), qPrintable(QStringLiteral("the e-mail arrived as \"%1\"").arg(email)));
        QVERIFY2(r.field(QStringLiteral("password")) == m_backend.demoPassword(), "the password arrived changed");
    }
    // The shell: its first signed-in requests reach the back end, and the token is in the keyring.
    QTRY_VERIFY_WITH_TIMEOUT(signedInRequestSince(0), kStepTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!storedToken().isEmpty(), kStepTimeoutMs);
    const QByteArray token = storedToken();
    QVERIFY(m_backend.userForToken(token));

    // Closed as a user closes it.
    QVERIFY2(close(*program, window), "the program did not end after its window was closed");
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);

    // Second start: straight into the shell with the stored token, no second sign-in.
    const qsizetype before = m_backend.requests().size();
    program = startProgram();
    QVERIFY(program->waitForStarted());
    LineReader secondProbe(*program);
    QVERIFY2(!secondProbe.waitFor("vortelan-probe frame-dash", kStepTimeoutMs).isEmpty(), "no shell on the second start");
    QTRY_VERIFY_WITH_TIMEOUT(signedInRequestSince(before), kStepTimeoutMs);
    QCOMPARE(m_backend.requestCount(QStringLiteral("/api/login")), 1);
    QCOMPARE(m_backend.requests().constLast().bearerToken(), token);

    // Sign-out: the back end forgets the token and the keyring no longer holds it.
    window = windowOf(*program);
    QVERIFY(!window.isEmpty());
    // The settings (the rail's last item, at the right edge), then its sign-out tile; its
    // confirmation is a window of its own, taken with Enter.
    bool asked = false;
    for (int attempt = 0; attempt < 5 && !asked; ++attempt) {
        click(window, 1243, 560);
        click(window, 606, 358);
        asked = QTest::qWaitFor([&] { return windowsOf(*program).size() == 2; }, 10000);
    }
    QVERIFY2(asked, "the sign-out confirmation did not open");
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_VERIFY_WITH_TIMEOUT(m_backend.requestCount(QStringLiteral("/api/logout")) == 1, kStepTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(storedToken().isEmpty(), kStepTimeoutMs);
    QVERIFY(!m_backend.userForToken(token));
    QVERIFY2(close(*program, window), "the program did not end after its window was closed");
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
}

QTEST_GUILESS_MAIN(TestRealProgram)
#include "tst_real_program.moc"
