/*
 * Builds the basic-information page: an editable name and phone above two read-only cards with the
 * shop's name and the account status. The constructor lays out the widgets and fills them from the
 * preferences store, so the page has content before a bloc is found. Showing the page connects it
 * to the shared ProfileBloc and requests the profile; the states come back through one listener
 * that redraws, fills empty fields and shows messages. Saving goes the other way, as an
 * UpdateUserProfile event. Margins and fonts are set in applyScale(), which ends in render().
 */
#include "features/settings/presentation/views/basic_info_view.h"

#include "core/utils/cache_helper.h"
#include "core/utils/json_text.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/icon_view.h"
#include "kit/ui/slim_scroll_bar.h"
#include "core/widgets/ui_helpers.h"
#include "features/settings/presentation/bloc/profile_bloc.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString storedText(const QString &key)
{
    const auto value = CacheHelper::getData(key);
    return value && !value->is_null() ? jsonTextForm(*value) : QString();
}

// A white card with a thin border, holding `content`'s layout.
class Card : public QWidget
{
public:
    explicit Card(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        paintCard(this, 14);
    }
};

// Gives empty text when `user` is no map or the field is missing or null, so the listener can pass
// it to a field unchecked.
QString fieldText(const nlohmann::json &user, const char *key)
{
    if (!user.is_object())
        return {};
    const auto it = user.find(key);
    return it == user.end() || it->is_null() ? QString() : jsonTextForm(*it);
}

} // namespace

BasicInfoView::BasicInfoView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("basic_info"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppGradientBar(QStringLiteral("المعلومات الأساسية"), true, AppGradientBar::darkGradient(), this));

    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    scroll->setFrameShape(QFrame::NoFrame);
    applySlimScrollBars(scroll);
    // The content follows the viewport's width, which is why the horizontal bar can be switched
    // off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    content->setPalette(pal);
    // Kept as a member because applyScale() sets its margins and spacing.
    m_column = new QVBoxLayout(content);

    // Registers each heading in m_headings, the list applyScale() goes through to set fonts; a
    // label made without this helper would not get one.
    auto heading = [this, content](const QString &text) {
        auto *label = new QLabel(text, content);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
        m_headings.append(label);
        return label;
    };

    // the user's own fields
    auto *form = new Card(content);
    form->setObjectName(QStringLiteral("basic_info_form"));
    m_cards.append(form);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->addWidget(heading(QStringLiteral("معلومات الحساب الشخصي")));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("basic_info_name"));
    // Prefilled from the device, so the listener, which fills empty fields only, leaves this text
    // alone when the profile arrives.
    m_name->setText(storedText(QStringLiteral("user_name")));
    formColumn->addWidget(new AppTextField(QStringLiteral("اسم المستخدم"), QStringLiteral("مثال: أبو أحمد"), m_name,
                                           Qt::ImhNone, 1, form));
    m_phone = new QLineEdit;
    m_phone->setObjectName(QStringLiteral("basic_info_phone"));
    m_phone->setText(storedText(QStringLiteral("user_phone")));
    formColumn->addWidget(new AppTextField(QStringLiteral("رقم الهاتف"), QStringLiteral("مثال: 0933123456"), m_phone,
                                           Qt::ImhDialableCharactersOnly, 1, form));
    m_save = new AppPrimaryButton(QStringLiteral("حفظ البيانات"), [this] { save(); }, false, form);
    m_save->setObjectName(QStringLiteral("basic_info_save"));
    formColumn->addWidget(m_save);
    m_column->addWidget(form);

    // the shop, as this device knows it
    m_column->addWidget(heading(QStringLiteral("معلومات المحل")));
    // Lays out one information card: the icon at the start, and a small caption above the value
    // taking the remaining width. It also gives the card its layout, which applyScale() needs.
    auto captioned = [this](Card *card, IconView *icon, QWidget *iconTile, const QString &caption, QWidget *value) {
        auto *row = new QHBoxLayout(card);
        // The tile, when given, stands in for the icon, which then has to be placed inside the
        // tile by the caller.
        row->addWidget(iconTile ? iconTile : icon, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *label = new QLabel(caption, card);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
        m_captions.append(label);
        texts->addWidget(label);
        texts->addWidget(value);
        row->addLayout(texts, 1);
    };

    auto *shopCard = new Card(content);
    shopCard->setObjectName(QStringLiteral("basic_info_shop"));
    m_cards.append(shopCard);
    m_shopName = new QLabel(shopCard);
    m_shopName->setObjectName(QStringLiteral("basic_info_shop_name"));
    // The name is stored data, so any markup in it is shown as typed instead of being interpreted.
    m_shopName->setTextFormat(Qt::PlainText);
    m_shopName->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    m_shopIconTile = new QWidget(shopCard);
    m_shopIconTile->setObjectName(QStringLiteral("basic_info_shop_icon"));
    // Lets the plain widget paint the style sheet background that render() gives it.
    m_shopIconTile->setAttribute(Qt::WA_StyledBackground);
    auto *shopIcon = new IconView(AppIcon::store, AppColors::blue, 22, m_shopIconTile);
    auto *shopTileLayout = new QHBoxLayout(m_shopIconTile);
    shopTileLayout->setContentsMargins(0, 0, 0, 0);
    shopTileLayout->addWidget(shopIcon, 0, Qt::AlignCenter);
    captioned(shopCard, shopIcon, m_shopIconTile, QStringLiteral("اسم المحل التجاري"), m_shopName);
    m_column->addWidget(shopCard);

    auto *statusCard = new Card(content);
    statusCard->setObjectName(QStringLiteral("basic_info_status"));
    m_cards.append(statusCard);
    m_statusIconTile = new QWidget(statusCard);
    m_statusIconTile->setObjectName(QStringLiteral("basic_info_status_icon"));
    m_statusIconTile->setAttribute(Qt::WA_StyledBackground);
    // A member, unlike the shop's icon, because render() recolours it with the account status.
    m_statusIcon = new IconView(AppIcon::adminPanel, AppColors::green, 22, m_statusIconTile);
    auto *tileLayout = new QHBoxLayout(m_statusIconTile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(m_statusIcon, 0, Qt::AlignCenter);
    // Wraps the dot and the text in one widget, since captioned() takes a single value widget.
    auto *statusLine = new QWidget(statusCard);
    auto *statusRow = new QHBoxLayout(statusLine);
    statusRow->setContentsMargins(0, 0, 0, 0);
    m_statusDot = new QWidget(statusLine);
    m_statusDot->setObjectName(QStringLiteral("basic_info_status_dot"));
    m_statusDot->setAttribute(Qt::WA_StyledBackground);
    m_status = new QLabel(statusLine);
    m_status->setObjectName(QStringLiteral("basic_info_status_text"));
    statusRow->addWidget(m_statusDot, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 1);
    captioned(statusCard, m_statusIcon, m_statusIconTile, QStringLiteral("حالة الحساب (الإدارة)"), statusLine);
    m_column->addWidget(statusCard);
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    m_column->addStretch(1);

    auto *column = new CenteredColumn(content, 860);
    // Repeats the content's background, so the area beside the content has the same colour.
    column->setAutoFillBackground(true);
    column->setPalette(content->palette());
    scroll->setWidget(column);
    page->addWidget(scroll, 1);
    // Both this and render() use the widgets, layouts and lists made above, so they come last.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    render();
}

// The bloc is looked up on show, not in the constructor; a lookup that finds none is repeated at
// the next show or save.
void BasicInfoView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    connectBloc();
}

void BasicInfoView::connectBloc()
{
    // Once connected, later shows stop here, so there is no second listener and no repeated fetch.
    if (m_bloc)
        return;
    m_bloc = findBloc<ProfileBloc>(this);
    if (!m_bloc)
        return;
    // The bloc is shared and may already be loading for another screen; this brings the save
    // button in line with its present state.
    render();
    listenTo(m_bloc.data(), this, [this](const ProfileState &state) {
        render();
        if (const auto *loaded = std::get_if<ProfileLoaded>(&state)) {
            // only empty fields are filled: what the user is typing stays
            if (m_name->text().isEmpty())
                m_name->setText(fieldText(loaded->user, "name"));
            if (m_phone->text().isEmpty())
                m_phone->setText(fieldText(loaded->user, "phone"));
        } else if (const auto *success = std::get_if<ProfileActionSuccess>(&state)) {
            showAppSnackBar(this, success->message);
            // Ends editing after a successful save. focusWidget() is null when no child has taken
            // the focus.
            if (QWidget *focused = focusWidget())
                focused->clearFocus();
        } else if (const auto *error = std::get_if<ProfileError>(&state)) {
            showAppSnackBar(this, error->message, true);
        }
    });
    // Queued after listenTo(), so the listener is in place for the states this fetch produces.
    m_bloc->add(FetchUserProfile{});
}

// Redraws what depends on the bloc's state, the preferences store or the scale. It does not touch
// the two input fields, so it can run at any state change without disturbing typing.
void BasicInfoView::render()
{
    // Without a bloc the left side is false and state() is not called, as in the constructor's
    // call.
    m_save->setLoading(m_bloc && std::holds_alternative<ProfileLoading>(m_bloc->state()));
    const auto shopName = CacheHelper::getData(QStringLiteral("shop_name"));
    m_shopName->setText(shopName && !shopName->is_null() ? jsonTextForm(*shopName) : QStringLiteral("غير محدد"));
    // Read again on each redraw, so a changed account status shows at the next state or scale
    // change.
    const bool active = CacheHelper::isActive();
    const QColor color = active ? AppColors::green : AppColors::red;
    m_status->setText(active ? QStringLiteral("نشط ويعمل") : QStringLiteral("معطل من قبل الإدارة"));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    m_statusIcon->setIcon(AppIcon::adminPanel, color);
    // A radius of half the side makes the square a circle: a side of 8 gets radius 4. The integer
    // division rounds down, so 9 also gets 4.
    const int dot = ScreenScale::instance().wi(8);
    m_statusDot->setFixedSize(dot, dot);
    m_statusDot->setStyleSheet(QStringLiteral("#basic_info_status_dot { background: %1; border-radius: %2px; }")
                                   .arg(color.name()).arg(dot / 2));
    const int tile = ScreenScale::instance().wi(40);
    m_shopIconTile->setFixedSize(tile, tile);
    // The selector limits the background to the tile, so the icon inside does not inherit it. It
    // must match the object name set in the constructor.
    m_shopIconTile->setStyleSheet(QStringLiteral("#basic_info_shop_icon { background: #DBEAFE; border-radius: %1px; }")
                                      .arg(tile / 2));
    m_statusIconTile->setFixedSize(tile, tile);
    m_statusIconTile->setStyleSheet(QStringLiteral("#basic_info_status_icon { background: %1; border-radius: %2px; }")
                                        .arg((active ? AppColors::greenTint : AppColors::redTint).name())
                                        .arg(tile / 2));
}

// Checks the name and hands both texts to the bloc trimmed. A name of blanks only counts as empty
// and is refused, while an empty phone is accepted.
void BasicInfoView::save()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        showAppSnackBar(this, QStringLiteral("يرجى إدخال الاسم"), true);
        return;
    }
    // Covers a bloc not found so far. If it is found only now, its first fetch is queued ahead of
    // the update; if there is still none, nothing is sent.
    connectBloc();
    if (m_bloc)
        m_bloc->add(UpdateUserProfile{name, m_phone->text().trimmed()});
}

// Applies the current scale to margins, spacing and fonts, with wi() for horizontal and hi() for
// vertical measures.
void BasicInfoView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_column->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(16));
    m_column->setSpacing(s.hi(14));
    // Every card in the list must already have a layout, as layout() is used without a null check.
    // std::as_const keeps the loop from detaching the Qt list.
    for (QWidget *card : std::as_const(m_cards)) {
        card->layout()->setContentsMargins(s.wi(16), s.hi(14), s.wi(16), s.hi(14));
        card->layout()->setSpacing(s.hi(12));
    }
    for (QLabel *label : std::as_const(m_headings))
        label->setFont(AppTheme::font(13, QFont::Bold));
    for (QLabel *label : std::as_const(m_captions))
        label->setFont(AppTheme::font(11));
    m_shopName->setFont(AppTheme::font(14, QFont::Bold));
    m_status->setFont(AppTheme::font(13, QFont::Bold));
    // The dot and the icon tiles get their scaled sizes in render(), so a scale change has to end
    // with it.
    render();
}
