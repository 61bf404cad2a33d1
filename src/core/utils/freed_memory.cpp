#include "core/utils/freed_memory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace FreedMemory {

namespace {

constexpr int kDelayMs = 2000;

std::atomic<bool> releasing{false};

void releaseOnWorker()
{
#ifdef __GLIBC__
    // one at a time: a release asked for while one runs has nothing left to give
    if (releasing.exchange(true))
        return;
    QThreadPool::globalInstance()->start([] {
        malloc_trim(0);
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
    // not moved on by later calls: screens closed one after another are released within the delay
    if (!timer->isActive())
        timer->start();
}

} // namespace FreedMemory
