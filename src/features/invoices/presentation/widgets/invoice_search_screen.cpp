/*
 * Runs a full-page searchable picker whose rows come page by page from a caller's fetch function.
 * Typing restarts a pause timer, whose end stores the query and calls loadFirstPage(); scrolling
 * near the end goes through loadMore() to loadNextPage(). Both loaders put their rows into m_rows,
 * tell the list the new count and call render(), which picks the spinner, the empty page or the
 * list. Activating a row either closes the screen and reports that row, or toggles its index in
 * m_ticked until confirm() reports them together. m_ticked holds positions in m_rows, so the two
 * are cleared together.
 */
#include "features/invoices/presentation/widgets/invoice_search_screen.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/form_page.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/pagination_loader.h"
#include "kit/bloc/request.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/accessible_press.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/slim_scroll_bar.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The app's search icon with a cross in its lens, drawn on the icons' 24-unit grid and stroke.
class SearchOffIcon : public QIconEngine
{
public:
    explicit SearchOffIcon(const QColor &color) : m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // A disabled icon takes alpha 102 of 255, which is 40 %, for both the lens and the cross.
        const QColor color = mode == QIcon::Disabled ? QColor(m_color.red(), m_color.green(), m_color.blue(), 102) : m_color;
        AppIcons::paint(painter, rect, AppIcon::search, color);
        const double side = std::min(rect.width(), rect.height());
        // Pixels per grid unit: a 48 px square gives 2, so the pen is 4 px wide and the cross
        // reaches 2.2 units, or 4.4 px, from the lens centre on both axes.
        const double unit = side / 24.0;
        const QPointF origin(rect.center().x() - side / 2, rect.center().y() - side / 2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap));
        // the lens is centred on (10.5, 10.5)
        painter->drawLine(origin + QPointF(8.3, 8.3) * unit, origin + QPointF(12.7, 12.7) * unit);
        painter->drawLine(origin + QPointF(12.7, 8.3) * unit, origin + QPointF(8.3, 12.7) * unit);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        // A new QPixmap has undefined contents, so it is cleared before the glyph is painted on
        // it.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return picture;
    }

    QIconEngine *clone() const override { return new SearchOffIcon(m_color); }

private:
    QColor m_color;
};

// Shared by all the pickers, and read each time the pause timer is started.
std::chrono::milliseconds g_searchDelay{400};

// One row: for a single choice the icon and the name (the chosen one in the accent with a check
// mark at the end); for several a check box at the start, the name and under it the subtitle
// (the price) in the accent, a ticked row on a faint tint. Painted; a tap, Enter or Space
// activates it, and its texts go to the accessibility interface.
class SearchRow : public QWidget
{
public:
    SearchRow(const InvoiceSearchScreen::Options &options, std::function<void(SearchRow *)> onActivate,
              std::function<void(bool forward)> onTabOut)
        : m_options(options), m_onActivate(std::move(onActivate)), m_onTabOut(std::move(onTabOut))
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessiblePress(this, [this] { m_onActivate(this); });
    }

    // Called by the list's binder to give this widget its item. The mark is only painted, so it is
    // also put into the accessible name: the title, the subtitle if there is one, then the state.
    // A single choice names the state only on the chosen row, a choice of several on both ticked
    // and unticked rows.
    void present(const QString &title, const QString &subtitle, bool marked)
    {
        m_title = title;
        m_subtitle = subtitle;
        m_marked = marked;
        QString name = subtitle.isEmpty() ? title : title + QStringLiteral("، ") + subtitle;
        if (m_options.multiple)
            name += marked ? QStringLiteral("، محدد") : QStringLiteral("، غير محدد");
        else if (marked)
            name += QStringLiteral("، تم الاختيار");
        setAccessibleName(name);
        update();
    }

protected:
    // The list is one stop for Tab, as a desktop list is: the arrows go from row to row, and Tab
    // leaves the list (to the confirm bar, or back to the search field with Shift+Tab).
    bool event(QEvent *event) override
    {
        // Tab is caught here and not in keyPressEvent() because QWidget::event() uses it to move
        // the focus before that handler is reached.
        if (event->type() == QEvent::KeyPress && m_onTabOut) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier; both
                // count as backward.
                m_onTabOut(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = m_options.color;
        if (m_options.multiple && m_marked)
            p.fillRect(rect(), QColor(accent.red(), accent.green(), accent.blue(), 18));
        // Laid over the tick's tint, so a ticked row still shows hover and focus. Focus wins over
        // hover when both apply.
        if (hasFocus() || underMouse())
            p.fillRect(rect(), QColor(accent.red(), accent.green(), accent.blue(), hasFocus() ? 30 : 14));
        const ScreenScale &s = ScreenScale::instance();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double pad = s.w(16);
        const double icon = s.w(24);
        // Positions are worked out from the leading edge and mirrored here. In a row 400 wide, an
        // icon 24 wide at 16 stays at 16 left to right and lands at 400 - 16 - 24 = 360 right to
        // left.
        auto place = [&](double x, double w) { return rtl ? width() - x - w : x; };
        const QRectF lead(place(pad, icon), (height() - icon) / 2, icon, icon);
        // Width kept free at the trailing edge; it stays 0 unless a single choice draws its check
        // mark there.
        double end = 0;
        if (m_options.multiple) {
            // the check box
            const QRectF box = lead.adjusted(2, 2, -2, -2);
            p.setPen(QPen(m_marked ? accent : AppColors::muted, 2));
            p.setBrush(m_marked ? accent : Qt::white);
            p.drawRoundedRect(box, 3, 3);
            if (m_marked)
                AppIcons::paint(&p, box.adjusted(2, 2, -2, -2), AppIcon::check, Qt::white);
        } else {
            AppIcons::paint(&p, lead, m_options.icon, m_marked ? accent : AppColors::muted);
            if (m_marked) {
                end = icon;
                AppIcons::paint(&p, QRectF(place(width() - pad - icon, icon), (height() - icon) / 2, icon, icon),
                                AppIcon::checkCircleOutline, accent);
            }
        }
        const double textX = pad + icon + s.w(14);
        // Unscaled, a row 400 wide puts the text at 16 + 24 + 14 = 54 and leaves 400 - 54 - 16 - 8
        // = 322 for it, or 298 beside a check mark. The lower bound of 0 keeps a very narrow row
        // from giving a negative width.
        const double textWidth = std::max(0.0, width() - textX - pad - end - s.w(8));
        // The side is already chosen from the direction, so AlignAbsolute stops Qt from mirroring
        // it a second time.
        const Qt::Alignment align = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        const QFont titleFont = AppTheme::font(14, QFont::Bold);
        p.setFont(titleFont);
        p.setPen(!m_options.multiple && m_marked ? accent : AppColors::ink);
        const QFontMetricsF titleMetrics(titleFont);
        const QString title = titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth);
        if (m_subtitle.isEmpty()) {
            p.drawText(QRectF(place(textX, textWidth), 0, textWidth, height()), align | Qt::AlignVCenter, title);
        } else {
            const QFont subFont = AppTheme::font(12, QFont::Bold);
            const double lineGap = s.h(2);
            const double block = titleMetrics.height() + lineGap + QFontMetricsF(subFont).height();
            // Centres the two lines as one block: heights of 20 and 16 with a gap of 2 make 38,
            // which starts at 13 in a row of 64.
            const double top = (height() - block) / 2;
            p.drawText(QRectF(place(textX, textWidth), top, textWidth, titleMetrics.height()), align | Qt::AlignVCenter, title);
            p.setFont(subFont);
            p.setPen(accent);
            // U+2066 and U+2069 isolate the subtitle as left-to-right text, so a number and its
            // currency sign keep their order inside a right-to-left row.
            p.drawText(QRectF(place(textX, textWidth), top + titleMetrics.height() + lineGap, textWidth,
                              QFontMetricsF(subFont).height()),
                       align | Qt::AlignVCenter, QStringLiteral("\u2066") + m_subtitle + QStringLiteral("\u2069"));
        }
        p.setPen(AppColors::hairline);
        // The half pixel puts the line on the centre of the last pixel row, which keeps it sharp
        // under antialiasing.
        p.drawLine(QPointF(pad, height() - 0.5), QPointF(width() - pad, height() - 0.5));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the row before the release activates nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onActivate(this);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            if (event->modifiers() & Qt::ControlModifier)
                event->ignore();  // Ctrl+Enter confirms: the screen handles it
            else
                m_onActivate(this);
        } else {
            QWidget::keyPressEvent(event);
        }
    }

    // paintEvent() reads underMouse() and hasFocus(), so a change of either has to ask for a
    // repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void focusInEvent(QFocusEvent *) override { update(); }
    void focusOutEvent(QFocusEvent *) override { update(); }

private:
    // A reference to the screen's own options, which must stay in place for as long as the row can
    // paint.
    const InvoiceSearchScreen::Options &m_options;
    std::function<void(SearchRow *)> m_onActivate;
    std::function<void(bool)> m_onTabOut;
    QString m_title;
    QString m_subtitle;
    bool m_marked = false;
};

// The radius comes in already scaled. The native outline is switched off, so the border in the
// :focus rule is what shows keyboard focus on these buttons.
QString filledButtonSheet(const QColor &fill, int radius)
{
    return QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: %2px; padding: 8px 18px; outline: none; }"
                          "QPushButton:focus { border: 2px solid %3; }")
        .arg(fill.name()).arg(radius).arg(AppColors::ink.name());
}

} // namespace

// Applies from the next edit on; a pause that is already running keeps its length.
void InvoiceSearchScreen::setSearchDelay(std::chrono::milliseconds delay)
{
    g_searchDelay = delay;
}

InvoiceSearchScreen::InvoiceSearchScreen(Options options, Fetch fetch, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_fetch(std::move(fetch))
{
    setObjectName(m_options.name);
    setWindowTitle(m_options.hint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(m_options.name + QStringLiteral("_header"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the background off the child widgets. It also means that
    // m_options.name must be usable as a style sheet identifier.
    m_header->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(m_header->objectName(), m_options.color.name()));
    auto *headerRow = new QHBoxLayout(m_header);
    m_back = new IconButton(AppIcon::arrowBack, Qt::white, m_header);
    m_back->setObjectName(m_options.name + QStringLiteral("_back"));
    m_back->setToolTip(QStringLiteral("رجوع"));
    m_back->setAccessibleName(QStringLiteral("رجوع"));
    connect(m_back, &QAbstractButton::clicked, this, [this] { close(); });
    m_search = new QLineEdit(m_header);
    m_search->setObjectName(m_options.name + QStringLiteral("_field"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(m_options.hint);
    m_search->setAccessibleName(m_options.hint);
    QPalette fieldPal = m_search->palette();
    fieldPal.setColor(QPalette::Text, Qt::white);
    fieldPal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 179));
    m_search->setPalette(fieldPal);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none; }"));
    m_search->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    m_search->installEventFilter(this);
    // textEdited follows the user's typing but not clear(), so the clear button calls
    // onSearchChanged() itself. textChanged follows both and keeps the button's visibility right.
    connect(m_search, &QLineEdit::textEdited, this, &InvoiceSearchScreen::onSearchChanged);
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_clear->setVisible(!m_search->text().isEmpty()); });
    m_clear = new IconButton(AppIcon::close, Qt::white, m_header);
    m_clear->setObjectName(m_options.name + QStringLiteral("_clear"));
    m_clear->setToolTip(QStringLiteral("مسح البحث"));
    m_clear->setAccessibleName(QStringLiteral("مسح البحث"));
    m_clear->hide();
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_search->clear();
        onSearchChanged(QString());
        // Clearing the text has just hidden the button, so the focus goes back to the field for
        // further typing.
        m_search->setFocus(Qt::OtherFocusReason);
    });
    headerRow->addWidget(m_back);
    headerRow->addWidget(m_search, 1);
    headerRow->addWidget(m_clear);
    page->addWidget(m_header);

    auto *bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    m_spinnerPage = new QWidget(bodyHost);
    auto *spinnerColumn = new QVBoxLayout(m_spinnerPage);
    m_spinner = new ProgressSpinner(m_options.color, 3, m_spinnerPage);
    spinnerColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_body->addWidget(m_spinnerPage);

    m_emptyPage = new QWidget(bodyHost);
    m_emptyPage->setObjectName(m_options.name + QStringLiteral("_empty"));
    auto *emptyColumn = new QVBoxLayout(m_emptyPage);
    emptyColumn->addStretch(1);
    // the product picker's empty view: the search icon crossed out, nothing found
    m_emptyIcon = m_options.multiple ? new IconView(QIcon(new SearchOffIcon(AppColors::muted)), 64, m_emptyPage)
                                     : new IconView(m_options.icon, AppColors::muted, 64, m_emptyPage);
    emptyColumn->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyText = new QLabel(m_emptyPage);
    m_emptyText->setObjectName(m_options.name + QStringLiteral("_empty_text"));
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    emptyColumn->addWidget(m_emptyText);
    m_add = new QPushButton(AppIcons::icon(AppIcon::add, Qt::white), m_options.addLabel, m_emptyPage);
    m_add->setObjectName(m_options.name + QStringLiteral("_add"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setAccessibleName(m_options.addLabel);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // The callback is copied out first, so that nothing of the screen is used once close() has
        // run.
        std::function<void()> add = onAddRequested;
        close();
        if (add)
            add();
    });
    emptyColumn->addWidget(m_add, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_body->addWidget(m_emptyPage);

    m_list = new LazyListView(bodyHost);
    m_list->setObjectName(m_options.name + QStringLiteral("_list"));
    m_list->setFrameShape(QFrame::NoFrame);
    applySlimScrollBars(m_list);
    // The first function makes a row widget and the second fills it for an index. Both choose the
    // widget type by whether accountOf is set, and the binder's static_cast relies on that, so
    // accountOf must not change after construction.
    m_list->setRowFactory(
        [this]() -> QWidget * {
            if (m_options.accountOf) {
                auto *tile = new AccountTile(AccountTile::Shape::row, m_options.color);
                // The index is looked up at the click and not stored, because the binder decides
                // which row a tile shows. activate() ignores an index outside the rows.
                connect(tile, &AccountTile::clicked, this, [this, tile] { activate(m_list->indexOfWidget(tile)); });
                // Tab leaves the rows as it leaves the other rows of this screen
                tile->installEventFilter(this);
                // Tells eventFilter(), which also watches the search field, that this object is a
                // row.
                tile->setProperty("searchRow", true);
                return tile;
            }
            return new SearchRow(
                m_options, [this](SearchRow *row) { activate(m_list->indexOfWidget(row)); },
                [this](bool forward) { leaveRows(forward); });
        },
        [this](QWidget *widget, int index) {
            // at() throws past the end, so m_rows has to be changed before the list is told a new
            // count, as both loaders do. A choice of several is marked by position, a single one
            // by comparing ids.
            const nlohmann::json &row = m_rows.at(std::size_t(index));
            bool marked = false;
            if (m_options.multiple)
                marked = std::find(m_ticked.begin(), m_ticked.end(), index) != m_ticked.end();
            else
                marked = m_options.chosenId && m_options.idOf && m_options.idOf(row) == *m_options.chosenId;
            if (m_options.accountOf) {
                auto *tile = static_cast<AccountTile *>(widget);
                tile->setContent(m_options.accountOf(row));
                tile->setChosen(marked);
                return;
            }
            static_cast<SearchRow *>(widget)->present(m_options.titleOf ? m_options.titleOf(row) : QString(),
                                                      m_options.subtitleOf ? m_options.subtitleOf(row) : QString(),
                                                      marked);
        });
    m_list->setKeyFunction([this](int index) {
        const qint64 id = m_options.idOf ? m_options.idOf(m_rows.at(std::size_t(index))) : 0;
        // The index keeps the key unique when an id comes twice or idOf is not set and gives 0. Id
        // 7 at index 2 under the name "picker" becomes "picker_row_7_2".
        return m_options.name + QStringLiteral("_row_%1_%2").arg(id).arg(index);
    });
    m_loader = new PaginationLoader(m_options.color);
    m_list->setFooter(m_loader);
    connect(m_list, &LazyListView::nearEnd, this, &InvoiceSearchScreen::loadMore);
    m_body->addWidget(m_list);
    page->addWidget(bodyHost, 1);

    // the confirm bar of a choice of several
    m_confirmBar = new QWidget(this);
    m_confirmBar->setObjectName(m_options.name + QStringLiteral("_confirm_bar"));
    m_confirmBar->setAttribute(Qt::WA_StyledBackground);
    m_confirmBar->setStyleSheet(QStringLiteral("#%1 { background: white; border-top: 1px solid %2; }")
                                    .arg(m_confirmBar->objectName(), AppColors::hairline.name()));
    auto *barRow = new QHBoxLayout(m_confirmBar);
    m_confirm = new QPushButton(m_confirmBar);
    m_confirm->setObjectName(m_options.name + QStringLiteral("_confirm"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    connect(m_confirm, &QPushButton::clicked, this, &InvoiceSearchScreen::confirm);
    barRow->addWidget(m_confirm);
    m_confirmBar->hide();
    page->addWidget(m_confirmBar);

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_debounce, &QTimer::timeout, this, [this] {
        // The query changes only when the pause ends. Until then a further page is still fetched
        // with the query that the shown rows belong to.
        m_searchQuery = m_pendingSearch;
        loadFirstPage();
    });

    // These calls come last because applyScale() and render() use the widgets created above.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    loadFirstPage();
}

InvoiceSearchScreen::~InvoiceSearchScreen()
{
    // The timer is a child object, deleted by the base class after this class's members are gone,
    // so it is stopped while they still exist.
    m_debounce->stop();
}

// Finishes when the page has closed. Its bool is dropped because the choice reaches the caller
// through the screen's callbacks, which are to be set before the page opens.
QCoro::Task<> InvoiceSearchScreen::open(QWidget *context, InvoiceSearchScreen *screen)
{
    QCoro::Task<bool> shown = pushPageOver(context, screen);
    co_await shown;
}

void InvoiceSearchScreen::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_header->setFixedHeight(s.hi(60));
    m_header->layout()->setContentsMargins(s.wi(8), 0, s.wi(8), 0);
    m_header->layout()->setSpacing(s.wi(8));
    for (IconButton *button : {m_back, m_clear})
        button->setFixedSize(s.wi(36), s.wi(36));
    m_search->setFont(AppTheme::font(15));
    m_emptyText->setFont(AppTheme::font(14));
    m_add->setFont(AppTheme::font(13, QFont::Bold));
    m_add->setStyleSheet(filledButtonSheet(m_options.color, s.ri(10)));
    m_spinner->setFixedSize(s.wi(32), s.wi(32));
    // tall enough for the texts as the fonts are scaled (the fonts may grow more than the height)
    const QFontMetrics title(AppTheme::font(14, QFont::Bold));
    const int texts = m_options.subtitleOf ? title.height() + s.hi(2) + QFontMetrics(AppTheme::font(12, QFont::Bold)).height()
                                           : title.height();
    if (m_options.accountOf) {
        // the account rows of the customers and suppliers lists, as cards with a gap between
        const int lines = title.height() + s.hi(4) + QFontMetrics(AppTheme::font(12)).height();
        // Unscaled, text lines of 40 need 40 + 24 = 64 and the floor of 72 holds; lines of 52 need
        // 76 and raise the row.
        m_list->setListMode(std::max(s.hi(72), lines + 2 * s.hi(12)));
        m_list->setSpacing(s.wi(8));
        m_list->setContentMargins(QMargins(s.wi(16), s.hi(10), s.wi(16), s.hi(16)));
    } else {
        // The same rule for plain rows, unscaled: with a subtitle, texts of 38 need 58 and the row
        // stays at 64, while texts of 50 make it 70.
        m_list->setListMode(std::max(s.hi(m_options.subtitleOf ? 64 : 56), texts + 2 * s.hi(10)));
    }
    m_confirmBar->layout()->setContentsMargins(s.wi(16), s.hi(10), s.wi(16), s.hi(10));
    m_confirm->setFont(AppTheme::font(14, QFont::Bold));
    m_confirm->setMinimumHeight(s.hi(48));
    m_confirm->setStyleSheet(filledButtonSheet(m_options.color, s.ri(12)));
}

void InvoiceSearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // after the page stack or the dialog has settled its own focus
    QTimer::singleShot(0, m_search, [search = QPointer<QLineEdit>(m_search)] {
        if (search)
            search->setFocus(Qt::OtherFocusReason);
    });
}

// Sees keys before the search field and the account tiles do; returning true keeps the key from
// them. SearchRow needs no filter, as it handles Tab in its own event().
bool InvoiceSearchScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->property("searchRow").toBool()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            leaveRows(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // from the search field down into the list; Enter picks the first row of a single choice
        if (key->key() == Qt::Key_Down && !m_rows.empty()) {
            // Scrolled first so that row 0 can have a widget to take the focus. The lookup may
            // still give null, and then the key is swallowed without moving the focus.
            m_list->scrollToIndex(0);
            if (QWidget *row = m_list->widgetForIndex(0))
                row->setFocus(Qt::TabFocusReason);
            return true;
        }
        // While the pause runs, the rows still belong to the previous text, so Enter is not
        // allowed to pick one of them.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier)
            && !m_options.multiple && !m_rows.empty() && !m_debounce->isActive() && !m_loading) {
            activate(0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Backward goes to the search field. Forward goes to the confirm button while its bar is visible,
// and otherwise round to the back button, since a hidden button cannot take the focus.
void InvoiceSearchScreen::leaveRows(bool forward)
{
    QWidget *next = !forward ? static_cast<QWidget *>(m_search)
                             : m_confirmBar->isVisible() ? static_cast<QWidget *>(m_confirm) : static_cast<QWidget *>(m_back);
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Gets the keys that the focused child ignored, such as the Ctrl+Enter that SearchRow passes on.
// Returning without the base call leaves the event accepted, so a handled key does not travel on
// to the parent.
void InvoiceSearchScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ControlModifier)
        && m_options.multiple) {
        confirm();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InvoiceSearchScreen::onSearchChanged(const QString &text)
{
    // one request, the pause after the last keystroke, with the whole text
    m_pendingSearch = text;
    // Starting a running timer begins the pause again: with 400 ms, edits at 0, 150 and 300 ms
    // lead to one fetch at 700 ms.
    m_debounce->start(g_searchDelay);
}

QCoro::Task<> InvoiceSearchScreen::loadFirstPage()
{
    // a new first page drops the rows, the ticks and whatever was still on its way
    const PagedList::Ticket ticket = m_pages.startFirstPage();
    m_rows.clear();
    m_ticked.clear();
    // Covers the first page only; a further page in progress is tracked by m_pages and shown by
    // the list's footer.
    m_loading = true;
    m_list->reset(0);
    render();
    // The copy lives in this coroutine's frame during the wait, so a fetch that is itself a
    // coroutine lambda keeps its captures until it has finished.
    Fetch fetch = m_fetch;
    auto reply = co_await request(this, fetch(ticket.page, m_searchQuery));
    // gone() has to be tested first, because the other two conditions read members of the screen.
    // An overtaken reply leaves before m_loading is cleared, as that flag then belongs to the
    // newer search.
    if (reply.gone() || !m_pages.land(ticket) || m_closed)
        co_return;
    m_loading = false;
    // The rows are still empty here, so after a failure render() shows the empty page, and the
    // error text goes to the debug output.
    if (reply.failed()) {
        qDebug().noquote() << "Invoice picker search error: " + reply.failure();
        render();
        co_return;
    }
    Page page = reply.take();
    // The page's own count is passed on, not the size of rows, so a fetch may leave out rows
    // without changing what the paging is told.
    m_pages.accept(ticket, page.received);
    m_rows = std::move(page.rows);
    m_list->reset(int(m_rows.size()));
    render();
}

void InvoiceSearchScreen::loadMore()
{
    // nearEnd can come while the first page is on its way or when there are no rows; neither case
    // may ask for a further page.
    if (m_loading || m_rows.empty())
        return;
    loadNextPage();
}

QCoro::Task<> InvoiceSearchScreen::loadNextPage()
{
    const std::optional<PagedList::Ticket> ticket = m_pages.startNextPage();
    // An empty ticket means there is no page to ask for now.
    if (!ticket)
        co_return;
    // Shows the footer's loading sign before the wait begins.
    render();
    const PagedList::Ticket mine = *ticket;
    Fetch fetch = m_fetch;
    auto reply = co_await request(this, fetch(mine.page, m_searchQuery));
    if (reply.gone() || !m_pages.land(mine) || m_closed)
        co_return;  // gone, or a newer search owns the list now
    if (reply.failed()) {
        // the same page is asked for again at the next scroll to the end
        render();
        co_return;
    }
    Page page = reply.take();
    m_pages.accept(mine, page.received);
    // Appending leaves the earlier rows at their positions, so the indexes in m_ticked stay right.
    // For the same reason the list gets setCount() here and not reset().
    m_rows.insert(m_rows.end(), std::make_move_iterator(page.rows.begin()), std::make_move_iterator(page.rows.end()));
    m_list->setCount(int(m_rows.size()));
    render();
}

QString InvoiceSearchScreen::bodyName() const
{
    QWidget *current = m_body->currentWidget();
    return current == m_list ? QStringLiteral("list") : current == m_emptyPage ? QStringLiteral("empty") : QStringLiteral("spinner");
}

// Derives the visible state from m_rows, m_loading, m_searchQuery, m_pages and m_ticked, so it has
// to be called after a change to them. It does not refresh the rows themselves.
void InvoiceSearchScreen::render()
{
    if (m_rows.empty()) {
        if (m_loading) {
            m_body->setCurrentWidget(m_spinnerPage);
        } else {
            // The query last run is tested, not the field's text, so the message matches the
            // result it describes even while the user is typing.
            m_emptyText->setText(m_searchQuery.isEmpty() ? m_options.noneText : QStringLiteral("لا توجد نتائج لبحثك"));
            m_body->setCurrentWidget(m_emptyPage);
        }
    } else {
        m_body->setCurrentWidget(m_list);
    }
    m_list->setFooterVisible(m_pages.loadingMore());
    const bool anyTicked = m_options.multiple && !m_ticked.empty();
    if (anyTicked) {
        m_confirm->setText(QStringLiteral("إضافة ") + QString::number(m_ticked.size()) + QStringLiteral(" منتجات"));
        m_confirm->setAccessibleName(m_confirm->text());
    }
    // Unticking the last row hides the bar again.
    m_confirmBar->setVisible(anyTicked);
}

void InvoiceSearchScreen::activate(int index)
{
    // Also turns away a second activation once the screen has begun to close.
    if (index < 0 || std::size_t(index) >= m_rows.size() || m_closed)
        return;
    if (!m_options.multiple) {
        // The row and the callback are copied before close(), so the report does not depend on the
        // screen still being there.
        const nlohmann::json row = m_rows[std::size_t(index)];
        auto picked = onPicked;
        close();
        if (picked)
            picked(row);
        return;
    }
    // New ticks go to the end, which keeps the order of ticking: ticking rows 4, 1 and 6 and then
    // unticking 1 leaves 4, 6.
    const auto at = std::find(m_ticked.begin(), m_ticked.end(), index);
    if (at == m_ticked.end())
        m_ticked.push_back(index);
    else
        m_ticked.erase(at);
    // Only this row's mark has changed; render() then updates the count in the confirm bar.
    m_list->refreshRow(index);
    render();
}

void InvoiceSearchScreen::confirm()
{
    // Ctrl+Enter gets here without the button, so having at least one tick is checked here as
    // well.
    if (!m_options.multiple || m_ticked.empty() || m_closed)
        return;
    // The products are copied in the order of the ticks before close(), and so is the callback,
    // because both are used after it.
    std::vector<nlohmann::json> chosen;
    chosen.reserve(m_ticked.size());
    for (int index : m_ticked)
        chosen.push_back(m_rows.at(std::size_t(index)));
    auto confirmed = onConfirmed;
    close();
    if (confirmed)
        confirmed(chosen);
}

void InvoiceSearchScreen::close()
{
    if (m_closed)
        return;
    // Set before closeForm() so that a nested call returns at once. The flag also makes late
    // replies, activate() and confirm() do nothing from here on.
    m_closed = true;
    // A search still waiting for its pause must not start a fetch for a closed screen.
    m_debounce->stop();
    closeForm(this, false);
}
