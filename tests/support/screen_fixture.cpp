/*
 * Hosts a screen in a shown window and reads notices and dialogs back from Qt's list of top-level
 * widgets, keeping no record of its own. dialogs() orders the visible dialogs from the bottom up,
 * and topDialog() and screenshot() depend on that order.
 */
#include "support/screen_fixture.h"

#include "core/widgets/responsive_layout.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/screen_scale.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <algorithm>

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Digits of any script get the matching number key: the Arabic-Indic three has digitValue
        // 3 and sends Key_3. Other characters all send Key_A; the event's text carries the real
        // character.
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A;
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key(key), QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key(key), QString(c), Qt::NoModifier);
    }
}

ScreenFixture::ScreenFixture(QWidget *screen, QSize size)
{
    m_window = std::make_unique<QMainWindow>();
    m_window->setLayoutDirection(Qt::RightToLeft);
    m_navigator = new Navigator(screen);
    m_window->setCentralWidget(new ResponsiveLayout(m_navigator));
    ScreenScale::instance().followWindow(m_window.get());
    m_window->resize(size);
    m_window->show();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("the test window was not exposed");
    QCoreApplication::processEvents();
}

ScreenFixture::~ScreenFixture()
{
    // Rejected while the window still exists, so code waiting on a dialog gets its result before
    // the widgets go.
    for (QDialog *dialog : dialogs())
        dialog->reject();
    m_window.reset();
    // processEvents() alone does not deliver deferred deletes posted outside a running event loop,
    // so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void ScreenFixture::resize(QSize size)
{
    m_window->resize(size);
    QCoreApplication::processEvents();
}

QStringList ScreenFixture::notices() const
{
    QStringList messages;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // Within a window notifications come before snack bars, whichever was shown first.
        for (const char *name : {"appNotificationMessage", "appSnackBarMessage"}) {
            // a dialog is a child of the window it opened over: each notice is counted in its own window
            // the message as it was given (the label shows it with its left-to-right runs isolated)
            for (QLabel *label : top->findChildren<QLabel *>(QString::fromLatin1(name)))
                if (label->window() == top && label->isVisibleTo(top))
                    messages << label->parentWidget()->property("message").toString();
        }
    }
    return messages;
}

QList<QDialog *> ScreenFixture::dialogs() const
{
    QList<QDialog *> found;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            found << dialog;
    }
    // a dialog after the one it was opened over, whatever order the application lists them in
    const auto depth = [](const QWidget *w) {
        // Counts the windows among the ancestors: 0 for a dialog without a parent, 1 for one over
        // the main window, 2 for one opened over that dialog.
        int windows = 0;
        for (w = w->parentWidget(); w; w = w->parentWidget())
            windows += w->isWindow() ? 1 : 0;
        return windows;
    };
    // The stable sort keeps the application's order among dialogs of equal depth.
    std::stable_sort(found.begin(), found.end(), [&](QDialog *a, QDialog *b) { return depth(a) < depth(b); });
    return found;
}

QDialog *ScreenFixture::topDialog() const
{
    const QList<QDialog *> open = dialogs();
    return open.isEmpty() ? nullptr : open.back();
}

void ScreenFixture::screenshot(const QString &name) const
{
    const QString dir = qEnvironmentVariable("VORTELAN_SCREENS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    QPixmap picture = m_window->grab();
    QPainter painter(&picture);
    // Grabbing the window leaves out dialogs, which are windows of their own, so each is painted
    // on. The dimming is repeated per dialog: with two open, the lower one is darkened once and
    // the page twice.
    for (QDialog *dialog : dialogs()) {
        // a modal dialog over the window: the page dimmed under it, the dialog where it stands
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
        const QPoint at = m_window->mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0)));
        painter.drawPixmap(at, dialog->grab());
    }
    // Painting must end before the pixmap is saved.
    painter.end();
    picture.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
