#pragma once

#include "core/widgets/app_icons.h"

#include <QColor>
#include <QWidget>

class EmptyState;
class ErrorState;
class LazyListView;
class PullToRefresh;
class QStackedLayout;

// The content area of a list screen, showing one of: nothing, a centred spinner, the rows (a
// LazyListView, as a list or a grid, inside a pull-to-refresh), the empty message (inside a
// scroll area that can always be pulled) or a failed list with its retry. The screen decides
// which from its state holder's state; pulls and retries come out as signals, and every pull is
// finished at once (the screen shows the reload's own states).
class ListContentArea : public QWidget
{
    Q_OBJECT
public:
    enum class Shown { nothing, loading, list, empty, error };

    explicit ListContentArea(const QColor &accent, QWidget *parent = nullptr);

    LazyListView *list() const { return m_list; }
    Shown shown() const { return m_shown; }
    // The empty message or the error on show (nullptr while another content is shown).
    EmptyState *emptyState() const;
    ErrorState *errorState() const;

    void showNothing();
    void showLoading();
    void showList();
    void showEmpty(const QString &message, AppIcon icon);
    void showError(const QString &message);

Q_SIGNALS:
    void refreshRequested();
    void retryRequested();

private:
    void watchPull(PullToRefresh *pull);

    QColor m_accent;
    Shown m_shown = Shown::nothing;
    QStackedLayout *m_stack;
    QWidget *m_blank;
    QWidget *m_loading;
    LazyListView *m_list;
    PullToRefresh *m_listPull;
    PullToRefresh *m_emptyPull;
    QWidget *m_emptyHolder;
    EmptyState *m_empty = nullptr;
    QString m_emptyMessage;
    AppIcon m_emptyIcon = AppIcon::infoOutline;
    ErrorState *m_error;
};
