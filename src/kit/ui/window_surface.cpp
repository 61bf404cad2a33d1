#include "kit/ui/window_surface.h"

#include <QBackingStore>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QRegion>

#include <chrono>

namespace {

// The store's memory as an image, or nullptr. The device is asked for between beginPaint and
// endPaint, the only time it is sure to be there; nothing is drawn.
uchar *storeBits(QWidget *window, const QSize &size, qsizetype *bytes)
{
    QBackingStore *store = window->backingStore();
    if (!store || store->size() != size)
        return nullptr;
    store->beginPaint(QRegion());
    auto *image = dynamic_cast<QImage *>(store->paintDevice());
    uchar *bits = nullptr;
    if (image && !image->isNull()) {
        bits = image->bits();
        *bytes = image->sizeInBytes();
    }
    store->endPaint();
    return bits;
}

} // namespace

QCoro::Task<> prepareWindowSurface(QPointer<QWidget> window)
{
    if (!window || !window->isWindow() || window->isVisible())
        co_return;
    const QSize size = window->size();
    // The native window, and with it the backing store (winId() would make every sibling under
    // the window's parent native too).
    window->createWinId();
    if (QBackingStore *store = window->backingStore())
        store->resize(size);
    constexpr qsizetype pageBytes = 4096;
    constexpr qint64 turnBudgetNs = 1'000'000;
    qsizetype done = 0;
    for (;;) {
        // Looked up again every turn: the window may have been resized, shown or deleted.
        if (!window || window->isVisible() || window->size() != size)
            co_return;
        qsizetype bytes = 0;
        uchar *bits = storeBits(window, size, &bytes);
        if (!bits)
            co_return;
        QElapsedTimer clock;
        clock.start();
        while (done < bytes && clock.nsecsElapsed() < turnBudgetNs) {
            const qsizetype end = std::min(bytes, done + 16 * pageBytes);
            for (; done < end; done += pageBytes)
                bits[done] = 0;
        }
        if (done >= bytes)
            co_return;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
}
