#pragma once

#include <QString>

// A 127.0.0.1 port where a TCP connection never completes, for connect time-out tests. It
// listens with a backlog of 0 and never accepts; one filler connection fills the accept queue,
// after which the kernel drops every further SYN, so a client stays in "connecting" until its
// own time-out (Linux behaviour; isReady() checks it through TCP_INFO).
class StalledListener
{
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;

    // True when the accept queue is known to be full.
    bool isReady() const { return m_ready; }
    QString baseUrl() const;

private:
    int m_listenFd = -1;
    int m_fillerFd = -1;
    unsigned short m_port = 0;
    bool m_ready = false;
};
