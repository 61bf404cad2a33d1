/*
 * Shows two contact cards, chat and mail, and opens the matching link in an external application
 * when one is clicked. Both clicks meet in launch, which calls the replaceable launcher or, when
 * none is set, QDesktopServices, and turns a refusal or an exception into a snack bar message. The
 * launcher is shared by the whole process, so replacing it also affects views that already exist.
 */
#include "features/settings/presentation/views/support_view.h"

#include "core/utils/support_contact.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/menu_tile.h"
#include "kit/ui/slim_scroll_bar.h"
#include "core/widgets/ui_helpers.h"
#include "kit/ui/arrow_key_navigation.h"
#include "kit/ui/screen_scale.h"

#include <QDebug>
#include <QDesktopServices>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Empty until setUrlLauncher fills it; as a function-local static it is created on first use and
// shared by every SupportView.
SupportView::UrlLauncher &launcher()
{
    static SupportView::UrlLauncher instance;
    return instance;
}

MenuTile *contactCard(AppIcon icon, const QString &label, const QString &value, const QColor &color, QWidget *parent)
{
    MenuTile::Style style;
    style.iconColor = color;
    // The card's colour at alpha 26 of 255, roughly 10 percent.
    style.iconTint = QColor(color.red(), color.green(), color.blue(), 26);
    style.radius = 14;
    style.titleSize = 14;
    style.subtitleSize = 12;
    style.showArrow = false;
    auto *card = new MenuTile(icon, label, value, style, parent);
    // the number and the address read left to right
    card->setAccessibleDescription(value);
    return card;
}

} // namespace

SupportView::SupportView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("support"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppGradientBar(QStringLiteral("الدعم الفني"), true, AppGradientBar::darkGradient(), this));

    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    scroll->setFrameShape(QFrame::NoFrame);
    applySlimScrollBars(scroll);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    content->setPalette(pal);
    m_column = new QVBoxLayout(content);

    // U+2066 and U+2069 open and close a left-to-right isolate. Without them a leading plus sign
    // in a phone number could be drawn at the wrong end in right-to-left text.
    m_chat = contactCard(AppIcon::chat, QStringLiteral("واتساب"),
                         QStringLiteral("\u2066") + SupportContact::phone() + QStringLiteral("\u2069"), AppColors::green,
                         content);
    m_chat->setObjectName(QStringLiteral("support_whatsapp"));
    connect(m_chat, &QAbstractButton::clicked, this, &SupportView::_launchWhatsApp);
    m_mail = contactCard(AppIcon::email, QStringLiteral("البريد الإلكتروني"),
                         QStringLiteral("\u2066") + SupportContact::email() + QStringLiteral("\u2069"), AppColors::blue,
                         content);
    m_mail->setObjectName(QStringLiteral("support_email"));
    connect(m_mail, &QAbstractButton::clicked, this, &SupportView::_launchEmail);
    m_column->addWidget(m_chat);
    m_column->addWidget(m_mail);
    m_column->addStretch(1);
    auto *keys = new ArrowKeyNavigation(ArrowKeyNavigation::Axis::vertical, this);
    keys->add(m_chat);
    keys->add(m_mail);

    auto *column = new CenteredColumn(content, 860);
    column->setAutoFillBackground(true);
    column->setPalette(content->palette());
    scroll->setWidget(column);
    page->addWidget(scroll, 1);
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

// Stays in force until the next call. Passing an empty function brings QDesktopServices::openUrl
// back, because launch tests the launcher before calling it.
void SupportView::setUrlLauncher(UrlLauncher launcher_) { launcher() = std::move(launcher_); }

void SupportView::_launchWhatsApp()
{
    launch(QUrl(SupportContact::chatLink()), QStringLiteral("لا يمكن فتح الواتساب، تأكد من تثبيت التطبيق."),
           QStringLiteral("حدث خطأ أثناء فتح الواتساب."));
}

void SupportView::_launchEmail()
{
    launch(QUrl(SupportContact::mailLink()), QStringLiteral("لا يوجد تطبيق بريد إلكتروني مثبت."),
           QStringLiteral("حدث خطأ أثناء فتح البريد الإلكتروني."));
}

// Has three outcomes: true from the opener shows nothing, false shows notOpened, and a
// std::exception shows failed.
void SupportView::launch(const QUrl &url, const QString &notOpened, const QString &failed)
{
    QPointer<SupportView> self(this);
    bool opened = false;
    bool threw = false;
    try {
        opened = launcher() ? launcher()(url) : QDesktopServices::openUrl(url);
    } catch (const std::exception &e) {
        // Only recorded here; the message waits until the check below has shown that the view
        // still exists.
        threw = true;
        qDebug("support: opening %s failed: %s", qPrintable(url.toString()), e.what());
    }
    // the desktop may have run an event loop while opening: the screen may be gone
    if (!self)
        return;
    // threw is tested first because opened is also false after an exception; the other order would
    // show notOpened for both.
    if (threw)
        showAppSnackBar(this, failed, true);
    else if (!opened)
        showAppSnackBar(this, notOpened, true);
}

void SupportView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_column->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(16));
    m_column->setSpacing(s.hi(12));
}
