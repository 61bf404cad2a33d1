/*
 * Keeps one atomic, process-wide counter that threads can share without a lock.
 */
#include "core/network/books_changes.h"

#include <atomic>

namespace {
std::atomic<quint64> g_changes{0};
} // namespace

quint64 BooksChanges::count()
{
    return g_changes.load();
}

void BooksChanges::note()
{
    ++g_changes;
}
