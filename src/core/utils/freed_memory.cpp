#include "core/utils/freed_memory.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

namespace FreedMemory {

namespace {

// a pause of this long with no screen closed
constexpr int kDelayMs = 2000;

// What the heaps may keep of what was freed, resident, for the next screens. Memory given back is
// faulted in again a page at a time by the next allocations, on the thread that makes them: a
// window-sized buffer (4 MB) in given-back memory took 14 ms of the user-interface thread here,
// against 0.2 ms in memory kept, and a screen made just after a release took twice its time.
constexpr long long kKeptBytes = 8ll << 20;

std::atomic<bool> releasing{false};
// The process's resident memory outside the heaps' memory in use, just after a release: what the
// program holds besides the heaps (its code, fonts, stacks). Negative until the first release.
std::atomic<long long> baseline{-1};

#ifdef __GLIBC__
long long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    bool ok = false;
    const long long pages = fields.size() > 1 ? fields[1].toLongLong(&ok) : 0;
    return ok ? pages * sysconf(_SC_PAGESIZE) : -1;
}

// Resident memory beyond the heaps' memory in use: what the program holds besides the heaps and
// the freed memory they keep (less the baseline, mostly the latter). Negative when it cannot be
// told.
long long keptBytes()
{
    const long long resident = residentBytes();
    if (resident < 0)
        return -1;
    const struct mallinfo2 info = mallinfo2();
    return resident - static_cast<long long>(info.uordblks + info.hblkhd);
}
#endif

void releaseOnWorker()
{
#ifdef __GLIBC__
    // one at a time: a release asked for while one runs has nothing left to give
    if (releasing.exchange(true))
        return;
    QThreadPool::globalInstance()->start([] {
        const long long outside = keptBytes();
        const long long before = baseline.load();
        // the first release, or one that cannot measure, gives back everything
        if (before < 0 || outside < 0 || outside - before > kKeptBytes) {
            malloc_trim(0);
            baseline.store(keptBytes());
        }
        releasing.store(false);
    });
#endif
}

} // namespace

void releaseSoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // one timer for the application's life, a child of the application object
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(kDelayMs);
        QObject::connect(timer, &QTimer::timeout, timer, &releaseOnWorker);
    }
    // moved on by every later call: a release waits for a pause, since what it gives back the next
    // screens fault in again
    timer->start();
}

} // namespace FreedMemory
