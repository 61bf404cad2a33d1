#pragma once

#include "support/memory_secure_store.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <memory>

class AppRoot;

// What the application's views need of the process in a test: a registry with the client and
// repositories, a fresh preferences file and an in-memory secure store. One per test function.
class AppTestEnvironment
{
public:
    AppTestEnvironment();
    ~AppTestEnvironment();

    const std::shared_ptr<MemorySecureStore::Data> &secure() const { return m_secure; }
    // A path inside the test's own temporary folder.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<MemorySecureStore::Data> m_secure;
};

// A shown and active main window of the given size whose central widget is a new AppRoot.
std::unique_ptr<QMainWindow> openAppWindow(AppRoot *&root, int width = 1280, int height = 800);
