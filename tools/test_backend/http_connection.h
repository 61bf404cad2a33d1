#pragma once

#include "test_backend/http_request.h"
#include "test_backend/http_response.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

// One client connection: reads HTTP/1.1 requests one after the other (keep-alive) and writes
// the answers in order. A request is handed out only after the previous one was answered.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    explicit HttpConnection(QTcpSocket *socket, QObject *parent = nullptr);
    ~HttpConnection() override;

    void respond(const HttpResponse &response);
    // Closes the connection without answering the pending request.
    void drop();
    bool isOpen() const;

Q_SIGNALS:
    void requestReady(const HttpRequest &request);
    void closed();

private:
    void onReadyRead();
    void tryParse();
    void fail(int status, const QString &message);
    void finishResponse();

    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    bool m_busy = false;        // a request was handed out and is not answered yet
    bool m_closeAfter = false;  // the client asked for Connection: close
};
