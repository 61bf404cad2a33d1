#pragma once

#include "core/local_db/cache_epoch.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

// Replies to the same cache entry may land out of order: a slow first page is overtaken by the
// reload that followed it. Each request takes a ticket when it is sent; a reply is written only
// when no reply sent after it has already been written to the same entry, so a late old copy
// never replaces a newer one. The ticket also carries the cache's clear epoch of that moment,
// which the write passes on (`CacheEpoch`): a clear or a sign-out since drops the write.
class CacheWriteOrder
{
public:
    struct Ticket
    {
        quint64 order = 0;
        quint64 epoch = 0;
    };

    // Taken when the request is sent.
    Ticket take() { return Ticket{++m_last, CacheEpoch::current()}; }

    // For a reply that replaces what `key` holds: false when a reply taken after `ticket` has
    // already been written under `key`. Otherwise true, and `key` counts as written by `ticket`
    // (the write is issued at once, and the cache runs writes in the order issued).
    bool claim(const QString &key, Ticket ticket);

    // For a reply that only adds to what `key` holds (a later page): false when a reply taken
    // after `ticket` has replaced `key` since.
    bool isCurrent(const QString &key, Ticket ticket) const;

private:
    quint64 m_last = 0;
    QHash<QString, quint64> m_written;
};
