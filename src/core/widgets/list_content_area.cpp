/*
 * Shows one of five stacked pages: blank, spinner, rows, empty message or error. Each show method
 * records its page in m_shown and makes it current, and emptyState and errorState hand out their
 * widget only while its page is the one shown. The class loads nothing itself: a pull on the rows
 * or the empty message, and a retry on the error page, go out as signals, and the owner answers
 * them with the next show call.
 */
#include "core/widgets/list_content_area.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "kit/ui/slim_scroll_bar.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

ListContentArea::ListContentArea(const QColor &accent, QWidget *parent) : QWidget(parent), m_accent(accent)
{
    setObjectName(QStringLiteral("listContentArea"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_blank = new QWidget(this);
    // A stacked layout makes the first widget added its current one, so the area starts out blank.
    m_stack->addWidget(m_blank);

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("listLoading"));
    auto *spinnerColumn = new QVBoxLayout(m_loading);
    auto *spinner = new ProgressSpinner(accent, 3, m_loading);
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);
    ScreenScale::instance().bind(spinner, [spinner] {
        const int size = ScreenScale::instance().wi(32);
        spinner->setFixedSize(size, size);
    });

    m_list = new LazyListView;
    m_list->setObjectName(QStringLiteral("listRows"));
    m_list->setFrameShape(QFrame::NoFrame);
    applySlimScrollBars(m_list);
    m_listPull = new PullToRefresh(m_list, this);
    m_stack->addWidget(m_listPull);

    // the empty message lies in a scroll area of its own, so it can be pulled as well
    auto *scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_emptyHolder = new QWidget;
    m_emptyHolder->setObjectName(QStringLiteral("listEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_emptyHolder);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_emptyHolder);
    // Has to follow setWidget, which turns the widget's background filling on; without filling,
    // what lies behind the area shows through.
    for (QWidget *w : {static_cast<QWidget *>(scroll->viewport()), m_emptyHolder})
        w->setAutoFillBackground(false);
    m_emptyPull = new PullToRefresh(scroll, this);
    m_stack->addWidget(m_emptyPull);

    // Built once with no text; showError sets the message before the page comes up.
    m_error = new ErrorState(QString(), [this] { Q_EMIT retryRequested(); }, this);
    m_stack->addWidget(m_error);

    watchPull(m_listPull);
    watchPull(m_emptyPull);
    m_list->viewport()->setAutoFillBackground(false);
}

void ListContentArea::watchPull(PullToRefresh *pull)
{
    pull->setIndicatorColor(m_accent);
    connect(pull, &PullToRefresh::refreshRequested, this, [this, pull] {
        // The pull's own indicator ends at once, before the owner hears of the refresh, so a
        // handler may switch pages straight away, for instance to the spinner.
        pull->finishRefresh();
        Q_EMIT refreshRequested();
    });
}

EmptyState *ListContentArea::emptyState() const
{
    return m_shown == Shown::empty ? m_empty : nullptr;
}

ErrorState *ListContentArea::errorState() const
{
    return m_shown == Shown::error ? m_error : nullptr;
}

void ListContentArea::showNothing()
{
    m_shown = Shown::nothing;
    m_stack->setCurrentWidget(m_blank);
}

void ListContentArea::showLoading()
{
    m_shown = Shown::loading;
    m_stack->setCurrentWidget(m_loading);
}

void ListContentArea::showList()
{
    m_shown = Shown::list;
    m_stack->setCurrentWidget(m_listPull);
}

void ListContentArea::showEmpty(const QString &message, AppIcon icon)
{
    // The same message and icon again keep the widget. Anything else replaces it, so a pointer
    // from emptyState must not be held across a call with new content.
    if (!m_empty || message != m_emptyMessage || icon != m_emptyIcon) {
        // Deleting the widget also takes it out of the holder's layout, and deleting null on the
        // first call does nothing.
        delete m_empty;
        m_empty = new EmptyState(message, icon, m_emptyHolder);
        m_emptyHolder->layout()->addWidget(m_empty);
        m_emptyMessage = message;
        m_emptyIcon = icon;
    }
    m_shown = Shown::empty;
    m_stack->setCurrentWidget(m_emptyPull);
}

void ListContentArea::showError(const QString &message)
{
    m_error->setMessage(message);
    m_shown = Shown::error;
    m_stack->setCurrentWidget(m_error);
}
