/*
 * Runs an HTTP server inside the process. Each accepted socket gets a connection object whose
 * requests go to handle(), which records them and looks for a scripted fault, then a random one.
 * Unless a fault replaces the answer, dispatch() matches the path against the route table and
 * calls the handler, and answer() writes the result at once or after a delay. Routes, faults,
 * tokens, files and the shop live in the TestBackend itself, while listen(), listenTls() and
 * close() replace only the server object, so that state survives a restart of the listener.
 */
#include "test_backend/test_backend.h"

#include "test_backend/backend_routes.h"
#include "test_backend/http_connection.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTimer>

std::optional<qint64> RouteContext::intParam(const QString &name) const
{
    // A name that is not in params gives an empty string, which fails to parse just as "abc" does,
    // so both end as nullopt.
    bool ok = false;
    const qint64 value = params.value(name).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {

// Patterns and request paths both pass through here, so extra slashes do not affect matching:
// "/api//trash/" and "/api/trash" both give [api, trash].
QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The argument counts random bytes, not characters: 12 bytes become 16 characters of Base64, 30
// become 40.
QString randomSecret(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &byte : raw)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Compares without stopping at the first difference.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    // The loop below indexes both arrays with one counter, so it needs equal lengths.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

TestBackend::TestBackend(const QString &seedFile, QObject *parent)
    : QObject(parent),
      m_shop(std::make_unique<DemoShop>(seedFile.isEmpty() ? QStringLiteral(VORTELAN_BACKEND_SEED) : seedFile))
{
    // Needs m_shop, which the initializer list has already loaded.
    m_demoEmail = m_shop->demoEmail();
    // No built-in password: each back end makes its own; the program prints it on start.
    m_demoPassword = randomSecret(12);
    registerAllRoutes(*this);
}

TestBackend::~TestBackend()
{
    // Takes the server and its connections down while the other members still exist; QObject's own
    // child cleanup would run only after they are destroyed.
    close();
}

bool TestBackend::listen(quint16 port, const QHostAddress &address)
{
    close();
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &TestBackend::onNewConnection);
    if (!m_server->listen(address, port)) {
        // m_server is non-null only while a server is listening; port() and close() rely on that,
        // so a failed bind must not leave the object behind.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

void TestBackend::close()
{
    if (!m_server)
        return;
    m_server->close();
    // Open connections belong to the server object and go with it.
    delete m_server;
    m_server = nullptr;
}

bool TestBackend::listenTls(const QSslConfiguration &configuration, quint16 port, const QHostAddress &address)
{
    close();
    auto *server = new QSslServer(this);
    // Has to be set before listen(), so that the first accepted socket already uses this
    // certificate and key.
    server->setSslConfiguration(configuration);
    m_server = server;
    // Connections are handed out after their handshake; failed handshakes never reach handle().
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &TestBackend::onNewConnection);
    if (!m_server->listen(address, port)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

quint16 TestBackend::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString TestBackend::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Order of registration matters, since dispatch() takes the first route whose path and method fit:
// a fixed path such as "/a/new" must be registered before "/a/{id}" with the same method.
void TestBackend::route(const QByteArray &method, const QString &pattern, Handler handler, Access access)
{
    m_routes.append({method.toUpper(), segmentsOf(pattern), std::move(handler), access});
}

// Unlike a route pattern, the path is kept whole and compared as text, so placeholders are not
// expanded and a trailing slash counts.
void TestBackend::script(const QByteArray &method, const QString &path, const Fault &fault)
{
    m_faults.append({method.toUpper(), path, fault});
}

void TestBackend::clearFaults()
{
    m_faults.clear();
}

void TestBackend::setRandomFaults(std::optional<RandomFaults> faults)
{
    // Reseeding makes a run repeatable: the same seed and the same sequence of requests draw the
    // same faults. The counts are not reset.
    m_random = std::move(faults);
    if (m_random)
        m_randomGenerator.seed(m_random->seed);
}

std::optional<Fault> TestBackend::randomFault(const HttpRequest &request)
{
    // Spared paths return before a number is drawn, so requests to them do not shift the sequence
    // for the others.
    if (!m_random || m_random->oneIn <= 0 || m_random->spared.contains(request.path))
        return std::nullopt;
    // bounded(n) yields 0 to n-1, so one request in n is hit on average; with oneIn at 1 every
    // request that is not spared gets a fault.
    if (m_randomGenerator.bounded(m_random->oneIn) != 0)
        return std::nullopt;
    Fault fault;
    switch (m_randomGenerator.bounded(4)) {
    case 0:
        // The +1 makes the upper limit inclusive: 100 to 300 ms draws 0 to 200 and adds 100. If
        // the maximum is below the minimum, bounded(1) gives 0 and the delay is the minimum.
        fault.delayMs = m_random->minDelayMs
                        + int(m_randomGenerator.bounded(std::max(1, m_random->maxDelayMs - m_random->minDelayMs + 1)));
        ++m_randomCounts.delayed;
        break;
    case 1:
        fault = Fault::reply(R"({"message":"Server Error"})", 500);
        ++m_randomCounts.failed;
        break;
    case 2:
        fault.drop = true;
        ++m_randomCounts.dropped;
        break;
    default:
        // The JSON stops in the middle of an object, so a client's parser fails on it.
        fault = Fault::reply(R"({"data":[{"id":)");
        ++m_randomCounts.unreadable;
        break;
    }
    return fault;
}

std::optional<HttpRequest> TestBackend::lastRequest() const
{
    if (m_requests.isEmpty())
        return std::nullopt;
    return m_requests.last();
}

std::optional<HttpRequest> TestBackend::lastRequestTo(const QString &path) const
{
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it) {
        if (it->path == path)
            return *it;
    }
    return std::nullopt;
}

// Counts only the recorded requests, so the result is limited by the cap in handle() and starts
// again from 0 after clearRequests().
int TestBackend::requestCount(const QString &path) const
{
    if (path.isEmpty())
        return int(m_requests.size());
    int count = 0;
    for (const HttpRequest &request : m_requests)
        count += request.path == path ? 1 : 0;
    return count;
}

bool TestBackend::checkCredentials(const QString &email, const QString &password) const
{
    // Both comparisons run before they are combined, so a wrong email does not skip the password
    // check. Email ignores case and surrounding spaces; the password must match exactly.
    const bool emailMatches = email.trimmed().compare(m_demoEmail, Qt::CaseInsensitive) == 0;
    const bool passwordMatches = sameSecret(password.toUtf8(), m_demoPassword.toUtf8());
    return emailMatches && passwordMatches;
}

// For user 7 the token is "7|" and 40 random characters. The prefix is never parsed back:
// userForToken() looks the whole token up in m_tokens. A user may hold several tokens, each valid
// until revoked.
QByteArray TestBackend::issueToken(qint64 userId)
{
    const QByteArray token = QByteArray::number(userId) + '|' + randomSecret(30).toLatin1();
    m_tokens.insert(token, userId);
    return token;
}

void TestBackend::revokeToken(const QByteArray &token)
{
    m_tokens.remove(token);
}

std::optional<qint64> TestBackend::userForToken(const QByteArray &token) const
{
    const auto it = m_tokens.constFind(token);
    if (token.isEmpty() || it == m_tokens.constEnd())
        return std::nullopt;
    return it.value();
}

QString TestBackend::storeFile(const QString &folder, const QString &fileName, const QByteArray &data,
                               const QByteArray &contentType)
{
    // a new name each time, as a real back end gives: an address never changes its picture
    QString safe = fileName;
    // Slashes are replaced too, so the file name cannot add a folder level to the key. As the
    // third file stored, "a b.png" becomes "3_a_b.png".
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    // Entries are never removed from m_files, so its size plus one is a number not used before,
    // even for equal file names.
    const QString name = QStringLiteral("%1_%2").arg(m_files.size() + 1).arg(safe.isEmpty() ? QStringLiteral("file") : safe);
    m_files.insert(folder + QLatin1Char('/') + name, StoredFile{data, contentType});
    return baseUrl() + QStringLiteral("/storage/") + folder + QLatin1Char('/') + name;
}

std::optional<TestBackend::StoredFile> TestBackend::storedFile(const QString &folder, const QString &name) const
{
    const auto it = m_files.constFind(folder + QLatin1Char('/') + name);
    if (it == m_files.constEnd())
        return std::nullopt;
    return it.value();
}

void TestBackend::onNewConnection()
{
    // Several connections may be waiting by the time this runs, so the queue is drained until it
    // returns null.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *connection = new HttpConnection(socket, m_server);
        connect(connection, &HttpConnection::requestReady, this,
                [this, connection](const HttpRequest &request) { handle(connection, request); });
        // Deletion waits for the event loop because the signal comes from the connection itself,
        // whose code may still be running.
        connect(connection, &HttpConnection::closed, connection, &QObject::deleteLater);
    }
}

std::optional<Fault> TestBackend::takeFault(const HttpRequest &request)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        ScriptedFault &scripted = m_faults[i];
        if (scripted.method != request.method || scripted.path != request.path)
            continue;
        // A fault tied to another query value stays in the list, and later entries still get their
        // chance.
        if (scripted.fault.whenQuery
            && request.queryValue(scripted.fault.whenQuery->first) != scripted.fault.whenQuery->second)
            continue;
        // Copied first, because `scripted` refers into the list and is invalid after removeAt().
        const Fault fault = scripted.fault;
        // With times at 2, the first match leaves 1 and the second removes the entry. An entry
        // that starts at 0 or less stays until clearFaults().
        if (scripted.fault.times > 0 && --scripted.fault.times == 0)
            m_faults.removeAt(i);
        return fault;
    }
    return std::nullopt;
}

void TestBackend::handle(HttpConnection *connection, const HttpRequest &request)
{
    // Kept for tests to inspect; bounded so a long-running local back end does not grow for ever.
    constexpr qsizetype maxRecorded = 2000;
    // Makes room before appending: at 2000 entries the oldest one goes, and the append brings the
    // list back to 2000.
    if (m_requests.size() >= maxRecorded)
        m_requests.remove(0, m_requests.size() - maxRecorded + 1);
    m_requests.append(request);
    // Emitted after recording and before a fault is chosen, so a directly connected slot can still
    // script a fault for this very request.
    Q_EMIT requestReceived(request);

    std::optional<Fault> fault = takeFault(request);
    if (!fault)
        fault = randomFault(request);
    if (fault) {
        if (fault->drop) {
            if (fault->delayMs <= 0) {
                connection->drop();
                return;
            }
            // The client may disconnect during the delay; the QPointer then turns null and the
            // timer does nothing.
            QPointer<HttpConnection> guard(connection);
            QTimer::singleShot(fault->delayMs, this, [guard] {
                if (guard)
                    guard->drop();
            });
            return;
        }
        HttpResponse response;
        // Status 0 means the fault changes only the delivery. The real handler runs now, so its
        // effects on the shop come before the delay, not after it.
        if (fault->status == 0) {
            response = dispatch(request);
        } else {
            response.status = fault->status;
            response.contentType = fault->contentType;
            response.body = fault->body;
            response.headers = fault->headers;
        }
        // A fault can switch chunking on, but not off when the handler asked for it.
        response.chunked = response.chunked || fault->chunked;
        response.cutAfter = fault->cutAfter;
        response.trickleMs = fault->trickleMs;
        answer(connection, response, fault->delayMs, request.path);
        return;
    }
    answer(connection, dispatch(request), 0, request.path);
}

void TestBackend::answer(HttpConnection *connection, const HttpResponse &response, int delayMs, QString path)
{
    if (delayMs <= 0) {
        connection->respond(response);
        ++m_answered[path];
        return;
    }
    QPointer<HttpConnection> guard(connection);
    // The response is captured by copy because the caller's object is gone when the timer fires.
    // If the connection has gone too, nothing is written or counted.
    QTimer::singleShot(delayMs, this, [this, guard, response, path] {
        if (!guard)
            return;
        guard->respond(response);
        ++m_answered[path];
    });
}

// Counted separately from m_requests, so neither clearRequests() nor the recording cap lowers it.
// Dropped requests are not included.
int TestBackend::answeredCount(const QString &path) const
{
    if (!path.isEmpty())
        return m_answered.value(path);
    int all = 0;
    for (const int n : m_answered)
        all += n;
    return all;
}

HttpResponse TestBackend::dispatch(const HttpRequest &request)
{
    const QStringList segments = segmentsOf(request.path);
    // Separates the two failures at the end: 405 if some pattern fitted the path but not the
    // method, 404 if none fitted.
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        if (route.segments.size() != segments.size())
            continue;
        QHash<QString, QString> params;
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            const QString &expected = route.segments.at(i);
            // A placeholder accepts any single segment: "{type}" against "products" stores type =
            // products, with the braces cut off.
            if (expected.startsWith(QLatin1Char('{')) && expected.endsWith(QLatin1Char('}')))
                params.insert(expected.mid(1, expected.size() - 2), segments.at(i));
            else
                matches = expected == segments.at(i);
        }
        if (!matches)
            continue;
        pathKnown = true;
        if (route.method != request.method)
            continue;
        // Holds references to the request and the back end, so a handler must not keep it beyond
        // the call.
        RouteContext context{request, params, 0, {}, *this};
        // Checked only once path and method both fit, so a wrong method gets 405 even without a
        // token.
        if (route.access != Access::Public) {
            const QByteArray token = request.bearerToken();
            const auto user = userForToken(token);
            if (!user)
                return HttpResponse::message(401, QStringLiteral("يجب تسجيل الدخول أولاً."));
            context.userId = *user;
            context.token = token;
            if (route.access == Access::SignedIn && !m_shop->isActive())
                return HttpResponse::message(403, QStringLiteral("تم إيقاف حساب المتجر."));
        }
        try {
            return route.handler(context);
        } catch (const std::exception &) {
            // A bad record or body must not take the server down.
            return HttpResponse::message(500, QStringLiteral("خطأ في الخادم."));
        }
    }
    if (pathKnown)
        return HttpResponse::message(405, QStringLiteral("الطريقة %1 غير مدعومة للمسار %2.")
                                              .arg(QString::fromLatin1(request.method), request.path));
    return HttpResponse::message(404, QStringLiteral("لم يُعثر على المسار %1 (not found).").arg(request.path));
}
