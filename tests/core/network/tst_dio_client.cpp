// The API client against the test back end over real HTTP: failure messages, time-outs, the
// token header, request bodies, query encoding, redirects and large bodies.
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/cache_helper.h"
#include "core/utils/json_text.h"
#include "support/json_checks.h"
#include "support/memory_secure_store.h"
#include "support/api_call.h"
#include "support/backend_fixture.h"
#include "support/stalled_listener.h"

#include <QCoro/QCoroTask>
#include <QNetworkInterface>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using json = nlohmann::json;

// Drives the process-wide API client against a test back end and checks both what the caller gets
// and what the server received. A typical test scripts a fault for one method and path, runs a
// call to its end, then compares the response or the message, and often the recorded request too.
// The client, the base address and the installed secure store are shared by all tests, so init()
// resets the client's time-outs and the store, while a test that moves the base address puts it
// back itself. Rows carry whole faults, which is why the type is declared to Qt's meta-type
// system.
Q_DECLARE_METATYPE(Fault)

namespace {

const QString msgNotHttp = QStringLiteral("تعذر جلب البيانات، يرجى المحاولة لاحقاً.");
const QString msgTimeout = QStringLiteral("انتهى وقت الاتصال، يرجى التحقق من الإنترنت.");
// The trailing blank belongs to the text, and noConnection() checks for it on its own.
const QString msgNoConnection = QStringLiteral("لا يوجد اتصال بالإنترنت ");
const QString msgUnexpected = QStringLiteral("حدث خطأ غير متوقع");
const QString msgServerDown = QStringLiteral("السيرفر متوقف أو قيد الصيانة حالياً.");
const QString msgInsecure = QStringLiteral("عنوان السيرفر غير آمن: يلزم اتصال مشفّر (https).");

// Defaults to JSON because most rows vary only status and body. Tests that need the same answer
// for several requests wrap the result in Fault::sticky().
Fault reply(int status, const QByteArray &body, const QByteArray &contentType = "application/json")
{
    Fault fault;
    fault.status = status;
    fault.body = body;
    fault.contentType = contentType;
    return fault;
}

Fault redirectTo(const QByteArray &location, int status = 302)
{
    // The body is HTML, so a redirect that was wrongly taken as the final answer could not pass
    // for a JSON reply.
    Fault fault = reply(status, "<html>moved</html>", "text/html");
    fault.headers.append({"Location", location});
    return fault;
}

// A JSON list of `count` copies of `element` ("{}", "\"\"", "0"): three bytes of text a value
// or less, each far more in memory.
QByteArray listOf(qsizetype count, const QByteArray &element)
{
    QByteArray body;
    // The exact final size: each element with its comma, less the one comma too many, plus two
    // brackets. Three "{}" give 3 * 3 + 1 = 10 bytes, as in "[{},{},{}]".
    body.reserve(count * (element.size() + 1) + 1);
    body += '[';
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        body += element;
    }
    body += ']';
    return body;
}

// A large JSON list of product-like maps, `minBytes` long at least.
json bigList(qsizetype minBytes)
{
    json list = json::array();
    // Counts the bytes of the dumped text: two for the brackets, then each item's text and a
    // comma. The Arabic names count by their UTF-8 bytes, not by their letters.
    qsizetype size = 2;
    for (int i = 1; size < minBytes; ++i) {
        // The prices mix fractions and whole doubles (1.5, 3.0, 4.5), so both kinds of number go
        // through the decoder.
        json item = {{"id", i}, {"name", "منتج تجريبي رقم " + std::to_string(i)}, {"sell_price", 1.5 * i}, {"quantity", i % 7}};
        size += qsizetype(item.dump().size()) + 1;
        list.push_back(item);
    }
    return list;
}

} // namespace

class TestDioClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendFixture> m_server;
    // Shared with the installed store, so a test can still change values or make reads fail after
    // the store has been handed over.
    std::shared_ptr<MemorySecureStore::Data> m_secure;
    QTemporaryDir m_dir;
    // The token issued for the current test or data row, and the one the Authorization header is
    // compared with.
    QByteArray m_token;

    // A single instance serves every test, so whatever one test sets on it lasts until init()
    // resets it.
    DioClient &client() { return DioClient::instance(); }
    // Valid only between initTestCase(), which creates the fixture, and cleanupTestCase(), which
    // destroys it.
    TestBackend &backend() { return m_server->backend(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes first so that standard paths looked up later lead to Qt's test locations and not
        // to the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // A test slot cannot co_await, so waitFor() runs the event loop until the coroutine has
        // finished.
        QCoro::waitFor(CacheHelper::init(m_dir.filePath(QStringLiteral("preferences.json"))));
        m_server = std::make_unique<BackendFixture>();
    }

    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see each other's faults, recorded requests or token.
    void init()
    {
        // Empty braces bring back the default limits after a test that shortened them.
        client().setTimeoutsForTesting({});
        backend().clearFaults();
        backend().clearRequests();
        m_token = m_server->issueToken();
        // A new store is installed instead of changing the old one's values, because the helper
        // remembers the token it has already read.
        m_secure = MemorySecureStore::install();
        m_secure->values.insert(SecureStorageHelper::tokenKey, QString::fromLatin1(m_token));
    }

    void cleanupTestCase()
    {
        m_server.reset();
        SecureStorageHelper::setStoreForTesting(nullptr);
    }

    // ---- replies turned into messages -------------------------------------------------------

    void failureMessages_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("expected");

        // A success status does not rescue a body that cannot be decoded.
        QTest::newRow("malformed JSON declared as JSON, status 200")
            << reply(200, "{\"data\": [1, 2") << msgNotHttp;
        // Malformed JSON takes precedence over the status: the caller gets the decoding message,
        // not the one for status 500.
        QTest::newRow("malformed JSON declared as JSON, status 500")
            << reply(500, "<<not json>>") << msgNotHttp;
        // A type that ends in "+json" is decoded like application/json, so broken text under it
        // counts as malformed too.
        QTest::newRow("JSON with a +json type, malformed")
            << reply(200, "{oops", "application/problem+json") << msgNotHttp;
        QTest::newRow("map with message, 500")
            << reply(500, R"({"message":"Database connection lost"})") << QStringLiteral("Database connection lost");
        // Only "message" is shown; the "errors" member beside it has no effect.
        QTest::newRow("map with message, 422")
            << reply(422, R"({"message":"The provided credentials are incorrect.","errors":{}})")
            << QStringLiteral("The provided credentials are incorrect.");
        QTest::newRow("map with an Arabic message, 409")
            << reply(409, R"({"message":"الاسم مستخدم مسبقاً"})") << QStringLiteral("الاسم مستخدم مسبقاً");
        // When a map holds no usable message, because it is missing or null, the text is built
        // from the status number.
        QTest::newRow("map without message, 500")
            << reply(500, R"({"error":"boom"})") << QStringLiteral("خطأ في السيرفر: 500");
        QTest::newRow("map with null message, 404")
            << reply(404, R"({"message":null})") << QStringLiteral("خطأ في السيرفر: 404");
        QTest::newRow("empty map, 401 (no page stack)")
            << reply(401, "{}") << QStringLiteral("خطأ في السيرفر: 401");
        QTest::newRow("3xx without a location is a failure with a reply")
            << reply(300, "{}") << QStringLiteral("خطأ في السيرفر: 300");
        QTest::newRow("message is a map: its JSON text")
            << reply(422, R"({"message":{"email":["taken"]}})") << QStringLiteral(R"({"email":["taken"]})");
        QTest::newRow("message is a list: its JSON text")
            << reply(422, R"({"message":["a","ب"]})") << QStringLiteral(R"(["a","ب"])");
        // The number keeps the form it had in the JSON: 5.0 does not shrink to 5, and 42 in the
        // next row gains no point.
        QTest::newRow("message is a whole double: 5.0")
            << reply(500, R"({"message":5.0})") << QStringLiteral("5.0");
        QTest::newRow("message is an integer")
            << reply(500, R"({"message":42})") << QStringLiteral("42");
        QTest::newRow("message is a boolean")
            << reply(500, R"({"message":false})") << QStringLiteral("false");
        // An error reply whose body is not a map has no message to offer, so the general server
        // text is used. The rows that follow reach the same result with a list, an empty body,
        // plain text and a JSON text.
        QTest::newRow("502 with an HTML page")
            << reply(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html") << msgServerDown;
        QTest::newRow("500 with a JSON list")
            << reply(500, "[1,2,3]") << msgServerDown;
        // An empty body is not malformed: it decodes to null, as replyBodies() shows for status
        // 200, and null is not a map.
        QTest::newRow("500 with an empty JSON body")
            << reply(500, "") << msgServerDown;
        QTest::newRow("503 with plain text")
            << reply(503, "maintenance", "text/plain") << msgServerDown;
        // A bare JSON text is not taken as the message, although it is readable.
        QTest::newRow("500 with a JSON text value")
            << reply(500, "\"oops\"") << msgServerDown;
        // Sticky, so that a repeated attempt would be dropped as well and could not reach the real
        // route.
        Fault dropped;
        dropped.drop = true;
        QTest::newRow("connection dropped without a reply")
            << Fault::sticky(dropped) << msgUnexpected;
        // Bodies that cannot be decoded, whatever their size: nesting beyond the reader's limit
        // counts as malformed (200,000 levels is decoded off the interface thread).
        QTest::newRow("200,000 nested brackets, status 200") << Fault::deeplyNested(200000) << msgNotHttp;
        // One level beyond the deepest body accepted; replyBodies() has the other side of the
        // limit with 512.
        QTest::newRow("513 nested brackets") << Fault::deeplyNested(513) << msgNotHttp;
        // The lambda is called on the spot, only to give the ready-made fault another status.
        QTest::newRow("nested 200,000 deep in an error reply")
            << [] { Fault f = Fault::deeplyNested(200000); f.status = 500; return f; }() << msgNotHttp;
        QTest::newRow("JSON with bytes that are not UTF-8") << Fault::notUtf8() << msgNotHttp;
        QTest::newRow("an error page with bytes that are not UTF-8")
            << reply(502, "<html>\xff\xfe</html>", "text/html") << msgServerDown;
        // A reply that stops early is a failed transfer and not malformed JSON, so the message
        // differs from that of the rows above.
        QTest::newRow("a reply cut off mid-body")
            << Fault::cutOff(R"({"data":{"email":"x"}})", 5) << msgUnexpected;
        // Bodies of up to the 32 MiB the client reads whose tree would take far more memory than
        // any reply's (250 MB to 1 GB): refused while they are read.
        QTest::newRow("ten million empty maps, 30 MB") << Fault::reply(listOf(10'000'000, "{}")) << msgNotHttp;
        QTest::newRow("ten million empty texts, 30 MB") << Fault::reply(listOf(10'000'000, "\"\"")) << msgNotHttp;
        // Each element takes three bytes with its comma, so the body has 33,000,001 bytes. That is
        // under 32 MiB (33,554,432), so the size limit alone would let it through.
        QTest::newRow("eleven million empty lists in an error reply, 32 MiB")
            << Fault::reply(listOf(11'000'000, "[]"), 500) << msgNotHttp;
        // The shortest elements give the most values for the bytes: 32,000,001 for the list and 9
        // for the map around it. The list sits inside a map, so a check of the outermost value
        // alone would miss it.
        QTest::newRow("sixteen million digits under data, 32 MiB")
            << Fault::reply("{\"data\":" + listOf(16'000'000, "0") + "}") << msgNotHttp;
    }

    void failureMessages()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, expected);
        // The fault must be in place before the call starts, or the real route would answer.
        backend().script("GET", QStringLiteral("/api/me"), fault);

        const auto call = runApiCall(client().get(ApiEndpoints::me()));
        QVERIFY(call->done);
        // Looked at before the message is read, so that a call that ended in some other way is
        // reported with its own text.
        QVERIFY2(call->otherFailure.isEmpty(), qPrintable(call->otherFailure));
        QVERIFY(!call->response);
        QCOMPARE(*call->message, expected);
    }

    // No fault is scripted here, so the answer comes from the back end's own login route.
    void serverMessagesPassUnchanged()
    {
        // The back end's own validation answer for a wrong pair.
        const auto call = runApiCall(client().post(ApiEndpoints::login(),
                                                   json{{"email", "demo@vortelan.test"}, {"password", "wrong"}}));
        QCOMPARE(call->message.value_or(QString()), QStringLiteral("بيانات الدخول (credentials) غير صحيحة."));
    }

    void connectTimeout()
    {
        // The stalled listener's accept queue is full, so the handshake never completes and the
        // request is never written: only the connect time-out can end it.
        StalledListener stalled;
        if (!stalled.isReady())
            QSKIP("the kernel did not hold the accept queue full");
        // The first value is the connect limit. The two of 20 s are far too long to end the
        // request before it.
        client().setTimeoutsForTesting({300ms, 20s, 20s});

        const auto call = runApiCall(client().get(stalled.baseUrl() + QStringLiteral("/api/me")));
        QVERIFY(call->done);
        QCOMPARE(call->message.value_or(QString()), msgTimeout);
    }

    void receiveTimeout()
    {
        Fault slow;
        slow.delayMs = 20000;  // the reply would come far later than the receive time-out
        backend().script("GET", QStringLiteral("/api/dashboard"), slow);
        // Only the third value, the receive limit, is short. The connection itself is made at
        // once, so no other limit can explain the time-out.
        client().setTimeoutsForTesting({20s, 20s, 300ms});

        const auto call = runApiCall(client().get(ApiEndpoints::dashboard()));
        QVERIFY(call->done);
        QCOMPARE(call->message.value_or(QString()), msgTimeout);
        // The request did reach the server, and it was not sent again after the time-out.
        QCOMPARE(backend().requestCount(QStringLiteral("/api/dashboard")), 1);
    }

    // A server that keeps sending a byte now and then is cut off by the bound on the whole
    // request, though no single pause is long.
    void tricklingReplyTimesOut()
    {
        DioClient::Timeouts timeouts;
        // Only the bound on the whole request is changed; the other limits keep their defaults.
        timeouts.whole = 1500ms;
        client().setTimeoutsForTesting(timeouts);
        // Blanks are allowed before a JSON value, so this body would decode well if the client
        // waited for all of it. Its 402 bytes at 50 ms each take about 20 s, against a bound of
        // 1.5 s.
        Fault trickle = reply(200, QByteArray(400, ' ') + "{}");
        trickle.trickleMs = 50;  // 20 s for the whole body
        backend().script("GET", QStringLiteral("/api/dashboard"), trickle);
        const auto call = runApiCall(client().get(ApiEndpoints::dashboard()));
        QVERIFY(call->done);
        QCOMPARE(call->message.value_or(QString()), msgTimeout);
        // The connection is usable by the next request.
        QVERIFY(runApiCall(client().get(ApiEndpoints::dashboard()))->response);
    }

    void replyBeyondTheSizeLimit_data()
    {
        QTest::addColumn<bool>("chunked");
        // With a declared length the excess is known from the header. The chunked row has no such
        // header, so the client has to notice it from the bytes that arrive.
        QTest::newRow("declared length") << false;
        QTest::newRow("chunked, no declared length") << true;
    }

    // No reply of this system comes near the limit: one beyond it is not read to its end and
    // counts as a reply that cannot be decoded.
    void replyBeyondTheSizeLimit()
    {
        QFETCH(bool, chunked);
        // Valid JSON with a single text in it, four bytes beyond the limit because of the brackets
        // and quotes. Neither bad syntax nor a large number of values can be the reason for the
        // refusal.
        Fault huge = reply(200, "[\"" + QByteArray(DioClient::replyBytesLimit, 'x') + "\"]");
        huge.chunked = chunked;
        backend().script("GET", QStringLiteral("/api/products"), huge);
        const auto call = runApiCall(client().get(ApiEndpoints::products()), 60000);
        QVERIFY(call->done);
        QCOMPARE(call->message.value_or(QString()), msgNotHttp);
    }

    void slowReplyIsNoConnectTimeout()
    {
        // The connect time-out stops once the request is written; a reply slower than it but
        // within the receive time-out succeeds.
        Fault slow;
        // Lies between the two limits: 2.5 s is over the connect limit of 1 s and well under the
        // receive limit of 20 s.
        slow.delayMs = 2500;
        backend().script("GET", QStringLiteral("/api/me"), slow);
        client().setTimeoutsForTesting({1000ms, 20s, 20s});

        const auto call = runApiCall(client().get(ApiEndpoints::me()));
        QVERIFY(call->done);
        QVERIFY2(!call->message, qPrintable(call->message.value_or(QString())));
        QCOMPARE(call->response->statusCode, 200);
    }

    void requestsBeyondTheConnectionLimitDoNotTimeOut()
    {
        // At most six connections go to one origin; the other requests wait for a free one, and
        // that wait is no connect time-out even when it lasts longer.
        Fault slow;
        // With nine requests, six are answered after about 1.5 s and only then do the other three
        // get a connection. They have waited longer than the 1 s connect limit by that time and
        // must still succeed.
        slow.delayMs = 1500;
        backend().script("GET", QStringLiteral("/api/dashboard"), Fault::sticky(slow));
        client().setTimeoutsForTesting({1000ms, 20s, 20s});

        std::vector<std::shared_ptr<ApiCall>> calls;
        // All nine are started before any is awaited; running them one by one would never fill the
        // connections.
        for (int i = 0; i < 9; ++i)
            calls.push_back(startApiCall(client().get(ApiEndpoints::dashboard())));
        for (const auto &call : calls) {
            QVERIFY(waitForApiCall(*call));
            QVERIFY2(call->response, qPrintable(call->message.value_or(call->otherFailure)));
        }
        // Exactly nine: no request was lost, and none was sent twice.
        QCOMPARE(backend().requestCount(QStringLiteral("/api/dashboard")), 9);
    }

    void noConnection_data()
    {
        QTest::addColumn<QString>("address");
        // A port that was just free: nothing listens there, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        // Read while the probe is still listening, since closing it gives up the port.
        const quint16 port = probe.serverPort();
        probe.close();
        QTest::newRow("connection refused") << QStringLiteral("http://127.0.0.1:%1/api/me").arg(port);
        // A name longer than DNS can carry (over 255 octets): no resolver is asked, so the answer
        // is "not found" at once, on a machine with or without a name server.
        QString unresolvable;
        // Five labels of 61 characters with their dots and the 7 of "invalid" make 312. Each label
        // stays within the 63 that DNS allows, so only the total length is wrong.
        for (int i = 0; i < 5; ++i)
            unresolvable += QString(60, QLatin1Char('a')) + QLatin1Char('.');
        unresolvable += QStringLiteral("invalid");
        QTest::newRow("host not found") << QStringLiteral("http://%1/api/me").arg(unresolvable);
    }

    void noConnection()
    {
        QFETCH(QString, address);
        const auto call = runApiCall(client().get(address));
        QVERIFY(call->done);
        QCOMPARE(call->message.value_or(QString()), msgNoConnection);
        // Would still fail if the blank were dropped from both the client's text and the constant
        // above.
        QVERIFY(call->message->endsWith(QLatin1Char(' ')));
    }

    void dotSegmentsNeverLeaveTheTrash_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("sent");  // false: refused before anything goes out
        // If the dots were resolved, /api/trash/../7/restore would become /api/7/restore, which is
        // another route.
        QTest::newRow("type ..") << ApiEndpoints::trashRestore(QStringLiteral(".."), 7) << false;
        QTest::newRow("type .") << ApiEndpoints::trashRestore(QStringLiteral("."), 7) << false;
        QTest::newRow("type .. listed") << ApiEndpoints::trashCategory(QStringLiteral("..")) << false;
        // Encoded dots mean the same as plain ones once a URL is normalised. One is written in
        // lower case and one in upper case, so both spellings have to be recognised.
        QTest::newRow("percent-encoded dots") << m_server->url(QStringLiteral("/api/trash/%2e%2E/7/restore")) << false;
        // A slash in a type is encoded, so dots around it are one ordinary segment.
        QTest::newRow("type ../..") << ApiEndpoints::trashRestore(QStringLiteral("../.."), 7) << true;
        // Three dots have no special meaning in a path, so this type is sent like any other.
        QTest::newRow("type ...") << ApiEndpoints::trashRestore(QStringLiteral("..."), 7) << true;
    }

    // A value in a path is data: it never moves the request to another route.
    void dotSegmentsNeverLeaveTheTrash()
    {
        QFETCH(QString, address);
        QFETCH(bool, sent);
        const auto call = runApiCall(client().post(address));
        QVERIFY(call->done);
        // Only the number of requests matters: whether the back end knows such an item plays no
        // part.
        QCOMPARE(backend().requestCount(), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(call->message.value_or(QString()), msgUnexpected);
            return;
        }
        // api, trash, the type, the id, restore: the type stayed one segment.
        const QList<QByteArray> segments = backend().requests().constFirst().target.split('/');
        // The path starts with a slash, so the split gives an empty first element and six in all.
        // The type is at index 3 and the id at 4; an unencoded slash in the type would shift the
        // id and raise the count.
        QCOMPARE(segments.size(), 6);
        QCOMPARE(segments.at(2), QByteArray("trash"));
        QCOMPARE(segments.at(4), QByteArray("7"));
    }

    // Plain http is only for this machine: the password and the token never travel unencrypted
    // to another host. The test back end listens where each row says.
    void plainHttpOnlyToThisMachine_data()
    {
        QTest::addColumn<QString>("listenOn");   // empty: no server (the host is not this machine)
        QTest::addColumn<QString>("hostForm");   // %1 = the port
        QTest::addColumn<bool>("allowed");

        QString external;
        // Takes the first IPv4 address that is not loopback. A machine without one simply has no
        // such row.
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
                external = address.toString();
                break;
            }
        }
        if (!external.isEmpty())
            QTest::newRow("this machine's network address") << external << external + QStringLiteral(":%1") << false;
        // No server is started for this row. The refusal has to come from the address itself,
        // before any connection is tried.
        QTest::newRow("a host name elsewhere") << QString() << QStringLiteral("shop.example.com:%1") << false;
        QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1:%1") << true;
        QTest::newRow("another loopback address") << QStringLiteral("127.0.0.2") << QStringLiteral("127.0.0.2:%1") << true;
        // The mixed case checks that host names are compared without regard to case.
        QTest::newRow("localhost") << QStringLiteral("127.0.0.1") << QStringLiteral("LocalHost:%1") << true;
    }

    void plainHttpOnlyToThisMachine()
    {
        QFETCH(QString, listenOn);
        QFETCH(QString, hostForm);
        QFETCH(bool, allowed);
        // A back end of its own, because the fixture's server does not listen on the address of
        // each row.
        TestBackend server;
        quint16 port = 9;  // discard: nothing is meant to reach it
        if (!listenOn.isEmpty()) {
            if (!server.listen(0, QHostAddress(listenOn)))
                QSKIP("cannot listen on that address here");
            port = server.port();
        }
        const QString base = QStringLiteral("http://") + hostForm.arg(port);
        // Both calls below build their address from this base, and the token is attached only for
        // the configured back end. The base therefore has to move along with the server.
        ApiEndpoints::setBaseUrlForTesting(base);
        m_secure = MemorySecureStore::install();
        // The token must come from this server, as the one in m_token was issued by the fixture's
        // back end.
        m_secure->values.insert(SecureStorageHelper::tokenKey, QString::fromLatin1(server.issueToken(1)));

        const auto signIn = runApiCall(client().post(ApiEndpoints::login(),
                                                     json{{"email", toStd(server.demoEmail())},
                                                          {"password", toStd(server.demoPassword())}}));
        const auto withToken = runApiCall(client().get(ApiEndpoints::me()));
        // Put back before the checks: a failed QVERIFY or QCOMPARE returns at once and would leave
        // the following tests with this row's address.
        ApiEndpoints::setBaseUrlForTesting(backend().baseUrl());
        if (allowed) {
            QVERIFY2(signIn->response, qPrintable(signIn->message.value_or(QString())));
            QVERIFY2(withToken->response, qPrintable(withToken->message.value_or(QString())));
            // The sign-in and the request with the token, each sent once.
            QCOMPARE(server.requestCount(), 2);
            return;
        }
        // Counted on the server's side: an error message alone would not prove that the password
        // and the token stayed here.
        QCOMPARE(server.requestCount(), 0);
        QCOMPARE(signIn->message.value_or(QString()), msgInsecure);
        QCOMPARE(withToken->message.value_or(QString()), msgInsecure);
    }

    void nonHttpAddressIsNotFetched()
    {
        // Qt's network access can read file: addresses, so the client itself has to turn down
        // anything other than http and https.
        const auto call = runApiCall(client().get(QStringLiteral("file:///etc/hostname")));
        QCOMPARE(call->message.value_or(QString()), msgUnexpected);
    }

    void untrustedCertificateIsRefused()
    {
        // A server with a certificate nobody vouches for: the client must not talk to it, so the
        // token is never sent. The certificate is made here (nothing secret lives in the tree).
        const QString keyFile = m_dir.filePath(QStringLiteral("untrusted_key.pem"));
        const QString certFile = m_dir.filePath(QStringLiteral("untrusted_cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certFile, QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            QSKIP("openssl is not available to make a test certificate");
        QFile keyData(keyFile);
        QFile certData(certFile);
        QVERIFY(keyData.open(QIODevice::ReadOnly) && certData.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certData.readAll(), QSsl::Pem));
        tls.setPrivateKey(QSslKey(keyData.readAll(), QSsl::Ec, QSsl::Pem));
        // Both classes report unreadable PEM data by being null, so bad input would otherwise show
        // up only later as a puzzling handshake failure.
        QVERIFY(!tls.localCertificate().isNull() && !tls.privateKey().isNull());

        TestBackend secure;
        QVERIFY(secure.listenTls(tls, 0));
        const auto call = runApiCall(client().get(QStringLiteral("https://127.0.0.1:%1/api/me").arg(secure.port())));
        QCOMPARE(call->message.value_or(QString()), msgUnexpected);
        // The handshake ends before any HTTP is written, so the server never records a request.
        QCOMPARE(secure.requestCount(), 0);

        // Trusted, a server with the same certificate answers: the refusal was the certificate
        // check and nothing else. (Another port: Qt keeps the refused connection for a while.)
        TestBackend trustedServer;
        QVERIFY(trustedServer.listenTls(tls, 0));
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = original;
        // A self-signed certificate is its own issuer, so adding it as an authority is enough to
        // make it trusted.
        trusting.addCaCertificate(tls.localCertificate());
        // The default applies to the whole process. It is set back before the first check that
        // could leave the function early, so no later test trusts this certificate.
        QSslConfiguration::setDefaultConfiguration(trusting);
        m_secure = MemorySecureStore::install();  // the helper keeps the token read before in memory
        m_secure->values.insert(SecureStorageHelper::tokenKey, QString::fromLatin1(trustedServer.issueToken(1)));
        const QString trustedAddress = QStringLiteral("https://127.0.0.1:%1").arg(trustedServer.port());
        ApiEndpoints::setBaseUrlForTesting(trustedAddress);  // the token goes to the back end only
        const auto trusted = runApiCall(client().get(trustedAddress + QStringLiteral("/api/me")));
        ApiEndpoints::setBaseUrlForTesting(backend().baseUrl());
        QSslConfiguration::setDefaultConfiguration(original);
        QVERIFY2(trusted->response, qPrintable(trusted->message.value_or(QString())));
        QCOMPARE(trustedServer.requestCount(), 1);
    }

    // ---- successful replies -----------------------------------------------------------------

    void replyBodies_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("expectedJson");  // the decoded body as JSON text

        QTest::newRow("JSON object") << reply(200, R"({"a":1,"b":[true,null],"c":2.5})")
                                     << QStringLiteral(R"({"a":1,"b":[true,null],"c":2.5})");
        QTest::newRow("JSON with charset") << reply(201, R"({"ok":true})", "application/json; charset=utf-8")
                                           << QStringLiteral(R"({"ok":true})");
        // Nothing at all under a JSON type is accepted as null instead of being reported as
        // malformed.
        QTest::newRow("empty JSON body is null") << reply(200, "") << QStringLiteral("null");
        QTest::newRow("text body stays text") << reply(200, "plain words", "text/plain")
                                              << QStringLiteral(R"("plain words")");
        // The literal is split because "\xffb" would be read as one hexadecimal escape. The
        // invalid byte becomes U+FFFD and the letters around it survive.
        QTest::newRow("malformed UTF-8 text is replaced") << reply(200, "a\xff" "b", "text/plain")
                                                          << QStringLiteral("\"a\uFFFDb\"");
        QTest::newRow("whole doubles keep their point") << reply(200, R"({"total":5.0})")
                                                        << QStringLiteral(R"({"total":5.0})");
        // The deepest body that still decodes; one level more is refused in failureMessages().
        QTest::newRow("512 levels, the most the reader takes")
            << Fault::deeplyNested(512) << QString(512, QLatin1Char('[')) + QString(512, QLatin1Char(']'));
        // The body, 6 << 20 or 6,291,456 bytes, is its own expected text, so hugeBody() has to
        // produce JSON in exactly the form jsonDump() writes.
        QTest::newRow("a body of 6 MB") << Fault::hugeBody(6 << 20)
                                        << QString::fromLatin1(Fault::hugeBody(6 << 20).body);
    }

    void replyBodies()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, expectedJson);
        backend().script("GET", QStringLiteral("/api/me"), fault);

        const auto call = runApiCall(client().get(ApiEndpoints::me()));
        QVERIFY2(call->response, qPrintable(call->message.value_or(call->otherFailure)));
        QCOMPARE(call->response->statusCode, fault.status);
        // Compared as text because the JSON library treats 5 and 5.0 as equal values; only their
        // dumped form tells them apart.
        QCOMPARE(jsonDump(call->response->data), expectedJson);
    }

    void realRouteReply()
    {
        const auto call = runApiCall(client().get(ApiEndpoints::me()));
        QVERIFY2(call->response, qPrintable(call->message.value_or(QString())));
        const json &body = call->response->data;
        QCOMPARE(fieldOf(fieldOf(body, "data"), "email"), json(backend().demoEmail().toStdString()));
        bool hasContentType = false;
        // Header names are case-insensitive in HTTP, so the spelling the server uses must not
        // matter.
        for (const auto &[name, value] : call->response->headers)
            hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        QVERIFY(hasContentType);
    }

    void largeJsonBodies_data()
    {
        QTest::addColumn<qsizetype>("minBytes");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("offThread");

        QTest::newRow("small body, on the interface thread") << qsizetype(2000) << false << false;
        // A size of -1 asks largeJsonBodies() to build a body that ends exactly one byte under the
        // threshold.
        QTest::newRow("just below the threshold") << qsizetype(-1) << false << false;
        QTest::newRow("over 51,200 bytes by declared length") << qsizetype(300000) << false << true;
        QTest::newRow("over 51,200 bytes, no declared length") << qsizetype(300000) << true << true;
    }

    void largeJsonBodies()
    {
        QFETCH(qsizetype, minBytes);
        QFETCH(bool, chunked);
        QFETCH(bool, offThread);

        QByteArray body;
        json expected;
        if (minBytes < 0) {
            // Exactly one byte under the threshold: a JSON text padded to length.
            const std::string padding(std::size_t(DioClient::backgroundDecodeThreshold - 3), 'x');
            // Dumping adds two quotes, so threshold - 3 letters give threshold - 1 bytes. At
            // 51,200 that is 51,197 letters and a body of 51,199.
            expected = padding;
            body = QByteArray::fromStdString(expected.dump());
            QCOMPARE(body.size(), DioClient::backgroundDecodeThreshold - 1);
        } else {
            expected = json{{"data", bigList(minBytes)}};
            body = QByteArray::fromStdString(expected.dump());
            QVERIFY(body.size() >= minBytes);
        }
        Fault fault = reply(200, body);
        // Without a declared length, the choice of thread can only rest on the bytes received.
        fault.chunked = chunked;
        backend().script("GET", QStringLiteral("/api/products"), fault);

        // The counter runs on through all tests, so only the difference across this one call says
        // anything.
        const int before = DioClient::backgroundDecodeCount();
        const auto call = runApiCall(client().get(ApiEndpoints::products()));
        QVERIFY2(call->response, qPrintable(call->message.value_or(call->otherFailure)));
        QVERIFY(call->response->data == expected);
        QCOMPARE(DioClient::backgroundDecodeCount() - before, offThread ? 1 : 0);
    }

    void largeMalformedJsonBody()
    {
        // Over 51,200 bytes, so the decoding fails away from the interface thread and the failure
        // still has to reach the caller as the usual message.
        QByteArray body = QByteArray::fromStdString(json{{"data", bigList(120000)}}.dump());
        body.chop(1);  // cut off the closing brace
        backend().script("GET", QStringLiteral("/api/products"), reply(200, body));
        const auto call = runApiCall(client().get(ApiEndpoints::products()));
        QCOMPARE(call->message.value_or(QString()), msgNotHttp);
    }

    // ---- what the request carries -----------------------------------------------------------

    void tokenHeader_data()
    {
        QTest::addColumn<int>("setup");  // 0 token, 1 empty token, 2 none, 3 read fails, 4 unsafe token
        QTest::addColumn<bool>("expectHeader");
        QTest::newRow("stored token") << 0 << true;
        QTest::newRow("stored empty token") << 1 << false;
        QTest::newRow("no token") << 2 << false;
        // A store that cannot be read does not stop the request: it goes out without the header,
        // as if no token were stored.
        QTest::newRow("token read fails") << 3 << false;
        QTest::newRow("token with a line break") << 4 << false;
    }

    void tokenHeader()
    {
        QFETCH(int, setup);
        QFETCH(bool, expectHeader);
        // init() has already stored a token, so each case starts again from an empty store.
        m_secure = MemorySecureStore::install();
        switch (setup) {
        case 0: m_secure->values.insert(SecureStorageHelper::tokenKey, QString::fromLatin1(m_token)); break;
        case 1: m_secure->values.insert(SecureStorageHelper::tokenKey, QString()); break;
        case 2: break;
        case 3:
            // The token is there and only reading it fails; otherwise this case would be no
            // different from having no token.
            m_secure->values.insert(SecureStorageHelper::tokenKey, QString::fromLatin1(m_token));
            m_secure->failReads = true;
            break;
        // Sent as it is, the line break would end the header and start a second one. The whole
        // token is left out, not just the part after the break.
        case 4: m_secure->values.insert(SecureStorageHelper::tokenKey, QStringLiteral("abc\r\nX-Injected: 1")); break;
        }
        // A 200 whatever the token, so only the header is looked at.
        backend().script("GET", QStringLiteral("/api/me"), Fault::sticky(reply(200, "{}")));

        // Several requests in a row: the token must not be used up by the first one.
        for (int round = 0; round < 3; ++round) {
            const auto call = runApiCall(client().get(ApiEndpoints::me()));
            QVERIFY(call->response);
            const auto request = backend().lastRequestTo(QStringLiteral("/api/me"));
            QVERIFY(request);
            const auto authorization = request->header("Authorization");
            QCOMPARE(authorization.has_value(), expectHeader);
            // Presence alone is not enough: the value must be the exact token in the Bearer form.
            if (expectHeader)
                QCOMPARE(*authorization, "Bearer " + m_token);
            QVERIFY(!request->header("X-Injected"));
            QCOMPARE(request->header("Accept").value_or(QByteArray()), QByteArray("application/json"));
        }
    }

    void tokenGoesOnlyToTheBackEnd_data()
    {
        QTest::addColumn<QString>("hostForm");  // how the other origin is written
        QTest::newRow("another server on this machine") << QStringLiteral("127.0.0.1:%1");
        // Both names reach the same server, but the origin is judged by the host as written, not
        // by what it resolves to.
        QTest::newRow("the back end under another host name") << QStringLiteral("localhost:%1");
    }

    // A request to any other origin (an absolute address) goes out without the token.
    void tokenGoesOnlyToTheBackEnd()
    {
        QFETCH(QString, hostForm);
        TestBackend other;
        QVERIFY(other.listen(0));
        other.script("GET", QStringLiteral("/api/me"), Fault::sticky(reply(200, "{}")));
        // Scripted as well because one row aims at this server, and because the last request of
        // the test goes to it in both rows.
        backend().script("GET", QStringLiteral("/api/me"), Fault::sticky(reply(200, "{}")));
        const bool sameServer = hostForm.startsWith(QLatin1String("localhost"));
        TestBackend &target = sameServer ? backend() : other;
        const QString address = QStringLiteral("http://") + hostForm.arg(target.port()) + QStringLiteral("/api/me");

        const auto call = runApiCall(client().get(address));
        QVERIFY2(call->response, qPrintable(call->message.value_or(QString())));
        const auto request = target.lastRequestTo(QStringLiteral("/api/me"));
        QVERIFY(request);
        // The second argument prints the header that should not have been sent.
        QVERIFY2(!request->header("Authorization"), request->header("Authorization").value_or(QByteArray()).constData());

        // The configured back end still gets it.
        QVERIFY(runApiCall(client().get(ApiEndpoints::me()))->response);
        QCOMPARE(backend().lastRequestTo(QStringLiteral("/api/me"))->header("Authorization").value_or(QByteArray()),
                 "Bearer " + m_token);
    }

    void tokenReachesProtectedRoutes()
    {
        const auto call = runApiCall(client().get(ApiEndpoints::customers(), {{QStringLiteral("page"), 1}}));
        // No reply is scripted, so the response depends on the back end accepting the token that
        // was sent.
        QVERIFY2(call->response, qPrintable(call->message.value_or(QString())));
        QVERIFY(call->response->data["data"].is_array());
    }

    void jsonBody()
    {
        // Quotes, a line break and Arabic letters each need correct escaping or encoding to arrive
        // unchanged.
        const json sent = {{"name", "فئة جديدة"}, {"note", "a \"quoted\" line\nnext"}};
        const auto call = runApiCall(client().post(ApiEndpoints::categories(), sent));
        QVERIFY2(call->response, qPrintable(call->message.value_or(QString())));
        QCOMPARE(call->response->statusCode, 201);
        const auto request = backend().lastRequestTo(QStringLiteral("/api/categories"));
        QVERIFY(request);
        QCOMPARE(request->method, QByteArray("POST"));
        // Only the beginning is compared, which leaves room for a charset after the type.
        QVERIFY(request->header("Content-Type").value_or(QByteArray()).startsWith("application/json"));
        // Compares parsed values, so member order and spacing in the sent text do not matter.
        QVERIFY(request->jsonBody() == sent);
    }

    void methodsAndEmptyBodies()
    {
        auto created = runApiCall(client().post(ApiEndpoints::customers(), json{{"name", "زبون"}, {"phone", "0999"}, {"address", ""}}));
        QVERIFY2(created->response, qPrintable(created->message.value_or(QString())));
        // The id comes from the reply because the update and the removal below must address this
        // same customer. A missing or wrongly typed id ends the test here.
        const std::optional<qint64> createdId = valueAs<qint64>(fieldOf(fieldOf(created->response->data, "data"), "id"));
        QVERIFY(createdId);
        const qint64 id = *createdId;

        auto updated = runApiCall(client().put(ApiEndpoints::customerById(id), json{{"name", "زبون معدل"}}));
        QVERIFY(updated->response);
        // Read before the next call, which would replace it as the last request.
        QCOMPARE(backend().lastRequest()->method, QByteArray("PUT"));

        auto removed = runApiCall(client().del(ApiEndpoints::customerById(id)));
        QVERIFY(removed->response);
        QCOMPARE(backend().lastRequest()->method, QByteArray("DELETE"));
        QVERIFY(backend().lastRequest()->body.isEmpty());

        auto logout = runApiCall(client().post(ApiEndpoints::logout()));
        QVERIFY(logout->response);
        QCOMPARE(backend().lastRequest()->method, QByteArray("POST"));
        // No body means no bytes at all, not "null" or "{}".
        QVERIFY(backend().lastRequest()->body.isEmpty());
    }

    void multipartBody()
    {
        // The length is given explicitly, and a zero byte is added below. Together with the CR LF
        // inside, this catches any step that treats the image as text.
        QByteArray image("\x89PNG\r\n\x1a\n", 8);
        image.append('\0');
        image.append(QByteArray(5000, '\x7f'));
        // Each entry holds a name, a text value, bytes, a file name and a content type. Text
        // fields leave the last three empty, and the image leaves the text empty.
        const MultipartForm form = {
            {QStringLiteral("name"), QStringLiteral("شاي أخضر"), {}, {}, {}},
            {QStringLiteral("sell_price"), QStringLiteral("2.50"), {}, {}, {}},
            {QStringLiteral("quantity"), QStringLiteral("12"), {}, {}, {}},
            {QStringLiteral("image"), {}, image, QStringLiteral("tea \"green\".png"), QStringLiteral("image/png")},
        };
        const auto call = runApiCall(client().post(ApiEndpoints::products(), form));
        QVERIFY2(call->response, qPrintable(call->message.value_or(QString())));
        QCOMPARE(call->response->statusCode, 201);
        QCOMPARE(fieldOf(fieldOf(call->response->data, "data"), "name"), json("شاي أخضر"));

        const auto request = backend().lastRequestTo(QStringLiteral("/api/products"));
        QVERIFY(request);
        const QList<MultipartPart> parts = request->multipartParts();
        // One part for each entry, in the order given, so the indices below match the form above.
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0).name, QStringLiteral("name"));
        QCOMPARE(QString::fromUtf8(parts.at(0).data), QStringLiteral("شاي أخضر"));
        QCOMPARE(parts.at(1).data, QByteArray("2.50"));
        QCOMPARE(parts.at(3).name, QStringLiteral("image"));
        // A quote in the file name cannot end the parameter early.
        QCOMPARE(parts.at(3).fileName, QStringLiteral("tea %22green%22.png"));
        QCOMPARE(parts.at(3).contentType, QByteArray("image/png"));
        // All 5,009 bytes must match, including the zero and the line breaks.
        QCOMPARE(parts.at(3).data, image);
    }

    void queryEncoding_data()
    {
        QTest::addColumn<QString>("search");
        // Unescaped, the plus would be read as a blank, "&per_page=1000" would become a parameter
        // of its own and "#x" would be cut off as a fragment.
        QTest::newRow("delimiters and a plus") << QStringLiteral("a+b&per_page=1000#x");
        QTest::newRow("Arabic text with blanks") << QStringLiteral("أرز بسمتي");
        // The text already looks encoded. Its percent signs have to be encoded again, or "%25"
        // would arrive as "%" and "%41" as "A".
        QTest::newRow("percent sequence") << QStringLiteral("100%25 %41");
        QTest::newRow("question mark and slash") << QStringLiteral("?page=9/../x");
        // An empty search is still sent as a parameter, so the count of three in queryEncoding()
        // holds for this row too.
        QTest::newRow("empty") << QString();
    }

    void queryEncoding()
    {
        QFETCH(QString, search);
        const QueryParameters query = {{QStringLiteral("page"), 1},
                                       {QStringLiteral("per_page"), 10},
                                       {QStringLiteral("search"), search.toStdString()}};
        const auto call = runApiCall(client().get(ApiEndpoints::products(), query));
        QVERIFY2(call->response, qPrintable(call->message.value_or(QString())));

        const auto request = backend().lastRequestTo(QStringLiteral("/api/products"));
        QVERIFY(request);
        const auto items = request->queryItems();
        // A delimiter that leaked out of the search text would change this number.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0), qMakePair(QStringLiteral("page"), QStringLiteral("1")));
        QCOMPARE(items.at(1), qMakePair(QStringLiteral("per_page"), QStringLiteral("10")));
        QCOMPARE(items.at(2), qMakePair(QStringLiteral("search"), search));
        // The back end read the same page size the client asked for.
        QCOMPARE(fieldOf(fieldOf(call->response->data, "meta"), "per_page"), json(10));
    }

    void queryValuesInTheirTextForm()
    {
        // Numbers and booleans take their JSON form, so 5.0 is sent as "5.0" and true as "true".
        // The last key shows that names are encoded as well as values.
        const QueryParameters query = {{QStringLiteral("price"), 2.5},
                                       {QStringLiteral("whole"), 5.0},
                                       {QStringLiteral("flag"), true},
                                       {QStringLiteral("key with blank&="), "v"}};
        QVERIFY(runApiCall(client().get(ApiEndpoints::products(), query))->response);
        const auto request = backend().lastRequestTo(QStringLiteral("/api/products"));
        QVERIFY(request);
        QCOMPARE(request->queryValue(QStringLiteral("price")), QStringLiteral("2.5"));
        QCOMPARE(request->queryValue(QStringLiteral("whole")), QStringLiteral("5.0"));
        QCOMPARE(request->queryValue(QStringLiteral("flag")), QStringLiteral("true"));
        QCOMPARE(request->queryValue(QStringLiteral("key with blank&=")), QStringLiteral("v"));
    }

    // ---- redirects --------------------------------------------------------------------------

    void sameOriginRedirectIsFollowed()
    {
        // The location is a bare path, so it has to be resolved against the address that was asked
        // for.
        backend().script("GET", QStringLiteral("/api/old-me"), redirectTo("/api/me"));
        const auto call = runApiCall(client().get(m_server->url(QStringLiteral("/api/old-me"))));
        QVERIFY2(call->response, qPrintable(call->message.value_or(QString())));
        QCOMPARE(call->response->statusCode, 200);
        const auto followed = backend().lastRequestTo(QStringLiteral("/api/me"));
        QVERIFY(followed);
        // The token is sent again on the second request, which is allowed because the origin has
        // not changed.
        QCOMPARE(followed->header("Authorization").value_or(QByteArray()), "Bearer " + m_token);
    }

    void crossOriginRedirectIsRefused_data()
    {
        QTest::addColumn<QString>("hostForm");  // how the other origin is written
        QTest::newRow("another port") << QStringLiteral("127.0.0.1:%1");
        // Leads to the very same server, so only the comparison of host names can refuse it.
        QTest::newRow("another host name, same port") << QStringLiteral("localhost:%1");
    }

    void crossOriginRedirectIsRefused()
    {
        QFETCH(QString, hostForm);
        TestBackend other;
        QVERIFY(other.listen(0));
        const bool samePort = hostForm.startsWith(QLatin1String("localhost"));
        const QString location = QStringLiteral("http://") + hostForm.arg(samePort ? backend().port() : other.port())
                                 + QStringLiteral("/api/me");
        backend().script("GET", QStringLiteral("/api/old-me"), redirectTo(location.toLatin1()));

        const auto call = runApiCall(client().get(m_server->url(QStringLiteral("/api/old-me"))));
        // The redirect is reported as a failure; its HTML body is not handed over as a response.
        QCOMPARE(call->message.value_or(QString()), msgUnexpected);
        // Nothing, and so no token, reached the other origin.
        QCOMPARE(other.requestCount(), 0);
        // Needed for the row with the same port, where the refused target is the fixture's own
        // back end and the other server would see nothing in any case.
        QCOMPARE(backend().requestCount(QStringLiteral("/api/me")), 0);
    }

    void redirectLimit_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("followed");
        QTest::newRow("1 redirect") << 1 << true;
        QTest::newRow("3 redirects (a chain Qt 6.4's user-verified policy breaks)") << 3 << true;
        QTest::newRow("5 redirects") << 5 << true;
        // One more than the limit of five.
        QTest::newRow("6 redirects") << 6 << false;
    }

    void redirectLimit()
    {
        QFETCH(int, hops);
        QFETCH(bool, followed);
        // Five redirects use each status once, and a sixth starts again with 301, so a chain also
        // mixes permanent and temporary kinds.
        const int codes[] = {301, 302, 307, 308, 303};
        for (int i = 0; i < hops; ++i) {
            // The last hop points to the real route. Three hops run hop0, hop1, hop2 and then
            // /api/me.
            const QByteArray next = i + 1 == hops ? QByteArray("/api/me") : "/api/hop" + QByteArray::number(i + 1);
            backend().script("GET", QStringLiteral("/api/hop%1").arg(i), redirectTo(next, codes[i % 5]));
        }
        const auto call = runApiCall(client().get(m_server->url(QStringLiteral("/api/hop0"))));
        if (followed) {
            QVERIFY2(call->response, qPrintable(call->message.value_or(QString())));
            QCOMPARE(call->response->statusCode, 200);
        } else {
            QCOMPARE(call->message.value_or(QString()), msgUnexpected);
            // The chain has to stop before its target: the sixth redirect is received but not
            // followed.
            QCOMPARE(backend().requestCount(QStringLiteral("/api/me")), 0);
        }
    }
};

// The class is declared in a .cpp file, so the generated meta-object code has to be included below
// it.
QTEST_MAIN(TestDioClient)
#include "tst_dio_client.moc"
