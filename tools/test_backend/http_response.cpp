/*
 * Builds the replies that route handlers return (JSON, a single message, a redirect) and supplies
 * the wording for the status line. message goes through json, so both share one encoding. Nothing
 * is sent here: HttpConnection::respond writes the result out and adds the length and connection
 * headers.
 */
#include "test_backend/http_response.h"

#include <QString>

HttpResponse HttpResponse::json(int status, const nlohmann::json &value)
{
    HttpResponse response;
    response.status = status;
    response.contentType = "application/json";
    // Written on one line without indentation. Bytes that are not UTF-8 become the replacement
    // character; the default handler would throw on them.
    response.body = QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return response;
}

HttpResponse HttpResponse::message(int status, const QString &message)
{
    return json(status, nlohmann::json{{"message", message.toStdString()}});
}

HttpResponse HttpResponse::redirect(int status, const QByteArray &location)
{
    HttpResponse response;
    response.status = status;
    response.contentType = "text/html; charset=UTF-8";
    response.body = "<html><body>Redirecting</body></html>";
    // The target travels in this header as given; the body is only a fixed text.
    response.headers.append({"Location", location});
    return response;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 419: return "Page Expired";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // An unlisted code is still sent with its own number: 418 goes out as "418 Unknown".
    default: return "Unknown";
    }
}
