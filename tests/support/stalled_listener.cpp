#include "support/stalled_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

StalledListener::StalledListener()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_listenFd, 0) != 0)
        return;
    socklen_t length = sizeof address;
    if (::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);

    // The filler completes its handshake (the queue has room for it) and then occupies the queue.
    m_fillerFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fillerFd < 0 || ::connect(m_fillerFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return;
    // For a listening socket, tcpi_unacked is the accept queue's length and tcpi_sacked its limit;
    // it is full when the length exceeds the limit.
    for (int attempt = 0; attempt < 200 && !m_ready; ++attempt) {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (::getsockopt(m_listenFd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_unacked > info.tcpi_sacked)
            m_ready = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

StalledListener::~StalledListener()
{
    if (m_fillerFd >= 0)
        ::close(m_fillerFd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

QString StalledListener::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}
