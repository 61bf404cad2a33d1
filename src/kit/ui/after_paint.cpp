/*
 * Defers work through two nested zero timers, checking at each stage that a given context still
 * lives.
 */
#include "kit/ui/after_paint.h"

#include <QPointer>
#include <QTimer>

void runAfterPaint(QObject *context, std::function<void()> work)
{
    // Recorded now because a null guard later cannot tell a destroyed context from none given.
    const bool guarded = context != nullptr;
    QTimer::singleShot(0, [guard = QPointer<QObject>(context), guarded, work = std::move(work)]() mutable {
        if (guarded && !guard)
            return;
        QTimer::singleShot(0, [guard, guarded, work = std::move(work)] {
            if (guarded && !guard)
                return;
            work();
        });
    });
}
