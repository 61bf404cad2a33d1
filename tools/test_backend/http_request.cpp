/*
 * Reads the raw pieces of a received request on demand: headers, query pairs, JSON, multipart or
 * urlencoded bodies, and the bearer token. field sits on top of the body readers: it picks one by
 * Content-Type and returns text whichever encoding the client used. Nothing is cached, so each
 * call parses the bytes again and leaves the request as received. Absent values come back as
 * nullopt or empty, and a JSON parse error ends in nullopt too.
 */
#include "test_backend/http_request.h"

#include <QUrl>

std::optional<QByteArray> HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QString decodeFormComponent(const QByteArray &component)
{
    QByteArray withBlanks = component;
    // Must come before the percent-decoding, or an encoded plus would turn into a blank as well:
    // "a%2Bb+c" gives "a+b c".
    withBlanks.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(withBlanks));
}

QList<QPair<QString, QString>> HttpRequest::queryItems() const
{
    QList<QPair<QString, QString>> items;
    const QList<QByteArray> pairs = rawQuery.split('&');
    for (const QByteArray &pair : pairs) {
        // Stray separators add no item: "a=1&&b" gives "a" with "1" and "b" with an empty value.
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        items.append({decodeFormComponent(key), decodeFormComponent(value)});
    }
    return items;
}

std::optional<QString> HttpRequest::queryValue(const QString &key) const
{
    // The last occurrence wins, as in most frameworks.
    std::optional<QString> found;
    for (const auto &[k, v] : queryItems()) {
        if (k == key)
            found = v;
    }
    return found;
}

std::optional<nlohmann::json> HttpRequest::jsonBody() const
{
    if (body.isEmpty())
        return std::nullopt;
    try {
        return nlohmann::json::parse(body.constBegin(), body.constEnd());
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

namespace {

QByteArray boundaryOf(const QByteArray &contentType)
{
    // The name is searched in a lower-case copy, but the value is cut from the original, since
    // boundaries are case-sensitive. The 9 below is the length of "boundary=".
    const qsizetype at = contentType.toLower().indexOf("boundary=");
    if (at < 0)
        return {};
    QByteArray boundary = contentType.mid(at + 9);
    const qsizetype semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary.truncate(semicolon);
    boundary = boundary.trimmed();
    // The size check keeps a lone quote, which both starts and ends the text, from being taken for
    // a pair.
    if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    return boundary;
}

// The value of a parameter (name="x") in a Content-Disposition header.
std::optional<QByteArray> dispositionParameter(const QByteArray &disposition, const QByteArray &parameter)
{
    // The opening quote is part of the search, so only quoted values are found.
    const QByteArray needle = parameter + "=\"";
    qsizetype from = 0;
    while (true) {
        const qsizetype at = disposition.indexOf(needle, from);
        if (at < 0)
            return std::nullopt;
        // Make sure "name=" is not the tail of "filename=".
        if (at > 0 && disposition.at(at - 1) != ' ' && disposition.at(at - 1) != ';') {
            from = at + 1;
            continue;
        }
        const qsizetype start = at + needle.size();
        const qsizetype end = disposition.indexOf('"', start);
        if (end < 0)
            return std::nullopt;
        return disposition.mid(start, end - start);
    }
}

} // namespace

QList<MultipartPart> HttpRequest::multipartParts() const
{
    QList<MultipartPart> parts;
    const QByteArray contentType = header("Content-Type").value_or(QByteArray());
    if (!contentType.toLower().startsWith("multipart/form-data"))
        return parts;
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;  // closing delimiter
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter, so it is searched for along
        // with it and stays out of the part's data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        // A part with no delimiter after it is left out; the parts read before it are still
        // returned.
        if (next < 0)
            break;
        MultipartPart part;
        const QList<QByteArray> lines = body.mid(pos, headersEnd - pos).split('\n');
        for (QByteArray line : lines) {
            line = line.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(dispositionParameter(value, "name").value_or(QByteArray()));
                part.fileName = QString::fromUtf8(dispositionParameter(value, "filename").value_or(QByteArray()));
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.data = body.mid(headersEnd + 4, next - (headersEnd + 4));
        parts.append(part);
        // Skips that line break, so the search below finds the delimiter that ended this part and
        // takes it as the start of the next.
        pos = next + 2;
        pos = body.indexOf(delimiter, pos);
    }
    return parts;
}

std::optional<QString> HttpRequest::field(const QString &name) const
{
    const QByteArray contentType = header("Content-Type").value_or(QByteArray()).toLower();
    if (contentType.startsWith("multipart/form-data")) {
        for (const MultipartPart &part : multipartParts()) {
            // A file sent under the same name is passed over. The first plain field wins here,
            // while a repeated urlencoded key gives its last value.
            if (part.name == name && part.fileName.isEmpty())
                return QString::fromUtf8(part.data);
        }
        return std::nullopt;
    }
    if (contentType.startsWith("application/x-www-form-urlencoded")) {
        // An urlencoded body has the form of a query, so a temporary request lends it the same
        // decoding.
        HttpRequest asQuery;
        asQuery.rawQuery = body;
        return asQuery.queryValue(name);
    }
    // Any other content type, or none at all, is tried as JSON.
    const auto json = jsonBody();
    if (!json || !json->is_object() || !json->contains(name.toStdString()))
        return std::nullopt;
    const nlohmann::json &value = (*json)[name.toStdString()];
    // An explicit null counts as a field that was not sent.
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Other values are returned as their JSON text: 12.5 as "12.5", true as "true", an array with
    // its brackets.
    return QString::fromStdString(value.dump());
}

QByteArray HttpRequest::bearerToken() const
{
    const QByteArray value = header("Authorization").value_or(QByteArray()).trimmed();
    // 7 is the length of "Bearer ", matched in any case; the value must be longer, so a scheme
    // without a token gives an empty result.
    if (value.size() <= 7 || value.left(7).compare("Bearer ", Qt::CaseInsensitive) != 0)
        return {};
    return value.mid(7).trimmed();
}
