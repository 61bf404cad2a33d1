#include "features/dashboard/presentation/views/dashboard_view.h"

#include "core/di/service_locator.h"
#include "core/utils/cache_helper.h"
#include "core/utils/freed_memory.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/responsive_layout.h"
#include "features/dashboard/data/repositories/dashboard_repository.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/views/dashboard_destinations.h"
#include "features/dashboard/presentation/views/more_menu_view.h"
#include "features/dashboard/presentation/widgets/bottom_navigation_bar.h"
#include "features/dashboard/presentation/widgets/desktop_navigation_rail.h"
#include "features/dashboard/presentation/widgets/disabled_account_view.h"
#include "kit/ui/after_paint.h"
#include "kit/ui/bloc_provider.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int kDestinationCount = 9;

// Which screen a layout shows for a tab index: the key changes exactly when the screen must be
// made anew (another destination, or the other layout).
int screenKey(bool desktop, int tabIndex)
{
    if (desktop)
        return tabIndex;
    // narrow: the first four destinations, else the more menu (also for the desktop-only ones)
    return tabIndex < bottomBarMoreIndex ? 100 + tabIndex : 200;
}

bool isDesktopKey(int key) { return key >= 0 && key < 100; }

} // namespace

DashboardView::DashboardView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboard"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::shellBackground);
    setPalette(pal);

    m_bloc = new DashboardBloc(sl.get<DashboardRepository>(), this);
    provideBloc<DashboardBloc>(this, m_bloc);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_shell = new QWidget(this);
    m_shell->setObjectName(QStringLiteral("dashboard_shell"));
    auto *row = new QHBoxLayout(m_shell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // at the start of the row, the right edge in right-to-left
    m_rail = new DesktopNavigationRail(0, [this](int index) { m_bloc->add(TabChangedEvent{index}); }, m_shell);
    row->addWidget(m_rail);
    auto *right = new QWidget(m_shell);
    m_screenColumn = new QVBoxLayout(right);
    m_screenColumn->setContentsMargins(0, 0, 0, 0);
    m_screenColumn->setSpacing(0);
    m_bar = new BottomNavigationBar(0, [this](int index) { m_bloc->add(TabChangedEvent{index}); }, right);
    m_screenColumn->addWidget(m_bar);
    row->addWidget(right, 1);
    m_stack->addWidget(m_shell);
    // the layout shows one of them once the window's width is known
    m_rail->hide();
    m_bar->hide();

    connect(m_bloc, &BlocBase::stateChanged, this, &DashboardView::render);

    auto *app = static_cast<QGuiApplication *>(QCoreApplication::instance());
    m_hasBeenActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(app, &QGuiApplication::applicationStateChanged, this, &DashboardView::onApplicationStateChanged);

    m_bloc->add(FetchDashboardData{});
}

DashboardView::~DashboardView()
{
    disconnect(static_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr, this, nullptr);
    // The screens go before the state holder they read.
    delete m_screen.data();
    delete m_disabled.data();
    m_bloc->close();
}

DisabledAccountView *DashboardView::disabledScreen() const { return m_disabled.data(); }

void DashboardView::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    // Only a return counts: becoming active for the first time is the start, already fetching.
    const bool returning = m_hasBeenActive;
    m_hasBeenActive = true;
    if (returning)
        m_bloc->add(FetchDashboardData{});
}

void DashboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindowClass();
    render();
}

void DashboardView::watchWindowClass()
{
    if (m_responsive)
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *responsive = qobject_cast<ResponsiveLayout *>(w)) {
            m_responsive = responsive;
            connect(responsive, &ResponsiveLayout::screenTypeChanged, this, &DashboardView::onWindowClassChanged);
            return;
        }
    }
}

void DashboardView::onWindowClassChanged()
{
    // The window crossed the desktop width: the screen of the other layout goes now, and the new
    // one is made once the window has painted at its new size and scale, not in the pass that
    // also deletes the old screen and paints. The screen's area shows the page's colour for that
    // one frame.
    if (!m_screen || m_creationPending)
        return;
    setScreen(nullptr, -1);
    m_creationPending = true;
    runAfterPaint(this, [this] {
        m_creationPending = false;
        render();
    });
}

void DashboardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // the window may have crossed the desktop width
    render();
}

void DashboardView::render()
{
    // Not in a window yet: its width, and so the layout, is not known; showing renders.
    if (!parentWidget() && !isVisible())
        return;
    const DashboardState &state = m_bloc->state();
    // Only a successful fetch speaks for the account; meanwhile the stored flag does.
    const bool active = state.status == DashboardStatus::success ? state.isActive : CacheHelper::isActive();
    if (!active) {
        setScreen(nullptr, -1);
        if (!m_disabled) {
            m_disabled = new DisabledAccountView(this);
            m_stack->addWidget(m_disabled);
        }
        m_stack->setCurrentWidget(m_disabled);
        return;
    }
    if (m_disabled) {
        m_stack->removeWidget(m_disabled);
        m_disabled->hide();
        m_disabled->deleteLater();
    }
    m_stack->setCurrentWidget(m_shell);
    showDestination(ResponsiveLayout::isDesktop(this), state.tabIndex);
}

void DashboardView::showDestination(bool desktop, int tabIndex)
{
    const int index = std::clamp(tabIndex, 0, kDestinationCount - 1);
    m_rail->setVisible(desktop);
    m_bar->setVisible(!desktop);
    m_rail->setSelectedIndex(index);
    // a desktop-only destination keeps "المزيد" marked on a narrow window
    m_bar->setSelectedIndex(std::min(index, bottomBarMoreIndex));

    const int key = screenKey(desktop, index);
    if ((m_screen && key == m_screenKey) || m_creationPending)
        return;
    // The window crossed the desktop width, and the class change is not told yet (a window lays
    // out everything below it before its event filters hear of a resize): made here, the other
    // layout's screen would be built at the old scale, then dropped by that call and built
    // again. It is built once, after the resize.
    if (m_screen && m_responsive && isDesktopKey(m_screenKey) != desktop) {
        onWindowClassChanged();
        return;
    }
    QWidget *screen = nullptr;
    if (desktop || index < bottomBarMoreIndex)
        screen = createDestinationScreen(Destination(index));
    else
        screen = new MoreMenuView;
    setScreen(screen, key);
}

void DashboardView::setScreen(QWidget *screen, int key)
{
    if (m_screen) {
        m_screen->hide();
        m_screen->deleteLater();
        m_screen = nullptr;
        FreedMemory::releaseSoon();
    }
    m_screenKey = key;
    if (!screen)
        return;
    m_screen = screen;
    m_screenColumn->insertWidget(0, screen, 1);
    screen->show();
}
