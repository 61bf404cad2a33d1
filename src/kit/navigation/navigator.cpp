#include "kit/navigation/navigator.h"

#include <QApplication>
#include <QDialog>

// A page's pending result. The awaiting coroutine is resumed from the event loop, never from
// inside the stack operation that completed it, so callers never re-enter the navigator midway.
struct Navigator::Completion
{
    bool done = false;
    QVariant result;
    std::coroutine_handle<> waiter;

    void complete(const QVariant &value)
    {
        if (done)
            return;
        done = true;
        result = value;
        if (auto handle = std::exchange(waiter, {})) {
            QMetaObject::invokeMethod(qApp, [handle]() { handle.resume(); }, Qt::QueuedConnection);
        }
    }
};

struct Navigator::Awaiter
{
    std::shared_ptr<Completion> completion;
    bool await_ready() const noexcept { return completion->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { completion->waiter = handle; }
    QVariant await_resume() const { return completion->result; }
};

Navigator::Navigator(QWidget *home, QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
    addPage(home);
}

Navigator::~Navigator()
{
    closeDialogs();
    // Pages still on the stack complete with no result; their widgets go with this one.
    for (auto &entry : m_pages)
        entry.completion->complete({});
}

QCoro::Task<QVariant> Navigator::awaitCompletion(std::shared_ptr<Completion> completion)
{
    // A named awaiter: g++ 12 destroys a temporary awaiter twice inside co_return co_await.
    Awaiter awaiter{std::move(completion)};
    QVariant result = co_await awaiter;
    co_return result;
}

std::shared_ptr<Navigator::Completion> Navigator::addPage(QWidget *page)
{
    auto completion = std::make_shared<Completion>();
    m_pages.push_back(Entry{page, completion});
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    Q_EMIT pagesChanged();
    return completion;
}

void Navigator::finishEntry(Entry entry, const QVariant &result)
{
    if (entry.widget) {
        removeWidget(entry.widget);
        entry.widget->hide();
        entry.widget->deleteLater();
    }
    entry.completion->complete(result);
}

QCoro::Task<QVariant> Navigator::push(QWidget *page)
{
    return awaitCompletion(addPage(page));
}

QCoro::Task<QVariant> Navigator::pushReplacement(QWidget *page, const QVariant &result)
{
    auto completion = addPage(page);
    if (m_pages.size() > 1) {
        Entry old = m_pages.takeAt(m_pages.size() - 2);
        finishEntry(old, result);
        Q_EMIT pagesChanged();
    }
    return awaitCompletion(std::move(completion));
}

QCoro::Task<QVariant> Navigator::pushAndRemoveAll(QWidget *page)
{
    closeDialogs();
    auto completion = addPage(page);
    while (m_pages.size() > 1)
        finishEntry(m_pages.takeFirst(), {});
    Q_EMIT pagesChanged();
    return awaitCompletion(std::move(completion));
}

bool Navigator::pop(const QVariant &result)
{
    if (m_pages.size() <= 1)
        return false;
    finishEntry(m_pages.takeLast(), result);
    setCurrentWidget(m_pages.back().widget);
    if (auto *w = m_pages.back().widget.data())
        w->setFocus();
    Q_EMIT pagesChanged();
    return true;
}

void Navigator::popToFirst()
{
    closeDialogs();
    if (m_pages.size() <= 1)
        return;
    while (m_pages.size() > 1)
        finishEntry(m_pages.takeLast(), {});
    setCurrentWidget(m_pages.back().widget);
    Q_EMIT pagesChanged();
}

bool Navigator::removePage(QWidget *page, const QVariant &result)
{
    if (m_pages.size() <= 1)
        return false;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].widget == page) {
            finishEntry(m_pages.takeAt(i), result);
            setCurrentWidget(m_pages.back().widget);
            Q_EMIT pagesChanged();
            return true;
        }
    }
    return false;
}

QCoro::Task<int> Navigator::showDialog(QDialog *dialog)
{
    auto completion = std::make_shared<Completion>();
    QPointer<Navigator> self(this);
    m_dialogs.push_back(dialog);
    if (!dialog->parentWidget())
        dialog->setParent(window(), dialog->windowFlags() | Qt::Dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setProperty("vortelan_navigator", QVariant::fromValue<QObject *>(this));
    QObject::connect(dialog, &QDialog::finished, dialog, [self, completion, dialog](int code) {
        dialog->deleteLater();
        completion->complete(code);
        if (self)
            Q_EMIT self->dialogFinished();
    });
    // A dialog destroyed without finishing (its parent went away) still ends the wait.
    QObject::connect(dialog, &QObject::destroyed, qApp, [completion]() {
        completion->complete(int(QDialog::Rejected));
    });
    QPointer<QWidget> under(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr);
    dialog->open();
    const QDialog *raw = dialog;  // compared only, never dereferenced after the wait
    Awaiter awaiter{completion};
    const QVariant code = co_await awaiter;
    if (self)
        self->m_dialogs.removeIf([raw](const QPointer<QDialog> &d) { return !d || d.data() == raw; });
    // The window under the dialog takes the keyboard back: without a window manager to hand it
    // back (or with one that does not), the keys would go nowhere.
    if (under && under->isVisible()) {
        QWidget *active = QApplication::activeWindow();
        // nothing active, the closed dialog, or a window that the one under the dialog blocks
        // (the keyboard went to the window under the pointer)
        if (!active || !active->isVisible() || active == raw
            || (active != under && QApplication::activeModalWidget() == under))
            under->activateWindow();
    }
    co_return code.toInt();
}

void Navigator::closeDialogs()
{
    const auto dialogs = m_dialogs;
    m_dialogs.clear();
    for (const auto &d : dialogs) {
        if (d)
            d->reject();
    }
}

QList<QWidget *> Navigator::pages() const
{
    QList<QWidget *> result;
    for (const auto &e : m_pages)
        result.push_back(e.widget.data());
    return result;
}

QList<QDialog *> Navigator::openDialogs() const
{
    QList<QDialog *> result;
    for (const auto &d : m_dialogs) {
        if (d && d->isVisible())
            result.push_back(d.data());
    }
    return result;
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return nav;
        const QVariant owner = w->property("vortelan_navigator");
        if (owner.isValid())
            return qobject_cast<Navigator *>(owner.value<QObject *>());
    }
    return nullptr;
}
