#include "app/zerbano_app.h"

#include "core/utils/freed_memory.h"
#include "core/widgets/responsive_layout.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/navigator_key.h"

#include "kit/ui/screen_scale.h"

#include <QVBoxLayout>

namespace {

// The window lays out everything below it before a resize reaches any event filter or
// resizeEvent. This layout tells the window's class and its scale before it lays the page
// stack out, so the screens below are laid out once, for the new class and at the new scale,
// and a screen that the class change replaces is neither switched nor scaled on its way out.
class WindowFollowingLayout : public QVBoxLayout
{
public:
    WindowFollowingLayout(QWidget *owner, ResponsiveLayout *responsive) : QVBoxLayout(owner), m_responsive(responsive) {}

    void setGeometry(const QRect &rect) override
    {
        QWidget *owner = parentWidget();
        // a hidden view takes the window's size with its first resize event, when it is shown
        if (owner && owner->isVisible()) {
            if (m_responsive)
                m_responsive->updateType();
            ScreenScale::instance().resizeTo(QSizeF(owner->window()->size()));
        }
        QVBoxLayout::setGeometry(rect);
    }

private:
    QPointer<ResponsiveLayout> m_responsive;
};

} // namespace

ZerbanoApp::ZerbanoApp(QWidget *firstScreen, int restartCounter, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app_%1").arg(restartCounter));
    setLayoutDirection(Qt::RightToLeft);
    m_navigator = new Navigator(firstScreen, this);
    // a page or a dialog closed, or the stack replaced: what its widgets held goes back to the
    // system
    connect(m_navigator, &Navigator::pagesChanged, this, [] { FreedMemory::releaseSoon(); });
    connect(m_navigator, &Navigator::dialogFinished, this, [] { FreedMemory::releaseSoon(); });
    auto *responsive = new ResponsiveLayout(m_navigator, this);
    auto *layout = new WindowFollowingLayout(this, responsive);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(responsive);
    navigatorKey = m_navigator;
}

ZerbanoApp::~ZerbanoApp()
{
    if (navigatorKey == m_navigator)
        navigatorKey = nullptr;
}

void ZerbanoApp::resizeEvent(QResizeEvent *event)
{
    // The design size follows the window; the scaled views re-apply their sizes on its change,
    // once for the resizes of one event-loop pass. (A shown view has taken the size already, in
    // its layout; this is the first size of one being shown.)
    ScreenScale::instance().resizeTo(QSizeF(window()->size()));
    QWidget::resizeEvent(event);
}
