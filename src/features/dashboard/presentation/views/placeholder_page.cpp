/*
 * Fills a page from one destination entry: the key names the widget, the label titles the bar and
 * the icon goes with the notice. The constructor builds the bar with its back button, and each
 * show then decides whether that button is seen.
 */
#include "features/dashboard/presentation/views/placeholder_page.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/icon_button.h"
#include "features/dashboard/presentation/views/dashboard_destinations.h"
#include "kit/navigation/navigator.h"

#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const DestinationEntry &entry, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholder_") + entry.key);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppGradientBar(entry.label, true, AppGradientBar::darkGradient(), this);
    column->addWidget(m_bar);
    column->addWidget(new EmptyState(QStringLiteral("هذا القسم قيد الإعداد، وسيتوفر قريباً"), entry.icon, this), 1);
}

// Read back from the bar, which holds the only copy this class uses.
QString PlaceholderPage::title() const { return m_bar->title(); }

// Checked at each show because the parent can change after construction.
void PlaceholderPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // a way back only where the page was pushed; inside the shell the rail or the bar leads on
    m_bar->backButton()->setVisible(qobject_cast<Navigator *>(parentWidget()) != nullptr);
}
