#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include <utility>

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
    qsizetype cutAfter = -1;    // >= 0: send only this many bytes of the body, then close
    int trickleMs = 0;          // send the body one byte at a time, this many ms apart
    int times = 1;              // how many requests it applies to; -1 = every request (sticky)
    // When set, only requests whose query has this key with this value get the fault, so a
    // test's own request is told from the program's requests to the same path.
    std::optional<QPair<QString, QString>> whenQuery;

    static Fault sticky(Fault fault) { fault.times = -1; return fault; }

    // Bodies that break careless clients, answered with status 200 as JSON.
    static Fault reply(QByteArray body, int status = 200)
    {
        Fault fault;
        fault.status = status;
        fault.body = std::move(body);
        return fault;
    }
    // `levels` opening brackets, then as many closing ones: valid JSON nested that deep.
    static Fault deeplyNested(int levels)
    {
        return reply(QByteArray(levels, '[') + QByteArray(levels, ']'));
    }
    // A valid JSON map of at least `bytes` bytes (one long text under "padding").
    static Fault hugeBody(qsizetype bytes)
    {
        return reply("{\"padding\":\"" + QByteArray(bytes, 'x') + "\"}");
    }
    // JSON whose texts hold bytes that are not UTF-8.
    static Fault notUtf8()
    {
        return reply("{\"token\":\"\xff\xfe\",\"message\":\"\xc3\x28\"}");
    }
    // The whole length of `body` declared, its first `after` bytes sent, then the connection closed.
    static Fault cutOff(QByteArray body, qsizetype after)
    {
        Fault fault = reply(std::move(body));
        fault.cutAfter = after;
        return fault;
    }
};

// Faults at random, for long runs over the real screens: on a fixed seed, about one request in
// `oneIn` is answered late (the normal answer), with a 500, not at all (the connection dropped)
// or with a body that cannot be read. Scripted faults come first; `spared` paths are never hit.
struct RandomFaults
{
    quint32 seed = 1;
    int oneIn = 10;
    int minDelayMs = 100;
    int maxDelayMs = 3000;
    QStringList spared;
};
