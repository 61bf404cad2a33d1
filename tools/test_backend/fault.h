#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// A scripted misbehaviour of one route, for tests. It replaces the route's normal answer (and
// the token check) for the requests it applies to.
struct Fault
{
    int status = 0;             // the status to answer; 0 = answer normally (after the delay)
    QByteArray body;            // sent as is
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;  // extra headers (e.g. Location)
    int delayMs = 0;            // wait this long before answering (or dropping)
    bool drop = false;          // close the connection without any answer
    bool chunked = false;       // send the body chunked, without a declared length
    int trickleMs = 0;          // send the body one byte at a time, this many ms apart
    int times = 1;              // how many requests it applies to; -1 = every request (sticky)

    static Fault sticky(Fault fault) { fault.times = -1; return fault; }
};
