#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <nlohmann/json.hpp>

// A reply the back end writes. Content-Length and Connection are added when it is sent.
struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // extra headers, e.g. Location
    bool chunked = false;  // send with Transfer-Encoding: chunked (no declared length)
    qsizetype cutAfter = -1;  // >= 0: send only this many bytes of the (encoded) body, then close
    int trickleMs = 0;     // > 0: the body goes out one byte at a time, this many ms apart

    static HttpResponse json(int status, const nlohmann::json &value);
    static HttpResponse message(int status, const QString &message);
    static HttpResponse redirect(int status, const QByteArray &location);
};

// The standard reason phrase of a status ("Unknown" for codes without one).
QByteArray reasonPhrase(int status);
