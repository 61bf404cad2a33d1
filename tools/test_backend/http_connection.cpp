/*
 * Turns the bytes arriving on one socket into HttpRequest objects and writes each HttpResponse
 * back plain, chunked, cut short or trickled. Bytes gather in m_buffer until tryParse finds a
 * whole request, removes it, sets m_busy and emits requestReady. The receiver then calls respond
 * or drop. Once an answer is written in full, finishResponse clears m_busy and either closes the
 * connection or parses again, so requests sent ahead wait in the buffer for their turn.
 */
#include "test_backend/http_connection.h"

#include <QTimer>
#include <QUrl>

#include <memory>

namespace {
constexpr qsizetype maxHeaderBytes = 64 * 1024;
constexpr qsizetype maxBodyBytes = 64 * 1024 * 1024;

// Reads a chunked body from `data`; returns the number of bytes used, 0 when incomplete, -1 on
// malformed input.
qsizetype readChunked(const QByteArray &data, qsizetype from, QByteArray &out)
{
    // Each attempt starts again from the first chunk, as the caller keeps the bytes until the body
    // is complete; `out` is set only then.
    qsizetype pos = from;
    QByteArray body;
    while (true) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return 0;
        QByteArray sizeText = data.mid(pos, lineEnd - pos);
        // A chunk extension is cut off before the size is read as hex: "1a;x=y" gives 26.
        const qsizetype semicolon = sizeText.indexOf(';');
        if (semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0 || size > maxBodyBytes)
            return -1;
        pos = lineEnd + 2;
        if (size == 0) {
            // Trailers (ignored) end with an empty line.
            const qsizetype end = data.indexOf("\r\n", pos);
            if (end < 0)
                return 0;
            // An empty line right after the last chunk means no trailers: "0\r\n\r\n" uses 5
            // bytes.
            if (end == pos) {
                out = body;
                return end + 2 - from;
            }
            const qsizetype trailersEnd = data.indexOf("\r\n\r\n", pos);
            if (trailersEnd < 0)
                return 0;
            out = body;
            return trailersEnd + 4 - from;
        }
        // The 2 is the line break that closes the chunk: "4\r\nWiki\r\n" has its data at 3 and
        // needs 3 + 4 + 2 = 9 bytes.
        if (data.size() < pos + size + 2)
            return 0;
        body.append(data.mid(pos, size));
        pos += size + 2;
    }
}
} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] { Q_EMIT closed(); });
}

HttpConnection::~HttpConnection()
{
    // The socket is a child and dies only after this body, in QObject's destructor. Cutting its
    // signals first keeps a late disconnect from calling into a half-destroyed connection.
    if (m_socket)
        m_socket->disconnect(this);
}

bool HttpConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void HttpConnection::onReadyRead()
{
    if (!m_socket)
        return;
    m_buffer.append(m_socket->readAll());
    tryParse();
}

void HttpConnection::tryParse()
{
    // While an answer is pending the new bytes just stay buffered; finishResponse comes back for
    // them.
    if (m_busy || !m_socket)
        return;
    // A TLS handshake on this plain port (an https address of it) is refused at once, as web
    // servers do, instead of waiting for a request line that never comes.
    if (!m_buffer.isEmpty() && m_buffer.at(0) == char(0x16)) {
        fail(400, QStringLiteral("وصل طلب TLS إلى منفذ HTTP عادي."));
        return;
    }
    const qsizetype headersEnd = m_buffer.indexOf("\r\n\r\n");
    if (headersEnd < 0) {
        if (m_buffer.size() > maxHeaderBytes)
            fail(431, QStringLiteral("ترويسة الطلب كبيرة جداً."));
        return;
    }
    const QList<QByteArray> lines = m_buffer.left(headersEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
        fail(400, QStringLiteral("سطر الطلب غير صالح."));
        return;
    }
    HttpRequest request;
    request.method = requestLine.at(0).toUpper();
    request.target = requestLine.at(1);
    const bool http10 = requestLine.at(2) == "HTTP/1.0";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // The query is split off before the path is decoded, so an encoded question mark stays in the
    // path: "/a%3Fb?c=1" gives "/a?b" and "c=1".
    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    request.rawQuery = question < 0 ? QByteArray() : request.target.mid(question + 1);
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));

    qsizetype consumed = headersEnd + 4;
    const QByteArray transferEncoding = request.header("Transfer-Encoding").value_or(QByteArray()).toLower();
    // Chunked encoding wins over Content-Length when both are sent; with neither, the body stays
    // empty.
    if (transferEncoding.contains("chunked")) {
        const qsizetype used = readChunked(m_buffer, consumed, request.body);
        if (used < 0) {
            fail(400, QStringLiteral("جسم الطلب المجزأ غير صالح."));
            return;
        }
        // Nothing has left the buffer yet, so the next bytes to arrive start the parse over from
        // the request line.
        if (used == 0)
            return;
        consumed += used;
    } else if (const auto length = request.header("Content-Length")) {
        bool ok = false;
        const qint64 size = length->toLongLong(&ok);
        if (!ok || size < 0 || size > maxBodyBytes) {
            fail(400, QStringLiteral("قيمة Content-Length غير صالحة."));
            return;
        }
        if (m_buffer.size() < consumed + size)
            return;
        request.body = m_buffer.mid(consumed, size);
        consumed += size;
    }
    // What remains after this is the start of the next request.
    m_buffer.remove(0, consumed);

    const QByteArray connection = request.header("Connection").value_or(QByteArray()).toLower();
    // HTTP/1.0 closes unless the client asks for keep-alive; HTTP/1.1 stays open unless it asks
    // for close.
    m_closeAfter = connection.contains("close") || (http10 && !connection.contains("keep-alive"));
    // Set before the signal, because a receiver may answer from within its slot and respond
    // ignores calls while nothing is pending.
    m_busy = true;
    Q_EMIT requestReady(request);
}

void HttpConnection::respond(const HttpResponse &response)
{
    if (!m_socket || !m_busy)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (response.chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += m_closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    // Marks where the body begins, which both the cut and the trickle below count from.
    const qsizetype headerLength = out.size();
    if (response.chunked) {
        constexpr qsizetype chunkSize = 8192;
        for (qsizetype at = 0; at < response.body.size(); at += chunkSize) {
            const QByteArray chunk = response.body.mid(at, chunkSize);
            // Sizes go out in hex: a body of 10000 bytes becomes chunks of "2000" (8192) and "710"
            // (1808).
            out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        out += "0\r\n\r\n";
    } else {
        out += response.body;
    }
    // The cut counts bytes after the head, chunk framing included: 0 sends the head alone, and a
    // value past the end sends everything before closing.
    if (response.cutAfter >= 0) {
        // A reply that breaks off mid-body: the full length was declared, part of it arrives.
        out.truncate(headerLength + response.cutAfter);
        m_socket->write(out);
        m_busy = false;
        m_socket->disconnectFromHost();
        return;
    }
    if (response.trickleMs > 0 && out.size() > headerLength) {
        // A server that sends a little now and then: the head at once, then byte by byte.
        m_socket->write(out.left(headerLength));
        // Shared with the timer's lambda, since the remaining bytes must outlive this call. m_busy
        // stays set until the last one is written, which holds back the next request.
        auto rest = std::make_shared<QByteArray>(out.mid(headerLength));
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer, rest] {
            if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
                timer->deleteLater();
                return;
            }
            m_socket->write(rest->left(1));
            rest->remove(0, 1);
            if (rest->isEmpty()) {
                // Deleted later, not now, because this runs inside the timer's own signal.
                timer->deleteLater();
                finishResponse();
            }
        });
        timer->start(response.trickleMs);
        return;
    }
    m_socket->write(out);
    finishResponse();
}

void HttpConnection::finishResponse()
{
    m_busy = false;
    if (m_closeAfter) {
        m_socket->disconnectFromHost();
        return;
    }
    // The next request may already be buffered in full, and then no further readyRead would
    // announce it.
    tryParse();
}

void HttpConnection::drop()
{
    m_busy = false;
    // abort discards unsent bytes and closes at once, whereas disconnectFromHost writes out what
    // is pending first.
    if (m_socket)
        m_socket->abort();
    Q_EMIT closed();
}

void HttpConnection::fail(int status, const QString &message)
{
    // respond does nothing unless a request is pending, so the unreadable one is counted as such.
    // The connection closes afterwards, as the start of the next request can't be told.
    m_busy = true;
    m_closeAfter = true;
    respond(HttpResponse::message(status, message));
}
