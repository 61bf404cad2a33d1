/*
 * Shows a tab strip over a body that holds a single TrashTab. Picking a tab sends its index to
 * showTab, which deletes the present TrashTab and builds one for the type at that index. The tabs
 * all work on the one TrashBloc created here, so the bloc has to exist before the first tab and
 * outlive the last.
 */
#include "features/settings/presentation/views/trash_view.h"

#include "core/di/service_locator.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_theme.h"
#include "features/settings/data/repositories/trash_repository.h"
#include "features/settings/presentation/bloc/trash_bloc.h"
#include "features/settings/presentation/views/widgets/trash_tab.h"
#include "kit/ui/screen_scale.h"

#include <QPainter>
#include <QTabBar>
#include <QVBoxLayout>

// Position in this list is the tab index: the constructor adds the tabs in this order and showTab
// looks the type up by the same index, so index 2 is suppliers. The list is static so that the
// returned reference stays valid.
const QList<TrashView::TrashType> &TrashView::types()
{
    static const QList<TrashType> list = {
        {QStringLiteral("products"), QStringLiteral("المنتجات")},
        {QStringLiteral("customers"), QStringLiteral("الزبائن")},
        {QStringLiteral("suppliers"), QStringLiteral("الموردين")},
        {QStringLiteral("invoices"), QStringLiteral("الفواتير")},
        {QStringLiteral("expenses"), QStringLiteral("المصاريف")},
    };
    return list;
}

TrashView::TrashView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("trash"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    m_bloc = new TrashBloc(sl.get<TrashRepository>(), this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppGradientBar(QStringLiteral("سلة المهملات"), true, AppGradientBar::darkGradient(), this));

    auto *strip = new GradientStrip(this);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(8, 0, 8, 0);
    m_tabs = new QTabBar(strip);
    m_tabs->setObjectName(QStringLiteral("trash_tabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setFocusPolicy(Qt::StrongFocus);
    for (const TrashType &t : types())
        m_tabs->addTab(t.label);
    stripLayout->addWidget(m_tabs);
    stripLayout->addStretch(1);
    page->addWidget(strip);

    auto *body = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    page->addWidget(body, 1);

    // Connected after the tabs are added: QTabBar emits currentChanged when the first tab goes in,
    // which would reach showTab before m_body is set. The first tab is therefore shown by the
    // explicit call below.
    connect(m_tabs, &QTabBar::currentChanged, this, &TrashView::showTab);
    ScreenScale::instance().bind(this, [this] {
        const ScreenScale &s = ScreenScale::instance();
        m_tabs->setFont(AppTheme::font(12, QFont::Bold));
        // The unselected tab's transparent 3px border takes the same room as the amber one, so
        // selecting a tab does not shift its text.
        m_tabs->setStyleSheet(QStringLiteral(
            "QTabBar::tab { color: rgba(255, 255, 255, 0.6); background: transparent; border: none;"
            " padding: %1px %2px; border-bottom: 3px solid transparent; }"
            "QTabBar::tab:selected { color: white; border-bottom: 3px solid %3; }"
            "QTabBar::tab:focus { background: rgba(255, 255, 255, 0.08); }")
            .arg(s.hi(10)).arg(s.wi(16)).arg(AppColors::amber.name()));
    });
    showTab(0);
}

TrashTab *TrashView::currentTab() const { return m_tab.data(); }

TrashView::~TrashView()
{
    // the tab reads the state holder; it goes first
    delete m_tab.data();
    // The bloc itself is a child of this view and is freed afterwards by QObject's own cleanup.
    m_bloc->close();
}

void TrashView::showTab(int index)
{
    // QTabBar reports -1 when it has no current tab.
    if (index < 0 || index >= types().size())
        return;
    // the tab that leaves takes its selection with it (called by the tab bar, never by the tab)
    delete m_tab.data();
    m_tab = new TrashTab(m_bloc, types().at(index).type, this);
    m_body->addWidget(m_tab);
}
