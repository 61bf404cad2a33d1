/*
 * Remembers for each key the order of its last replacing reply and turns away lower ones.
 */
#include "core/local_db/cache_write_order.h"

bool CacheWriteOrder::claim(const QString &key, Ticket ticket)
{
    if (!isCurrent(key, ticket))
        return false;
    m_written.insert(key, ticket.order);
    return true;
}

bool CacheWriteOrder::isCurrent(const QString &key, Ticket ticket) const
{
    return m_written.value(key, 0) <= ticket.order;
}
