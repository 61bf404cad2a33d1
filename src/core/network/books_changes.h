#pragma once

#include <QtGlobal>

// Counts the changes this program has sent to the back end (a save, an edit, a payment, a
// deletion, a restore: every request but a GET), each once it has ended, whether or not the back
// end took it (a request that timed out may still have been written). A screen that shows a
// summary of the books compares the count with the one its figures were asked for at, and asks
// again when it is shown after a change.
namespace BooksChanges {

// The changes ended so far; it only grows.
quint64 count();
// One change has ended.
void note();

} // namespace BooksChanges
