#include "core/local_db/cache_epoch.h"

#include <atomic>

namespace {
// Advanced on the user-interface thread, read by the SQL worker at each write.
std::atomic<quint64> s_epoch{1};
} // namespace

quint64 CacheEpoch::current()
{
    return s_epoch.load();
}

void CacheEpoch::advance()
{
    s_epoch.fetch_add(1);
}
