/*
 * Draws a box that shows the chosen category and, when pressed, opens a searchable list for
 * picking another. The box passes copies of its categories and choice to the chooser, and the
 * chooser closes its page with the picked id. The box's coroutine waits for that id and gives it
 * to the callback. A pick doesn't change the box itself: it shows the new name once setCategories
 * is called with the new id.
 */
#include "features/products/presentation/widgets/category_search_field.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/page_route.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kPlaceholder = QStringLiteral("اختر التصنيف");
// The item role holding a row's category id: refilter writes it and the activation handler reads
// it back.
constexpr int kIdRole = Qt::UserRole + 1;
} // namespace

CategorySearchField::CategorySearchField(std::function<void(qint64)> onChanged, QWidget *parent)
    : QAbstractButton(parent), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("category_search_field"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("التصنيف"));
    connect(this, &QAbstractButton::clicked, this, [this] { _openSearch(); });
    // The font, the size hint and the drawing all follow the scale. updateGeometry makes the
    // layout ask for sizeHint again, and update repaints at the new measures.
    ScreenScale::instance().bind(this, [this] {
        setFont(AppTheme::font(13));
        updateGeometry();
        update();
    });
}

// Replaces the list and the choice together, without calling the callback. An id that isn't in the
// list is accepted and shows as the placeholder. The name is painted rather than held in a label,
// so the accessible description has to be refreshed here.
void CategorySearchField::setCategories(std::vector<CategoryModel> categories, std::optional<qint64> chosenId)
{
    m_categories = std::move(categories);
    m_chosen = chosenId;
    setAccessibleDescription(shownText());
    update();
}

// With categories 3 and 7, a chosen id of 7 gives the name of 7, while 9 or no choice gives the
// placeholder.
QString CategorySearchField::shownText() const
{
    if (m_chosen) {
        for (const CategoryModel &category : m_categories) {
            if (category.id == *m_chosen)
                return category.name;  // the first with the id
        }
    }
    return kPlaceholder;
}

// Compares ids, not texts, so a chosen category still counts as chosen when its name is empty or
// reads like the placeholder.
bool CategorySearchField::showsPlaceholder() const
{
    return !m_chosen || std::none_of(m_categories.begin(), m_categories.end(),
                                     [this](const CategoryModel &c) { return c.id == *m_chosen; });
}

// The vertical policy is Fixed, so this height is the one used: 48 design units but at least 40
// pixels, so a scale giving 36 still yields 40. The width of 200 is a preference, as the box
// expands sideways.
QSize CategorySearchField::sizeHint() const
{
    return QSize(200, std::max(40, ScreenScale::instance().hi(48)));
}

void CategorySearchField::paintEvent(QPaintEvent *)
{
    const ScreenScale &s = ScreenScale::instance();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = s.r(10);
    p.setPen(QPen(hasFocus() ? AppColors::ink : AppColors::hairline, 1));
    p.setBrush(AppColors::pageBackground);
    // The one-pixel pen is centred on the outline, so the half-pixel inset keeps the whole stroke
    // inside the widget.
    drawRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double pad = s.w(12);
    const double icon = s.w(18);
    const double mid = height() / 2.0;
    // Places a box by its distance from the leading edge, centred vertically. In a box 300 wide, a
    // distance of 12 and a width of 18 start at x 12 left to right, and at 300 - 12 - 18 = 270
    // right to left.
    const auto box = [&](double at, double width) {
        return rtl ? QRectF(this->width() - at - width, mid - icon / 2, width, icon) : QRectF(at, mid - icon / 2, width, icon);
    };
    AppIcons::paint(&p, box(pad, icon), AppIcon::category, AppColors::muted, layoutDirection());
    AppIcons::paint(&p, box(width() - pad - icon, icon), AppIcon::arrowDropDown, AppColors::muted, layoutDirection());
    const bool placeholder = showsPlaceholder();
    QFont f = font();
    f.setBold(!placeholder);
    p.setFont(f);
    p.setPen(placeholder ? AppColors::muted : AppColors::amber.darker(120));
    const double start = pad + icon + s.w(10);
    // Reserves the same room at both ends for an icon and its gaps. At scale 1 and width 300 the
    // text starts at 12 + 18 + 10 = 40 and gets 300 - 40 - 40 = 220.
    const double textWidth = width() - start - (pad + icon + s.w(10));
    const QRectF text = rtl ? QRectF(width() - start - textWidth, 0, textWidth, height()) : QRectF(start, 0, textWidth, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeading, QFontMetrics(f).elidedText(shownText(), Qt::ElideRight, int(textWidth)));
}

QCoro::Task<> CategorySearchField::_openSearch()
{
    // The box can be destroyed while the coroutine waits for the chooser, so it is reached through
    // a guarded pointer afterwards. An invalid result means that nothing was picked, and the
    // callback is then left alone.
    QPointer<CategorySearchField> self(this);
    auto *screen = new CategorySearchScreen(m_categories, m_chosen);
    QCoro::Task<QVariant> shown = PageRoute::pushOrStack(this, screen, DialogBox{0.4, 0.8, true, true});
    const QVariant picked = co_await shown;
    if (!self || !picked.isValid())
        co_return;
    // Calls a local copy, which stays alive in the coroutine even if the callback destroys the box
    // and its member.
    const auto onChanged = self->m_onChanged;
    if (onChanged)
        onChanged(picked.toLongLong());
}

// ---- the chooser -----------------------------------------------------------------------------

CategorySearchScreen::CategorySearchScreen(std::vector<CategoryModel> categories, std::optional<qint64> chosenId,
                                           QWidget *parent)
    : QWidget(parent), m_categories(std::move(categories)), m_chosen(chosenId)
{
    setObjectName(QStringLiteral("category_search_screen"));
    setWindowTitle(QStringLiteral("التصنيف"));
    // Qt fills the background from the palette's Window colour, so this flag and the white set
    // below work together.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new AppGradientBar(QString(), true, AppGradientBar::darkGradient(), this);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("category_search_input"));
    m_search->setPlaceholderText(QStringLiteral("ابحث عن تصنيف..."));
    m_search->setAccessibleName(QStringLiteral("ابحث عن تصنيف..."));
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(255,255,255,0.12); color: white;"
                                           " border-radius: 8px; padding: 6px 10px; }"));
    // The style sheet colours the typed text, while the placeholder has its own palette role:
    // white at alpha 150 of 255, fainter than the input.
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 150));
    m_search->setPalette(searchPalette);
    m_search->setMinimumWidth(220);
    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("category_search_clear"));
    m_clear->setIcon(AppIcons::icon(AppIcon::close, Qt::white));
    m_clear->setToolTip(QStringLiteral("مسح"));
    m_clear->setAccessibleName(QStringLiteral("مسح"));
    m_clear->setAutoRaise(true);
    m_clear->hide();
    bar->addActionWidget(m_search);
    bar->addActionWidget(m_clear);
    root->addWidget(bar);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("category_search_list"));
    m_list->setAccessibleName(QStringLiteral("التصنيفات"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid %1; }")
                              .arg(AppColors::hairline.name()));
    root->addWidget(m_list, 1);
    m_empty = new QLabel(QStringLiteral("لا توجد نتائج"), this);
    m_empty->setObjectName(QStringLiteral("category_search_empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    root->addWidget(m_empty, 1);

    // The query must be stored before refilter, which reads it through filtered.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        m_clear->setVisible(!text.isEmpty());
        refilter();
    });
    // Clearing the field emits textChanged, so the handler above hides this button and brings back
    // the full list.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const qint64 id = item->data(kIdRole).toLongLong();
        for (const CategoryModel &category : m_categories) {
            if (category.id == id) {
                select(category);
                return;
            }
        }
    });
    // Forwards a click as an activation, so mouse and keyboard picks share the handler above.
    connect(m_list, &QListWidget::itemClicked, m_list, &QListWidget::itemActivated);
    // No text has changed yet, so the first fill is called directly; the empty query shows the
    // whole list.
    refilter();
}

// Defined here because the header only forward-declares QToolButton, and converting to its base
// class needs the full type.
QAbstractButton *CategorySearchScreen::clearButton() const
{
    return m_clear;
}

// Matches anywhere in the name, so "AB" finds "Cabin". The query isn't trimmed: a single space
// keeps just the names that contain one.
std::vector<CategoryModel> CategorySearchScreen::filtered() const
{
    if (m_query.isEmpty())
        return m_categories;
    const QString query = m_query.toLower();
    std::vector<CategoryModel> shown;
    for (const CategoryModel &category : m_categories) {
        if (category.name.toLower().contains(query))
            shown.push_back(category);
    }
    return shown;
}

// Rebuilds the rows from scratch for the current query; clearing the list also discards the old
// items and their row widgets.
void CategorySearchScreen::refilter()
{
    m_list->clear();
    const std::vector<CategoryModel> shown = filtered();
    const ScreenScale &s = ScreenScale::instance();
    for (const CategoryModel &category : shown) {
        const bool chosen = m_chosen && *m_chosen == category.id;
        const QColor color = chosen ? AppColors::amber.darker(115) : AppColors::ink;
        // Passing the list to the constructor appends the item at once, which setItemWidget below
        // relies on.
        auto *item = new QListWidgetItem(m_list);
        item->setData(kIdRole, category.id);
        // The item has no text of its own because the row widget shows the name, so assistive
        // tools get it through this role.
        item->setData(Qt::AccessibleTextRole, category.name);
        // a category icon, the name in bold, and a check mark at the end of the chosen one
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(s.wi(16), s.hi(10), s.wi(16), s.hi(10));
        auto *icon = new QLabel(row);
        icon->setPixmap(AppIcons::icon(AppIcon::category, chosen ? AppColors::amber : AppColors::muted).pixmap(20, 20));
        layout->addWidget(icon);
        auto *name = new QLabel(category.name, row);
        // QLabel would otherwise detect markup, and a name containing tags would be formatted
        // instead of shown as written.
        name->setTextFormat(Qt::PlainText);
        name->setFont(AppTheme::font(13, QFont::Bold));
        name->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        layout->addWidget(name, 1);
        if (chosen) {
            auto *check = new QLabel(row);
            check->setObjectName(QStringLiteral("category_search_check"));
            check->setPixmap(AppIcons::icon(AppIcon::check, AppColors::amber).pixmap(20, 20));
            layout->addWidget(check);
        }
        // Taken after the row's labels are added, since the item can't work out its height from
        // the widget placed over it.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    // Exactly one of the list and the message is visible, and it takes the stretch both were
    // given.
    m_list->setVisible(!shown.empty());
    m_empty->setVisible(shown.empty());
}

// The id becomes the result that _openSearch is waiting for.
void CategorySearchScreen::select(const CategoryModel &category)
{
    PageRoute::closePage(this, category.id);
}

// Focus is requested from the event loop, after this show event has returned. The field is the
// timer's context, so the call is dropped if the field is destroyed first.
void CategorySearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // the search field has the focus at once
    QTimer::singleShot(0, m_search, [search = m_search] { search->setFocus(); });
}
