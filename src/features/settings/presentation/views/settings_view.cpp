/*
 * Builds the settings screen from a table of entries and runs its sign-out. Clicking an entry's
 * tile calls that entry's factory and pushes the new page on the Navigator found from this view.
 * Sign-out goes from the logout tile to a confirmation dialog, then as LogoutRequested to the
 * AuthBloc, whose state changes come back to drive the tile's spinner and finally the switch to
 * the login screen. The AuthBloc is looked up when the view is shown and again after the
 * confirmation, so the constructor does not need it.
 */
#include "features/settings/presentation/views/settings_view.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/menu_tile.h"
#include "core/widgets/responsive_layout.h"
#include "kit/ui/slim_scroll_bar.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/views/login_view.h"
#include "features/settings/presentation/views/basic_info_view.h"
#include "features/settings/presentation/views/support_view.h"
#include "features/settings/presentation/views/trash_view.h"
#include "features/settings/presentation/views/widgets/logout_tile.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/arrow_key_navigation.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/screen_scale.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {

// The white card that holds the settings' tiles, a hairline between each two.
class TileCard : public QWidget
{
public:
    explicit TileCard(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("settings_card"));
        auto *column = new QVBoxLayout(this);
        // One pixel stays free on every side so that the tiles do not cover the edge of the card,
        // which paintEvent draws beneath them.
        column->setContentsMargins(1, 1, 1, 1);
        column->setSpacing(0);
    }

    // The first tile goes in bare and each later one brings a line before it, so three tiles give
    // five layout items: tile, line, tile, line, tile. The cast relies on the constructor having
    // installed a QVBoxLayout.
    void addTile(MenuTile *tile)
    {
        auto *column = static_cast<QVBoxLayout *>(layout());
        if (column->count() > 0) {
            auto *line = new QWidget(this);
            line->setFixedHeight(1);
            line->setAttribute(Qt::WA_StyledBackground);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline.name()));
            column->addWidget(line);
        }
        column->addWidget(tile);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        paintCard(this, 14);
    }
};

// One row of the card. The page is held as a factory, so nothing is built until the tile is
// clicked, and each click makes a fresh page.
struct SettingsEntry
{
    QString key;
    QString title;
    QString subtitle;
    AppIcon icon;
    QColor color;
    std::function<QWidget *()> page;
};

} // namespace

SettingsView::SettingsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_bar = new AppGradientBar(QStringLiteral("الإعدادات"), true, AppGradientBar::darkGradient(), this);
    page->addWidget(m_bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    scroll->setFrameShape(QFrame::NoFrame);
    applySlimScrollBars(scroll);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settings_content"));
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    content->setPalette(pal);
    m_column = new QVBoxLayout(content);

    // The order here is the order on the card and for the arrow keys. The key becomes part of the
    // tile's object name, as in settings_tile_trash.
    const QList<SettingsEntry> entries = {
        {QStringLiteral("basic_info"), QStringLiteral("المعلومات الأساسية"), QStringLiteral("كتابة الاسم ورقم الهاتف"),
         AppIcon::store, AppColors::ink, [] { return new BasicInfoView; }},
        {QStringLiteral("support"), QStringLiteral("الدعم الفني والمساعدة"), QStringLiteral("تواصل معنا لحل المشاكل"),
         AppIcon::support, AppColors::blue, [] { return new SupportView; }},
        {QStringLiteral("trash"), QStringLiteral("سلة المهملات"), QStringLiteral("استعادة العناصر المحذوفة"),
         AppIcon::deleteSweep, AppColors::red, [] { return new TrashView; }},
    };
    auto *card = new TileCard(content);
    m_card = card;
    auto *keys = new ArrowKeyNavigation(ArrowKeyNavigation::Axis::vertical, this);
    for (const SettingsEntry &entry : entries) {
        MenuTile::Style style;
        style.iconColor = entry.color;
        style.iconTint = QColor(entry.color.red(), entry.color.green(), entry.color.blue(), 22);
        style.background = Qt::transparent;
        style.border = QColor();
        style.radius = 14;
        auto *tile = new MenuTile(entry.icon, entry.title, entry.subtitle, style, card);
        tile->setObjectName(QStringLiteral("settings_tile_") + entry.key);
        // The click handler needs its own copy of the factory, because entry refers into a list
        // that is gone once the constructor returns.
        const auto makePage = entry.page;
        connect(tile, &QAbstractButton::clicked, this, [this, makePage] { open(makePage()); });
        card->addTile(tile);
        m_tiles.append(tile);
        keys->add(tile);
    }
    m_column->addWidget(card);

    m_logout = new LogoutTile(content);
    connect(m_logout, &LogoutTile::pressed, this, &SettingsView::askToSignOut);
    keys->add(m_logout->tile());
    m_column->addWidget(m_logout);
    m_column->addStretch(1);

    m_footer = new QWidget(content);
    auto *footer = new QVBoxLayout(m_footer);
    footer->setSpacing(0);
    auto *powered = new QLabel(QStringLiteral("Powered by"), m_footer);
    powered->setObjectName(QStringLiteral("settings_powered_by"));
    powered->setAlignment(Qt::AlignCenter);
    powered->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    auto *maker = new QLabel(QStringLiteral("Velmora_Labs"), m_footer);
    maker->setObjectName(QStringLiteral("settings_maker"));
    maker->setAlignment(Qt::AlignCenter);
    maker->setStyleSheet(QStringLiteral("color: rgba(26, 26, 46, 0.5);"));
    footer->addWidget(powered);
    footer->addWidget(maker);
    m_column->addWidget(m_footer);

    auto *column = new CenteredColumn(content, 860);
    column->setAutoFillBackground(true);
    column->setPalette(content->palette());
    scroll->setWidget(column);
    page->addWidget(scroll, 1);
    // Bound once the column and the footer exist, since applyScale uses both.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateBackButton();
    connectBloc();
}

void SettingsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateBackButton();
}

void SettingsView::updateBackButton()
{
    // on desktop the settings are a rail destination, with no way back; on narrower windows a
    // page with one, whichever way the window crossed the width since the page was opened
    m_bar->backButton()->setVisible(!ResponsiveLayout::isDesktop(this));
}

// Finds the AuthBloc and subscribes once. The early return keeps later shows from adding a second
// connection, which would handle each state change twice. m_authBloc is a QPointer, so if the bloc
// is destroyed it reads null and the next call searches again.
void SettingsView::connectBloc()
{
    if (m_authBloc)
        return;
    m_authBloc = findBloc<AuthBloc>(this);
    if (!m_authBloc)
        return;
    // The connection below hears only later changes, so a sign-out already under way has to be
    // read here for the spinner to show.
    m_logout->setLoading(std::holds_alternative<AuthLoading>(m_authBloc->state()));
    connect(m_authBloc, &BlocBase::stateChanged, this, [this] {
        const AuthState &state = m_authBloc->state();
        m_logout->setLoading(std::holds_alternative<AuthLoading>(state));
        // the sign-out has finished: the login screen, with no way back
        if (std::holds_alternative<AuthInitial>(state))
            LoginView::replaceAllPages(this);
    });
}

// Expects a page without a parent and passes it on or disposes of it: the navigator gets it, or it
// is deleted here when there is none, since nothing else would own it.
void SettingsView::open(QWidget *page)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(page);
    else
        delete page;
}

// Keeps to one dialog at a time: m_asking is set before the dialog is shown and cleared when it is
// answered, whatever the result. Without a navigator the call returns before touching the flag, so
// a later press can still ask.
void SettingsView::askToSignOut()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || m_asking)
        return;
    m_asking = true;
    auto *dialog = new ConfirmDialog(QStringLiteral("تسجيل الخروج"), QStringLiteral("هل أنت متأكد من تسجيل الخروج من الحساب؟"),
                                     QStringLiteral("تسجيل الخروج"), AppColors::red);
    dialog->setObjectName(QStringLiteral("logout_dialog"));
    // The answer arrives later, when the view may already be destroyed; the guarded pointer lets
    // the callback notice that.
    QPointer<SettingsView> self(this);
    navigator->showDialog(dialog).then([self](int result) {
        if (!self)
            return;
        self->m_asking = false;
        if (result != QDialog::Accepted)
            return;
        // Retried here in case no bloc was found on show. It also attaches the state listener
        // before LogoutRequested is sent, so the loading and finished states reach this view.
        self->connectBloc();
        if (self->m_authBloc)
            self->m_authBloc->add(LogoutRequested{});
    });
}

void SettingsView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_column->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(16));
    m_column->setSpacing(s.hi(14));
    const auto labels = m_footer->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        // The footer's labels are told apart by object name: the maker line gets size 12, bold and
        // letter-spaced, the other size 9 in normal weight. The name must match the one set in the
        // constructor.
        const bool maker = label->objectName() == QLatin1String("settings_maker");
        QFont f = AppTheme::font(maker ? 12 : 9, maker ? QFont::Bold : QFont::Normal);
        if (maker)
            f.setLetterSpacing(QFont::AbsoluteSpacing, s.w(2));
        label->setFont(f);
    }
}
