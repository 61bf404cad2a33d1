#pragma once

#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>

class QDialog;

// The page stack of the application window. Pages are widgets; `push` awaits the page's result
// (the value given to `pop`, or a null QVariant when the page was removed some other way).
// Dialogs opened through the navigator are awaited the same way and closed when the pages
// beneath them are replaced or popped to the first.
class Navigator : public QStackedWidget
{
    Q_OBJECT
public:
    // `home` becomes the first page (owned).
    explicit Navigator(QWidget *home, QWidget *parent = nullptr);
    ~Navigator() override;

    QCoro::Task<QVariant> push(QWidget *page);
    // Replaces the top page with `page`; the old page completes with `result`.
    QCoro::Task<QVariant> pushReplacement(QWidget *page, const QVariant &result = {});
    // Makes `page` the only page; every other page (and open dialog) is removed.
    QCoro::Task<QVariant> pushAndRemoveAll(QWidget *page);

    // Closes the top page with `result`; the first page is never popped. False when nothing
    // was popped.
    bool pop(const QVariant &result = {});
    // Pops pages (and open dialogs) until the first page is on top.
    void popToFirst();
    // Removes `page` from anywhere in the stack (completing it with `result`), if it is there.
    // The last remaining page cannot be removed.
    bool removePage(QWidget *page, const QVariant &result = {});

    // Opens `dialog` window-modal over the navigator (never exec()) and awaits its result code.
    // The dialog is deleted after it finished. A dialog closed by the navigator yields Rejected.
    QCoro::Task<int> showDialog(QDialog *dialog);

    bool canPop() const { return m_pages.size() > 1; }
    int depth() const { return int(m_pages.size()); }
    QWidget *top() const { return m_pages.isEmpty() ? nullptr : m_pages.back().widget.data(); }
    QList<QWidget *> pages() const;
    QList<QDialog *> openDialogs() const;

    // The navigator that shows `widget` (its nearest Navigator ancestor, or the one of the
    // widget's window when the widget is a dialog opened by a navigator), or nullptr.
    static Navigator *of(const QWidget *widget);

Q_SIGNALS:
    void pagesChanged();
    // A dialog shown through showDialog finished (it is deleted soon after).
    void dialogFinished();

private:
    struct Completion;
    struct Awaiter;
    struct Entry
    {
        QPointer<QWidget> widget;
        std::shared_ptr<Completion> completion;
    };

    QCoro::Task<QVariant> awaitCompletion(std::shared_ptr<Completion> completion);
    std::shared_ptr<Completion> addPage(QWidget *page);
    void finishEntry(Entry entry, const QVariant &result);
    void closeDialogs();

    QList<Entry> m_pages;
    QList<QPointer<QDialog>> m_dialogs;
};
