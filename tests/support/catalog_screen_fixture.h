#pragma once

#include "kit/navigation/navigator.h"
#include "support/catalog_fixture.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <memory>

class Navigator;

// A feature screen in a window of its own, over the test back end: the registry with its
// repositories, the catalog's stores and cache (CatalogFixture), the application's look, and a
// page stack (registered as the navigator key) whose first page is the screen. One per test
// function.
class CatalogScreenFixture
{
public:
    explicit CatalogScreenFixture(QSize size = QSize(1280, 800),
                                  BackendFixture::Thread backendThread = BackendFixture::Thread::caller);
    ~CatalogScreenFixture();

    CatalogFixture &catalog() { return *m_catalog; }
    TestBackend &backend() { return m_catalog->backend(); }
    Navigator *navigator() const { return m_navigator; }
    QWidget *window() const { return m_window.get(); }

    // Pushes `screen` on the page stack and waits until it is shown.
    template<typename V>
    V *show(V *screen)
    {
        showPage(screen);
        return screen;
    }
    void resize(QSize size);

    // The visible dialog (the newest with `objectName` when one is given), or nullptr.
    static QDialog *visibleDialog(const QString &objectName = {});
    // The page on top of the stack.
    QWidget *topPage() const;
    // The window, grabbed; with the visible dialog laid over its middle when `withDialog`.
    QImage grab(bool withDialog = false) const;
    // The notices shown in the window so far (desktop notifications and snack bars), as
    // (message, isError), oldest first.
    QList<QPair<QString, bool>> notices() const;
    bool hasNotice(const QString &message, bool isError) const { return notices().contains({message, isError}); }

    // Saves `image` as <name>.png in $VORTELAN_SCREENS_DIR when that is set.
    static void saveScreenshot(const QImage &image, const QString &name);

private:
    void showPage(QWidget *screen);

    std::unique_ptr<CatalogFixture> m_catalog;
    std::unique_ptr<QWidget> m_window;
    QPointer<Navigator> m_navigator;
};
