#pragma once

#include "test_backend/test_backend.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

// The test back end on a thread of its own, as a real back end is another machine: its answers
// (a page picked out of ten thousand records, a customer's thousand invoices written out as
// JSON, the dashboard's sums) are not the program's work and do not count as, slow down or
// share a heap with the user-interface thread's. Whoever holds it changes the shop's data only
// through run(), which waits for the back end's thread to do it.
class BackendHost
{
public:
    // Loads the demo shop from `seedFile` (the bundled one when empty) and listens on a free port.
    explicit BackendHost(const QString &seedFile = {});
    ~BackendHost();
    BackendHost(const BackendHost &) = delete;
    BackendHost &operator=(const BackendHost &) = delete;

    bool listening() const { return m_listening; }
    // Runs `work` on the back end's thread and waits for it.
    void run(const std::function<void()> &work);
    // Its own shop and the back end itself, for work passed to run() only.
    DemoShop &shop() { return m_backend->shop(); }
    TestBackend &backend() { return *m_backend; }
    QString baseUrl() const { return m_baseUrl; }
    QString demoEmail() const { return m_demoEmail; }
    QString demoPassword() const { return m_demoPassword; }

private:
    QThread m_thread;
    QObject m_context;
    TestBackend *m_backend = nullptr;
    bool m_listening = false;
    QString m_baseUrl;
    QString m_demoEmail;
    QString m_demoPassword;
};
