#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One part of a multipart/form-data body as the back end read it.
struct MultipartPart
{
    QString name;
    QString fileName;       // empty for a plain field
    QByteArray contentType; // empty for a plain field unless the client sent one
    QByteArray data;
};

// An HTTP request as received: the raw pieces are kept so tests can see exactly what the client
// sent (header names in their received case, the query still percent-encoded).
struct HttpRequest
{
    QByteArray method;
    QByteArray target;    // the request target as sent, e.g. "/api/products?page=1"
    QString path;         // the decoded path without the query
    QByteArray rawQuery;  // the query exactly as sent, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Case-insensitive header lookup; the first value when a header came more than once.
    std::optional<QByteArray> header(const QByteArray &name) const;

    // The query read the way a typical web framework reads it: "&" separates pairs, the first
    // "=" separates key and value, "+" is a blank and %XX a byte (UTF-8).
    QList<QPair<QString, QString>> queryItems() const;
    std::optional<QString> queryValue(const QString &key) const;

    // The body as JSON when it parses; nullopt otherwise.
    std::optional<nlohmann::json> jsonBody() const;
    // Form fields: from a JSON object body, a multipart body or an urlencoded body.
    std::optional<QString> field(const QString &name) const;
    // The parts of a multipart/form-data body (empty for any other body).
    QList<MultipartPart> multipartParts() const;

    // The bearer token of the Authorization header, or empty.
    QByteArray bearerToken() const;
};

// Decodes a query component as a form does ("+" is a blank).
QString decodeFormComponent(const QByteArray &component);
