#pragma once

#include <QtGlobal>

// Which clear of the cache a write belongs after. A request takes the current epoch when it is
// sent; emptying the cache (another shop signs in) and signing out advance it, and a write whose
// epoch is no longer current is dropped on the SQL worker, in the same job that would write it,
// so a reply sent before a clear is never cached after it.
namespace CacheEpoch {

quint64 current();
// Every reply sent before this call is no longer written.
void advance();

} // namespace CacheEpoch
