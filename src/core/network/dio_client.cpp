#include "core/network/dio_client.h"

#include "core/local_db/cache_epoch.h"
#include "core/network/api_endpoints.h"
#include "core/network/books_changes.h"
#include "core/network/local_backend.h"
#include "core/utils/app_exception.h"
#include "core/utils/app_navigator.h"
#include "core/utils/cache_helper.h"
#include "core/utils/json_reader.h"
#include "core/utils/json_text.h"
#include "core/utils/secure_storage_helper.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QHash>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <coroutine>
#include <deque>
#include <optional>

namespace {

const QString msgNotHttp = QStringLiteral("تعذر جلب البيانات، يرجى المحاولة لاحقاً.");
const QString msgSuspended = QStringLiteral("تم إيقاف الحساب");
const QString msgTimeout = QStringLiteral("انتهى وقت الاتصال، يرجى التحقق من الإنترنت.");
const QString msgNoConnection = QStringLiteral("لا يوجد اتصال بالإنترنت ");  // the trailing blank is intended
const QString msgUnexpected = QStringLiteral("حدث خطأ غير متوقع");
const QString msgServerPrefix = QStringLiteral("خطأ في السيرفر: ");
const QString msgServerDown = QStringLiteral("السيرفر متوقف أو قيد الصيانة حالياً.");
const QString msgInsecure = QStringLiteral("عنوان السيرفر غير آمن: يلزم اتصال مشفّر (https).");

std::atomic<int> backgroundDecodes{0};

bool isConnectionError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
}

// Scheme, host and port equal: a redirect may only stay there, so the token never leaves it.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString schemeA = a.scheme().toLower();
    const QString schemeB = b.scheme().toLower();
    return schemeA == schemeB
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(schemeA)) == b.port(defaultPort(schemeB));
}

// A token goes into a header only when it is plain visible ASCII; anything else could break
// the header apart.
bool isHeaderSafe(const QByteArray &value)
{
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e)
            return false;
    }
    return !value.isEmpty();
}

// A "." or ".." segment (also percent-encoded, which reads the same) would move the request to
// another route: a value such as a trash type must never do that.
bool hasDotSegment(const QUrl &url)
{
    // The path as it goes on the wire: Qt writes a percent-encoded dot as a plain one.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    return segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral(".."));
}

// Quotes in a form's field or file name would end the parameter early.
QByteArray dispositionValue(const QString &text)
{
    QByteArray value = text.toUtf8();
    value.replace('"', "%22");
    value.replace('\r', "%0D");
    value.replace('\n', "%0A");
    return value;
}

// A body declared as JSON; nullopt when it cannot be decoded (malformed, nested too deeply or
// too large a tree).
std::optional<nlohmann::json> parseJson(const QByteArray &bytes, JsonBodyReader reader)
{
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    return reader ? reader(text, nullptr) : readJson(text);
}

// Large bodies are parsed on the thread pool so the interface does not stall. The tree is handed
// over in a slot of its own and moved out of it: a future's result is copied when it is read, a
// deep copy of the whole tree on this thread (and a second tree to free when the future goes).
QCoro::Task<std::optional<nlohmann::json>> parseJsonOffThread(QByteArray bytes, JsonBodyReader reader)
{
    struct Handover
    {
        QPromise<void> done;
        std::optional<nlohmann::json> parsed;
    };
    auto handover = std::make_shared<Handover>();
    QFuture<void> finished = handover->done.future();
    handover->done.start();
    QThreadPool::globalInstance()->start([handover, bytes = std::move(bytes), reader] {
        handover->parsed = parseJson(bytes, reader);
        backgroundDecodes.fetch_add(1);  // before finish(): whoever finish() wakes sees the count
        handover->done.finish();
    });
    co_await finished;
    co_return std::move(handover->parsed);
}

// Qt opens at most six connections to one origin and queues any further request inside itself,
// where its connect and send time-outs would run out while it merely waits for its turn (six
// slow replies made every other request fail as "timed out"). The client holds such requests
// back itself, in order, and starts their timers only once a connection is free for them.
class ConnectionSlots
{
public:
    static constexpr int perOrigin = 6;

    // Awaited before a request goes out; holds a slot once resumed.
    struct Turn
    {
        ConnectionSlots &pool;
        QString origin;
        bool await_ready() { return pool.tryTake(origin); }
        void await_suspend(std::coroutine_handle<> waiting) { pool.m_origins[origin].waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };

    // Gives the slot back (to the next waiting request, if any) when the request is over.
    class Lease
    {
    public:
        Lease(ConnectionSlots &pool, QString origin) : m_pool(pool), m_origin(std::move(origin)) {}
        ~Lease() { m_pool.release(m_origin); }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

    private:
        ConnectionSlots &m_pool;
        QString m_origin;
    };

private:
    struct Origin
    {
        int busy = 0;
        std::deque<std::coroutine_handle<>> waiting;
    };

    bool tryTake(const QString &origin)
    {
        Origin &o = m_origins[origin];
        if (o.busy >= perOrigin || !o.waiting.empty())
            return false;
        ++o.busy;
        return true;
    }

    void release(const QString &origin)
    {
        Origin &o = m_origins[origin];
        if (o.waiting.empty()) {
            if (--o.busy == 0)
                m_origins.remove(origin);
            return;
        }
        // The slot passes straight to the next request; it resumes from the event loop, not
        // inside the finishing request.
        const std::coroutine_handle<> next = o.waiting.front();
        o.waiting.pop_front();
        QTimer::singleShot(0, QCoreApplication::instance(), [next] { next.resume(); });
    }

    QHash<QString, Origin> m_origins;
};

ConnectionSlots &connectionSlots()
{
    static ConnectionSlots pool;
    return pool;
}

QString originKey(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
           + QString::number(url.port(defaultPort(scheme)));
}

QHttpMultiPart *buildMultipart(const MultipartForm &form)
{
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const MultipartField &field : form) {
        QHttpPart part;
        QByteArray disposition = "form-data; name=\"" + dispositionValue(field.name) + '"';
        if (!field.fileName.isEmpty()) {
            disposition += "; filename=\"" + dispositionValue(field.fileName) + '"';
            const QString type = field.contentType.isEmpty() ? QStringLiteral("application/octet-stream") : field.contentType;
            part.setHeader(QNetworkRequest::ContentTypeHeader, type);
            part.setBody(field.fileBytes);
        } else {
            part.setBody(field.value.toUtf8());
        }
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        multiPart->append(part);
    }
    return multiPart;
}

} // namespace

// What one request came to before it is turned into a reply or a message.
struct DioClient::Outcome
{
    enum class Failure {
        None,
        NotHttp,     // something failed outside the transfer, e.g. decoding the body
        Timeout,     // connect, send or receive time-out
        Connection,  // no connection could be made
        Other,       // any other failure without a reply (cancelled, certificate, refused redirect)
        Insecure,    // the back end's address is plain http to another machine: nothing is sent
        Status,      // a reply with a status outside 200-299
    };
    Failure failure = Failure::None;
    bool hasReply = false;  // an HTTP status arrived
    ApiResponse response;
};

// Adds the token to every request to the back end and ends the session on a 401 reply.
class DioClient::AuthInterceptor
{
public:
    // The "Authorization" value for a request to `target`, empty for none. Only the configured
    // back end's origin gets the token; any other address (an absolute one) goes without it.
    QCoro::Task<QByteArray> onRequest(QUrl target)
    {
        if (!sameOrigin(target, QUrl(ApiEndpoints::baseUrl())))
            co_return QByteArray();
        std::optional<QString> token;
        try {
            token = co_await SecureStorageHelper::getToken();
        } catch (...) {
            token.reset();  // a failed read sends the request without the header
        }
        QByteArray header;
        if (token) {
            const QByteArray bytes = token->toUtf8();
            if (isHeaderSafe(bytes))
                header = "Bearer " + bytes;
        }
        co_return header;
    }

    QCoro::Task<void> onError(Outcome outcome)
    {
        if (!outcome.hasReply || outcome.response.statusCode != 401 || m_cleanupRunning)
            co_return;  // also while a clean-up runs: this failure passes straight on
        m_cleanupRunning = true;
        try {
            co_await sessionCleanup();
        } catch (...) {
            // The caller gets its message all the same.
        }
        m_cleanupRunning = false;
    }

private:
    static QCoro::Task<void> sessionCleanup()
    {
        AppNavigator *navigator = AppNavigator::current();
        if (navigator && navigator->hasPageStack()) {
            const bool confirmed = co_await navigator->showSessionExpiredDialog();
            if (!confirmed)
                co_return;
        }
        // Each step runs even when one before it failed: the session is over either way, and
        // nothing it asked for is cached after it.
        CacheEpoch::advance();
        std::exception_ptr firstFailure;
        try {
            co_await SecureStorageHelper::deleteToken();
        } catch (...) {
            firstFailure = std::current_exception();
        }
        try {
            co_await CacheHelper::clearAll();
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
        // The navigator may have gone while the dialog was open.
        navigator = AppNavigator::current();
        if (navigator && navigator->hasPageStack())
            navigator->showLoginAsOnlyPage();
        if (firstFailure)
            std::rethrow_exception(firstFailure);
    }

    bool m_cleanupRunning = false;
};

DioClient &DioClient::instance()
{
    // Lives as long as the process; never destroyed, so no request outlives its client.
    static DioClient *client = new DioClient;
    return *client;
}

DioClient::DioClient()
    : _dio(new QNetworkAccessManager(this)), m_interceptor(std::make_unique<AuthInterceptor>())
{
    // Redirects stay on the same origin; see send().
    _dio->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

DioClient::~DioClient() = default;

void DioClient::setTimeoutsForTesting(Timeouts timeouts)
{
    m_timeouts = timeouts;
}

int DioClient::backgroundDecodeCount()
{
    return backgroundDecodes.load();
}

namespace {
int g_requestsInFlight = 0;  // the UI thread's only

struct InFlight
{
    InFlight() { ++g_requestsInFlight; }
    ~InFlight() { --g_requestsInFlight; }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;
};

struct ChangeNoted
{
    explicit ChangeNoted(bool isChange) : m_isChange(isChange) {}
    ~ChangeNoted()
    {
        if (m_isChange)
            BooksChanges::note();
    }
    ChangeNoted(const ChangeNoted &) = delete;
    ChangeNoted &operator=(const ChangeNoted &) = delete;

private:
    bool m_isChange;
};
} // namespace

int DioClient::requestsInFlight()
{
    return g_requestsInFlight;
}

QString DioClient::withQuery(const QString &path, const QueryParameters &queryParameters)
{
    if (queryParameters.empty())
        return path;
    QByteArray query;
    for (const auto &[key, value] : queryParameters) {
        if (!query.isEmpty())
            query += '&';
        const QString text = value.is_null() ? QString() : jsonTextForm(value);
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(text);
    }
    const QChar joiner = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return path + joiner + QString::fromLatin1(query);
}

QCoro::Task<ApiResponse> DioClient::get(const QString &path, const QueryParameters &queryParameters,
                                        JsonBodyReader reader)
{
    return _safeApiCall("GET", withQuery(path, queryParameters), {}, reader);
}

QCoro::Task<ApiResponse> DioClient::post(const QString &path, const RequestBody &data)
{
    return _safeApiCall("POST", path, data);
}

QCoro::Task<ApiResponse> DioClient::put(const QString &path, const RequestBody &data)
{
    return _safeApiCall("PUT", path, data);
}

QCoro::Task<ApiResponse> DioClient::del(const QString &path)
{
    return _safeApiCall("DELETE", path, {});
}

QCoro::Task<ApiResponse> DioClient::_safeApiCall(QByteArray method, QString url, RequestBody body,
                                                 JsonBodyReader reader)
{
    const InFlight inFlight;
    // a write counts once it has ended, however it ended: figures asked for after it see it
    const ChangeNoted change(method != "GET");
    Outcome outcome;
    try {
        outcome = co_await send(method, url, body, reader);
    } catch (...) {
        outcome = Outcome{};
        outcome.failure = Outcome::Failure::NotHttp;
    }
    if (outcome.failure == Outcome::Failure::None)
        co_return outcome.response;

    co_await m_interceptor->onError(outcome);
    const QString message = co_await failureMessage(outcome);
    throw AppException(message);
}

QCoro::Task<QString> DioClient::failureMessage(Outcome outcome)
{
    using Failure = Outcome::Failure;
    // A 403 suspends the account whatever its body holds (even one that would not decode).
    if (outcome.hasReply && outcome.response.statusCode == 403) {
        try {
            co_await SecureStorageHelper::saveData(QStringLiteral("is_active"), QStringLiteral("false"));
        } catch (...) {
        }
        try {
            co_await CacheHelper::saveData(QStringLiteral("is_active"), false);
        } catch (...) {
        }
        AppNavigator *navigator = AppNavigator::current();
        if (navigator && navigator->hasPageStack())
            navigator->popToFirst();
        co_return msgSuspended;
    }
    switch (outcome.failure) {
    case Failure::None:
    case Failure::NotHttp:
        co_return msgNotHttp;
    case Failure::Timeout:
        co_return msgTimeout;
    case Failure::Connection:
        co_return msgNoConnection;
    case Failure::Other:
        co_return msgUnexpected;
    case Failure::Insecure:
        co_return msgInsecure;
    case Failure::Status:
        break;
    }
    co_return replyFailureMessage(outcome.response.statusCode, outcome.response.data);
}

QString DioClient::replyFailureMessage(int statusCode, const nlohmann::json &body)
{
    if (statusCode == 403)
        return msgSuspended;
    if (!body.is_object())
        return msgServerDown;
    const auto message = body.find("message");
    if (message == body.end() || message->is_null())
        return msgServerPrefix + QString::number(statusCode);
    // A message that is no text (a list of errors, a number) is shown as its JSON text.
    return jsonTextForm(*message);
}

bool DioClient::isJsonContentType(const QByteArray &contentType)
{
    const QByteArray mime = contentType.split(';').value(0).trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

QCoro::Task<DioClient::Outcome> DioClient::send(QByteArray method, QString url, RequestBody body,
                                                JsonBodyReader reader)
{
    using Failure = Outcome::Failure;
    Outcome outcome;

    const QUrl target(url);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || hasDotSegment(target)) {
        outcome.failure = Failure::Other;
        co_return outcome;
    }
    // The back end gets the password and the token: never unencrypted beyond this machine.
    if (scheme == QLatin1String("http") && !ApiEndpoints::isLoopbackHost(target.host())
        && sameOrigin(target, QUrl(ApiEndpoints::baseUrl()))) {
        qWarning("API client: refusing to send credentials over plain http to %s; the back end's "
                 "address must be https (plain http only for 127.0.0.0/8, ::1 and localhost)",
                 qPrintable(target.host()));
        outcome.failure = Failure::Insecure;
        co_return outcome;
    }

    QNetworkRequest request(target);
    request.setRawHeader("Accept", "application/json");
    // Same origin only, at most 5 hops, so the token never follows a redirect to another host.
    // (Qt 6.4's user-verified policy ends a chain of three redirects with a bogus status 100, so
    // Qt's own same-origin policy does the following and redirected() checks once more.)
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(0);  // own timers below tell time-outs from other cancels
    const QByteArray authorization = co_await m_interceptor->onRequest(target);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);

    // Wait for a free connection to the origin before anything (and any timer) starts.
    const QString originName = originKey(target);
    ConnectionSlots::Turn turn{connectionSlots(), originName};
    co_await turn;
    std::optional<ConnectionSlots::Lease> lease;
    lease.emplace(connectionSlots(), originName);

    QNetworkReply *rawReply = nullptr;
    if (std::holds_alternative<MultipartForm>(body)) {
        QHttpMultiPart *multiPart = buildMultipart(std::get<MultipartForm>(body));
        rawReply = _dio->sendCustomRequest(request, method, multiPart);
        multiPart->setParent(rawReply);
    } else if (method == "GET") {
        rawReply = _dio->get(request);
    } else if (method == "DELETE") {
        rawReply = _dio->deleteResource(request);
    } else {
        QByteArray bytes;
        if (const auto *json = std::get_if<nlohmann::ordered_json>(&body))
            bytes = QByteArray::fromStdString(json->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        rawReply = _dio->sendCustomRequest(request, method, bytes);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(rawReply, [](QNetworkReply *r) { r->deleteLater(); });

    struct Flags
    {
        bool connectTimedOut = false;
        bool transferTimedOut = false;
        bool redirectRefused = false;
        bool tooLarge = false;
    };
    auto flags = std::make_shared<Flags>();

    // Connect time-out: from the request until it has been written to a connection (not until
    // the socket connects, which misses a slow name lookup and reused connections).
    auto *connectTimer = new QTimer(rawReply);
    connectTimer->setTimerType(Qt::PreciseTimer);
    connectTimer->setSingleShot(true);
    connectTimer->setInterval(m_timeouts.connect);
    // Send and receive time-outs: the longest pause while the body goes out / the reply comes in.
    auto *transferTimer = new QTimer(rawReply);
    transferTimer->setTimerType(Qt::PreciseTimer);
    transferTimer->setSingleShot(true);
    transferTimer->setInterval(m_timeouts.send);

    QPointer<QNetworkReply> guard(rawReply);
    connect(connectTimer, &QTimer::timeout, rawReply, [guard, flags] {
        flags->connectTimedOut = true;
        if (guard)
            guard->abort();
    });
    connect(transferTimer, &QTimer::timeout, rawReply, [guard, flags] {
        flags->transferTimedOut = true;
        if (guard)
            guard->abort();
    });
    connect(rawReply, &QNetworkReply::uploadProgress, connectTimer, [connectTimer, transferTimer](qint64 sent, qint64) {
        if (sent > 0)
            connectTimer->stop();  // bytes of the body are going out: the connection is there
        transferTimer->start();
    });
    const auto receiveTimeout = m_timeouts.receive;
    connect(rawReply, &QNetworkReply::requestSent, connectTimer, [connectTimer, transferTimer, receiveTimeout] {
        connectTimer->stop();
        transferTimer->setInterval(receiveTimeout);
        transferTimer->start();
    });
    connect(rawReply, &QNetworkReply::metaDataChanged, transferTimer, qOverload<>(&QTimer::start));
    connect(rawReply, &QNetworkReply::downloadProgress, transferTimer,
            [guard, flags, transferTimer](qint64 received, qint64 total) {
        transferTimer->start();
        // Stop reading a body past the limit, declared or as it arrives.
        if (guard && (total > replyBytesLimit || received > replyBytesLimit
                      || guard->bytesAvailable() > replyBytesLimit)) {
            flags->tooLarge = true;
            guard->abort();
        }
    });
    // However the bytes come, the whole request has an end.
    auto *wholeTimer = new QTimer(rawReply);
    wholeTimer->setTimerType(Qt::PreciseTimer);
    wholeTimer->setSingleShot(true);
    wholeTimer->setInterval(m_timeouts.whole);
    connect(wholeTimer, &QTimer::timeout, rawReply, [guard, flags] {
        flags->transferTimedOut = true;
        if (guard)
            guard->abort();
    });
    const QUrl origin = target;
    const auto sendTimeout = m_timeouts.send;
    connect(rawReply, &QNetworkReply::redirected, rawReply,
            [guard, flags, origin, connectTimer, transferTimer, sendTimeout](const QUrl &next) {
        if (!guard)
            return;
        if (!sameOrigin(origin, next)) {
            flags->redirectRefused = true;
            guard->abort();
            return;
        }
        // The next hop is a new request: its own connect and send time-outs.
        connectTimer->start();
        transferTimer->setInterval(sendTimeout);
        transferTimer->start();
    });
    if (!rawReply->isFinished()) {
        connectTimer->start();
        transferTimer->start();
        wholeTimer->start();
    }

    co_await qCoro(rawReply).waitForFinished();
    connectTimer->stop();
    transferTimer->stop();
    wholeTimer->stop();
    lease.reset();  // the connection is free again; decoding the body does not need it

    const QNetworkReply::NetworkError error = rawReply->error();
    const QVariant statusAttribute = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;

    if (flags->connectTimedOut || flags->transferTimedOut || error == QNetworkReply::TimeoutError) {
        outcome.failure = Failure::Timeout;
        co_return outcome;
    }
    if (flags->redirectRefused || error == QNetworkReply::TooManyRedirectsError
        || error == QNetworkReply::InsecureRedirectError) {
        outcome.failure = Failure::Other;
        co_return outcome;
    }
    if (flags->tooLarge) {
        outcome.hasReply = status != 0;
        outcome.response.statusCode = status;
        outcome.failure = Failure::NotHttp;
        co_return outcome;
    }
    const bool statusOk = status >= 200 && status <= 299;
    if (status == 0 || (statusOk && error != QNetworkReply::NoError)) {
        // No reply, or the reply broke off on the way.
        outcome.failure = isConnectionError(error) ? Failure::Connection : Failure::Other;
        co_return outcome;
    }

    outcome.hasReply = true;
    outcome.response.statusCode = status;
    outcome.response.headers = rawReply->rawHeaderPairs();
    const QByteArray bytes = rawReply->readAll();
    const QByteArray contentType = rawReply->header(QNetworkRequest::ContentTypeHeader).toByteArray();

    if (isJsonContentType(contentType)) {
        if (bytes.isEmpty()) {
            outcome.response.data = nullptr;
        } else {
            const QVariant declared = rawReply->header(QNetworkRequest::ContentLengthHeader);
            const qint64 size = declared.isValid() ? declared.toLongLong() : bytes.size();
            // (No co_await inside a conditional expression: g++ 12 destroys its temporaries twice.)
            std::optional<nlohmann::json> parsed;
            if (size >= backgroundDecodeThreshold)
                parsed = co_await parseJsonOffThread(bytes, reader);
            else
                parsed = parseJson(bytes, reader);
            if (!parsed) {
                outcome.failure = Failure::NotHttp;
                co_return outcome;
            }
            outcome.response.data = std::move(*parsed);
        }
    } else {
        // Malformed UTF-8 is replaced, never rejected.
        outcome.response.data = QString::fromUtf8(bytes).toStdString();
    }
    if (!statusOk)
        outcome.failure = Failure::Status;
    co_return outcome;
}
