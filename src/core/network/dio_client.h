#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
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

using RequestBody = std::variant<std::monostate, nlohmann::json, MultipartForm>;

// A reply: status code, headers and the decoded body (JSON when the reply declared JSON, a JSON
// string holding the UTF-8 text otherwise, null for an empty JSON body).
struct ApiResponse
{
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    nlohmann::json data;
};

// The one connection to the back end. Adds the bearer token, handles 401 and 403, and turns every
// failure into an AppException whose message is the text shown to the user.
class DioClient : public QObject
{
    Q_OBJECT
public:
    static DioClient &instance();

    QCoro::Task<ApiResponse> get(const QString &path, const QueryParameters &queryParameters = {});
    QCoro::Task<ApiResponse> post(const QString &path, const RequestBody &data = {});
    QCoro::Task<ApiResponse> put(const QString &path, const RequestBody &data);
    // DELETE ("delete" is a C++ keyword).
    QCoro::Task<ApiResponse> del(const QString &path);

    struct Timeouts
    {
        std::chrono::milliseconds connect{15000};
        std::chrono::milliseconds send{30000};
        std::chrono::milliseconds receive{30000};
    };
    // Test seam: shorter time-outs. Production never calls it.
    void setTimeoutsForTesting(Timeouts timeouts);

private:
    DioClient();
    class AuthInterceptor;
    QCoro::Task<ApiResponse> _safeApiCall(QByteArray method, QString url, RequestBody body);

    QNetworkAccessManager *_dio = nullptr;
    Timeouts m_timeouts;
    bool m_cleanupRunning = false;  // the interceptor's flag: set while one 401 clean-up runs
};
