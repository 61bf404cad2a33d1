/*
 * Carries the part of a state holder that does not depend on its event and state types: closing,
 * reporting to the process-wide observer and running handlers. Bloc::add() passes each handler to
 * guard(), which counts it while it runs and keeps its exceptions from getting lost.
 */
#include "kit/bloc/bloc.h"

#include <QDebug>

namespace {
BlocObserver *g_observer = nullptr;
int g_runningHandlers = 0;

// Lives in guard()'s coroutine frame, so a handler stays counted while suspended and is uncounted
// however it ends.
struct RunningHandler
{
    RunningHandler() { ++g_runningHandlers; }
    ~RunningHandler() { --g_runningHandlers; }
};
} // namespace

int BlocBase::runningHandlers() { return g_runningHandlers; }

BlocObserver *BlocObserver::observer() { return g_observer; }
void BlocObserver::setObserver(BlocObserver *observer) { g_observer = observer; }

BlocBase::BlocBase(QObject *parent) : QObject(parent)
{
    notifyCreated();
}

// The derived parts are already destroyed here, so an observer told of the closing at this point
// may use only the BlocBase side.
BlocBase::~BlocBase()
{
    close();
}

void BlocBase::close()
{
    if (m_closed)
        return;
    // Set before the observer is called, so a close() made from onClose() returns at once.
    m_closed = true;
    if (auto *o = BlocObserver::observer())
        o->onClose(*this);
}

void BlocBase::notifyCreated()
{
    if (auto *o = BlocObserver::observer())
        o->onCreate(*this);
}

void BlocBase::notifyEvent(const char *eventType)
{
    if (auto *o = BlocObserver::observer())
        o->onEvent(*this, eventType);
}

void BlocBase::notifyChanged()
{
    if (auto *o = BlocObserver::observer())
        o->onChange(*this);
}

QCoro::Task<> BlocBase::guard(QCoro::Task<> handler, QPointer<BlocBase> bloc)
{
    const RunningHandler running;
    // A handler's failure must not vanish with its discarded task: report it, keep the holder.
    try {
        co_await std::move(handler);
    } catch (...) {
        const auto error = std::current_exception();
        // Null when the holder was deleted while its handler ran; the observer is then skipped,
        // but the warning below is still logged.
        if (bloc) {
            if (auto *o = BlocObserver::observer())
                o->onError(*bloc, error);
        }
        // Thrown again only to reach what(); both catches end it here.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            qWarning("state holder: unhandled failure in a handler: %s", e.what());
        } catch (...) {
            qWarning("state holder: unhandled failure in a handler");
        }
    }
}
