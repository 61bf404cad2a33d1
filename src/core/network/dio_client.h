#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>
#include <vector>

class QNetworkAccessManager;

// Query parameters in the order given; each value is sent in its text form, and every key and
// value is percent-encoded, so typed text arrives unchanged.
using QueryParameters = std::vector<std::pair<QString, nlohmann::json>>;

// One part of a multipart form: a field, or a file with its bytes.
struct MultipartField
{
    QString name;
    QString value;                  // for a plain field
    QByteArray fileBytes;           // for a file
    QString fileName;               // non-empty for a file
    QString contentType;            // for a file, e.g. "image/jpeg"
};
using MultipartForm = std::vector<MultipartField>;

// How a JSON reply body is read: readJson, or a reader of the same contract for a reply of a
// particular shape (readAccountDetailsJson).
using JsonBodyReader = std::optional<nlohmann::json> (*)(std::string_view text, std::string *why);

// A JSON body keeps its keys in the order they were written (nlohmann::json would sort them).
using RequestBody = std::variant<std::monostate, nlohmann::ordered_json, MultipartForm>;

// A reply: status code, headers and the decoded body (JSON when the reply declared JSON, a JSON
// string holding the UTF-8 text otherwise, null for an empty JSON body).
struct ApiResponse
{
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    nlohmann::json data;
};

// The one connection to the back end. Adds the bearer token (to requests to the back end's origin
// only), handles 401 and 403, and turns every failure into an AppException whose message is the
// text shown to the user.
class DioClient : public QObject
{
    Q_OBJECT
public:
    static DioClient &instance();

    // (Plain functions, not coroutines: the arguments are copied into the request at the call.)
    // A JSON reply is read by `reader`, readJson when none is given.
    QCoro::Task<ApiResponse> get(const QString &path, const QueryParameters &queryParameters = {},
                                 JsonBodyReader reader = nullptr);
    QCoro::Task<ApiResponse> post(const QString &path, const RequestBody &data = {});
    QCoro::Task<ApiResponse> put(const QString &path, const RequestBody &data);
    // DELETE ("delete" is a C++ keyword).
    QCoro::Task<ApiResponse> del(const QString &path);

    struct Timeouts
    {
        std::chrono::milliseconds connect{15000};
        std::chrono::milliseconds send{30000};
        std::chrono::milliseconds receive{30000};
        // The whole request, redirects and all: a server that trickles bytes is cut off too.
        std::chrono::milliseconds whole{180000};
    };
    // Test seam: shorter time-outs. Production never calls it.
    void setTimeoutsForTesting(Timeouts timeouts);

    // A reply body longer than this (32 MiB; no reply of the back end comes near it) is not read
    // on: it counts as a reply that cannot be decoded.
    static constexpr qint64 replyBytesLimit = qint64(32) * 1024 * 1024;

    // JSON bodies of this many bytes or more are decoded on a worker thread.
    static constexpr qint64 backgroundDecodeThreshold = 51200;
    // How many bodies have been decoded on a worker thread so far (for tests and diagnostics).
    static int backgroundDecodeCount();
    // Requests sent and not yet ended, with or without an answer (for tests and diagnostics: a
    // test that waits for a late answer to be dropped waits for this to reach 0).
    static int requestsInFlight();

    // The address with the parameters appended, each key and value percent-encoded.
    static QString withQuery(const QString &path, const QueryParameters &queryParameters);

    // A reply body is decoded as JSON (with readJson) when its content type says so
    // ("application/json", "text/json", "...+json", any parameters); any other body is its text.
    static bool isJsonContentType(const QByteArray &contentType);
    // The message for a reply whose status is outside 200-299, from its decoded body (a 403 also
    // suspends the account, which the request itself does).
    static QString replyFailureMessage(int statusCode, const nlohmann::json &body);

private:
    DioClient();
    ~DioClient() override;

    class AuthInterceptor;
    struct Outcome;

    QCoro::Task<ApiResponse> _safeApiCall(QByteArray method, QString url, RequestBody body,
                                          JsonBodyReader reader = nullptr);
    QCoro::Task<Outcome> send(QByteArray method, QString url, RequestBody body, JsonBodyReader reader);
    QCoro::Task<QString> failureMessage(Outcome outcome);

    QNetworkAccessManager *_dio = nullptr;
    Timeouts m_timeouts;
    std::unique_ptr<AuthInterceptor> m_interceptor;  // holds the 401 clean-up flag
};
