/*
 * Shows catalog screens in a real right-to-left window, with a Navigator over an empty home page
 * and a CatalogFixture supplying back end, cache and token. The constructor publishes the
 * navigator through the global navigatorKey, and the destructor withdraws it. Tests push a screen
 * with showPage(), then inspect the top page, dialogs, notices or a picture of the window.
 */
#include "support/catalog_screen_fixture.h"

#include "core/di/service_locator.h"
#include "core/widgets/app_theme.h"
#include "features/auth/data/repositories/auth_repository.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/navigator_key.h"
#include "kit/ui/screen_scale.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

CatalogScreenFixture::CatalogScreenFixture(QSize size, BackendFixture::Thread backendThread)
{
    // A function-local static, so the theme is installed once per process however many fixtures
    // are made.
    static const bool themed = AppTheme::install(*qApp);
    Q_UNUSED(themed);
    // Otherwise closing one test's last window could ask the whole test application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!sl.isRegistered<AuthRepository>()) {
        sl.resetForTesting();
        QCoro::waitFor(initServiceLocator());
    }
    // Made before the window and destroyed after it, so screens have their back end and cache for
    // as long as they exist.
    m_catalog = std::make_unique<CatalogFixture>(backendThread);
    m_window = std::make_unique<QWidget>();
    m_window->setLayoutDirection(Qt::RightToLeft);
    m_window->resize(size);
    auto *home = new QWidget;
    home->setObjectName(QStringLiteral("home_placeholder"));
    m_navigator = new Navigator(home, m_window.get());
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    ScreenScale::instance().followWindow(m_window.get());
    m_window->show();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("the screen's window was not exposed");
    navigatorKey = m_navigator;
}

CatalogScreenFixture::~CatalogScreenFixture()
{
    // Dialogs are top-level windows of their own, so they are found through the application rather
    // than among the window's children.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            dialog->reject();
    }
    navigatorKey = nullptr;
    m_window.reset();
    // Deferred deletions are sent explicitly, as processEvents() alone may leave them pending;
    // they must run before the catalog goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    m_catalog.reset();
}

void CatalogScreenFixture::showPage(QWidget *screen)
{
    m_navigator->push(screen);
    QTest::qWaitForWindowExposed(m_window.get());
    QCoreApplication::processEvents();
}

void CatalogScreenFixture::resize(QSize size)
{
    m_window->resize(size);
    QCoreApplication::processEvents();
}

QWidget *CatalogScreenFixture::topPage() const
{
    return m_navigator ? m_navigator->top() : nullptr;
}

// An empty name matches any visible dialog. With several matches, the last one in the
// application's list is returned.
QDialog *CatalogScreenFixture::visibleDialog(const QString &objectName)
{
    QDialog *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (dialog && dialog->isVisible() && (objectName.isEmpty() || dialog->objectName() == objectName))
            found = dialog;
    }
    return found;
}

QImage CatalogScreenFixture::grab(bool withDialog) const
{
    QImage image = m_window->grab().toImage();
    if (!withDialog)
        return image;
    if (QDialog *dialog = visibleDialog()) {
        // a dimmed window with the dialog in its middle, as a screen would show it
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(0, 0, 0, 90));
        const QImage front = dialog->grab().toImage();
        // A 400×300 dialog on a 1280×800 image lands at (440, 250). The frame around it then
        // starts at (439, 226), leaving a 24-pixel strip above for the window title, which
        // grabbing the dialog does not include.
        const QPoint at((image.width() - front.width()) / 2, (image.height() - front.height()) / 2);
        p.fillRect(QRect(at, front.size()).adjusted(-1, -24, 1, 1), QColor(0x2B, 0x2B, 0x35));
        p.setPen(Qt::white);
        p.drawText(QRect(at.x(), at.y() - 24, front.width(), 24), Qt::AlignCenter, dialog->windowTitle());
        p.drawImage(at, front);
    }
    return image;
}

void CatalogScreenFixture::saveScreenshot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("VORTELAN_SCREENS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Finds notices by object name, shown or hidden, and reads their dynamic properties; one without
// them yields an empty text and false.
QList<QPair<QString, bool>> CatalogScreenFixture::notices() const
{
    QList<QPair<QString, bool>> found;
    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        if (w->objectName() == QLatin1String("appNotification") || w->objectName() == QLatin1String("appSnackBar"))
            found.append({w->property("message").toString(), w->property("isError").toBool()});
    }
    return found;
}
