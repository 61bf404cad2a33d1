#pragma once

#include "test_backend/demo_shop.h"
#include "test_backend/fault.h"
#include "test_backend/http_request.h"
#include "test_backend/http_response.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class HttpConnection;
class QSslConfiguration;
class QTcpServer;
class TestBackend;

// What a route handler gets: the request, the path's {placeholders} and the signed-in user.
struct RouteContext
{
    const HttpRequest &request;
    QHash<QString, QString> params;
    qint64 userId = 0;
    QByteArray token;
    TestBackend &backend;

    std::optional<qint64> intParam(const QString &name) const;
};

// A small in-memory back end speaking the shop's JSON API over HTTP/1.1 on 127.0.0.1, for the
// tests (in process, on a free port) and for running the application locally. Routes are
// registered by area (see backend_routes.h); tests can script faults per route and look at what
// the client sent.
class TestBackend : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(RouteContext &)>;

    // Loads the demo shop from `seedFile` (the bundled demo shop when empty).
    explicit TestBackend(const QString &seedFile = {}, QObject *parent = nullptr);
    ~TestBackend() override;

    // Listens on 127.0.0.1 (port 0 = a free port). False when the port cannot be bound.
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    // The same over TLS with the given certificate and key (tests of certificate checks).
    bool listenTls(const QSslConfiguration &configuration, quint16 port = 0,
                   const QHostAddress &address = QHostAddress::LocalHost);
    void close();
    quint16 port() const;
    // "http://127.0.0.1:<port>", the back end's address without "/api".
    QString baseUrl() const;

    // Who may call a route: anyone, a signed-in user of an active shop, or any signed-in user
    // (also while the shop is suspended: the sign-out).
    enum class Access { Public, SignedIn, SignedInEvenSuspended };

    // Routes. A pattern is a path with {name} placeholders ("/api/customers/{id}"). Without a
    // valid bearer token a signed-in route answers 401; while the shop is suspended it answers 403.
    void route(const QByteArray &method, const QString &pattern, Handler handler,
               Access access = Access::SignedIn);

    // Faults: the next request(s) of `method` `path` (exact path, query ignored) get `fault`
    // instead of the normal answer. Several faults for one route apply in the order scripted.
    void script(const QByteArray &method, const QString &path, const Fault &fault);
    void clearFaults();
    // Random faults from now on (nullopt: none more), and how many of each were injected.
    void setRandomFaults(std::optional<RandomFaults> faults);
    struct RandomFaultCounts
    {
        int delayed = 0;
        int failed = 0;      // 500
        int dropped = 0;
        int unreadable = 0;
        int total() const { return delayed + failed + dropped + unreadable; }
    };
    RandomFaultCounts randomFaultCounts() const { return m_randomCounts; }

    // What the client sent, oldest first.
    const QList<HttpRequest> &requests() const { return m_requests; }
    std::optional<HttpRequest> lastRequest() const;
    std::optional<HttpRequest> lastRequestTo(const QString &path) const;
    int requestCount(const QString &path = {}) const;
    void clearRequests() { m_requests.clear(); }
    // How many answers to `path` (query ignored; every path when empty) have been written, a
    // delayed one only once its delay is over. A test waits for a late answer with it.
    int answeredCount(const QString &path = {}) const;

    // Sign-in.
    QString demoEmail() const { return m_demoEmail; }
    QString demoPassword() const { return m_demoPassword; }
    void setDemoPassword(const QString &password) { m_demoPassword = password; }
    bool checkCredentials(const QString &email, const QString &password) const;
    QByteArray issueToken(qint64 userId);
    void revokeToken(const QByteArray &token);
    void revokeAllTokens() { m_tokens.clear(); }
    std::optional<qint64> userForToken(const QByteArray &token) const;

    DemoShop &shop() { return *m_shop; }

    // Uploaded files (product pictures), kept in memory and served back, without a token, at the
    // address returned: the back end's address, "/storage/", the folder and a new file name.
    struct StoredFile
    {
        QByteArray data;
        QByteArray contentType;
    };
    QString storeFile(const QString &folder, const QString &fileName, const QByteArray &data,
                      const QByteArray &contentType);
    std::optional<StoredFile> storedFile(const QString &folder, const QString &name) const;

Q_SIGNALS:
    void requestReceived(const HttpRequest &request);

private:
    struct Route
    {
        QByteArray method;
        QStringList segments;
        Handler handler;
        Access access = Access::SignedIn;
    };
    struct ScriptedFault
    {
        QByteArray method;
        QString path;
        Fault fault;
    };

    void onNewConnection();
    void handle(HttpConnection *connection, const HttpRequest &request);
    HttpResponse dispatch(const HttpRequest &request);
    std::optional<Fault> takeFault(const HttpRequest &request);
    std::optional<Fault> randomFault(const HttpRequest &request);
    void answer(HttpConnection *connection, const HttpResponse &response, int delayMs, QString path);

    QTcpServer *m_server = nullptr;
    std::unique_ptr<DemoShop> m_shop;
    QList<Route> m_routes;
    QList<ScriptedFault> m_faults;
    std::optional<RandomFaults> m_random;
    QRandomGenerator m_randomGenerator;
    RandomFaultCounts m_randomCounts;
    QList<HttpRequest> m_requests;
    QHash<QString, int> m_answered;  // path → answers written
    QHash<QByteArray, qint64> m_tokens;
    QHash<QString, StoredFile> m_files;  // by "folder/name"
    QString m_demoEmail;
    QString m_demoPassword;
};
