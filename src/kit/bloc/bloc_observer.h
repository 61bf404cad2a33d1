#pragma once

#include <exception>

class BlocBase;

// Watches every state holder of the process (creation, events, state changes, errors, closing).
// The default does nothing.
class BlocObserver
{
public:
    virtual ~BlocObserver() = default;

    virtual void onCreate(const BlocBase &) {}
    virtual void onEvent(const BlocBase &, const char * /*eventType*/) {}
    virtual void onChange(const BlocBase &) {}
    // A handler ended with an exception nobody caught.
    virtual void onError(const BlocBase &, const std::exception_ptr &) {}
    virtual void onClose(const BlocBase &) {}

    // The process-wide observer, or nullptr. Not owned.
    static BlocObserver *observer();
    static void setObserver(BlocObserver *observer);
};
