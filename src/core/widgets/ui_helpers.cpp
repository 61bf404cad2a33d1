#include "core/widgets/ui_helpers.h"

#include "core/utils/bidi_text.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/responsive_layout.h"
#include "kit/ui/geometry_watch.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/screen_scale.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

namespace {

std::chrono::milliseconds g_notificationDuration = 4000ms;
QList<QPointer<QWidget>> g_frameBars;  // the bars notices keep off (rail, bottom bar)
std::chrono::milliseconds g_snackBarDuration = 4000ms;
constexpr int kEnterAnimationMs = 300;
constexpr int kShadowBlur = 12;
constexpr int kShadowOffset = 4;

// A soft shadow under a rounded rectangle, drawn as rings of fading alpha.
void paintSoftShadow(QPainter &painter, const QRectF &card, double radius, int blur, int offset, int alpha)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF base = card.translated(0, offset);
    const int steps = blur;
    for (int i = steps; i >= 1; --i) {
        const double grow = i - blur / 2.0;
        const double t = double(i) / steps;
        painter.setBrush(QColor(0, 0, 0, std::max(1, int(alpha * (1.0 - t) * (1.0 - t) / 2.0))));
        painter.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + std::max(0.0, grow),
                                radius + std::max(0.0, grow));
    }
    painter.restore();
}

// The desktop notification: a white card at the bottom right of the window's page area, with an
// icon tile, the message and a close icon. It slides in and fades in once; it has no exit
// animation.
class OverlayNotification : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
public:
    // Shown over `window`; when that is a dialog over `root`, the notice moves to `root` as the
    // dialog closes, so a message given just before closing (a save done) is still read.
    OverlayNotification(const QString &message, bool isError, QWidget *window, QWidget *root = nullptr)
        : QWidget(window), m_message(message), m_isError(isError), m_window(window), m_root(root)
    {
        setObjectName(QStringLiteral("appNotification"));
        setAttribute(Qt::WA_DeleteOnClose);

        m_tile = new QWidget(this);
        m_tile->setObjectName(QStringLiteral("appNotificationIcon"));
        m_tile->installEventFilter(this);

        // a path or an English run keeps its own reading order, as one piece
        m_label = new QLabel(isolateLeftToRightRuns(message), this);
        m_label->setObjectName(QStringLiteral("appNotificationMessage"));
        m_label->setWordWrap(true);
        m_label->setTextFormat(Qt::PlainText);
        QPalette pal = m_label->palette();
        pal.setColor(QPalette::WindowText, AppColors::ink);
        m_label->setPalette(pal);

        m_close = new IconButton(AppIcon::close, AppColors::muted, this);
        m_close->setFocusPolicy(Qt::NoFocus);
        m_close->setObjectName(QStringLiteral("appNotificationClose"));
        m_close->setToolTip(QStringLiteral("إغلاق"));
        m_close->setAccessibleName(QStringLiteral("إغلاق"));
        connect(m_close, &QAbstractButton::clicked, this, &OverlayNotification::dismiss);

        m_row = new QHBoxLayout(this);
        m_row->addWidget(m_tile, 0, Qt::AlignVCenter);
        m_row->addWidget(m_label, 1, Qt::AlignVCenter);
        m_row->addWidget(m_close, 0, Qt::AlignVCenter);

        ScreenScale::instance().bind(this, [this] { applyScale(); });
        window->installEventFilter(this);
        // the rows under it scroll clear of it
        LazyListView::markFloatingOverLists(this);

        m_opacity = new QGraphicsOpacityEffect(this);
        m_opacity->setOpacity(0.0);
        setGraphicsEffect(m_opacity);

        auto *enter = new QVariantAnimation(this);
        enter->setStartValue(0.0);
        enter->setEndValue(1.0);
        enter->setDuration(kEnterAnimationMs);
        enter->setEasingCurve(QEasingCurve::OutCubic);
        connect(enter, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_progress = v.toDouble();
            if (m_opacity)
                m_opacity->setOpacity(m_progress);
            place();
        });
        connect(enter, &QVariantAnimation::finished, this, [this] {
            m_progress = 1.0;
            // the effect renders through an offscreen pixmap; drop it once fully opaque
            setGraphicsEffect(nullptr);
            m_opacity = nullptr;
            place();
        });

        place();
        show();
        raise();
        enter->start(QAbstractAnimation::DeleteWhenStopped);

        QTimer::singleShot(g_notificationDuration, this, &OverlayNotification::dismiss);
    }

    bool isError() const { return m_isError; }
    QString message() const { return m_message; }

    // Removes the notification at once.
    void dismiss()
    {
        hide();
        deleteLater();
    }

    // Takes its place again (the window's navigation came or went).
    void replace()
    {
        m_placed = false;
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize) {
            place();
            // the rail comes or goes as the window crosses the desktop width, after this event
            QTimer::singleShot(0, this, [this] {
                m_placed = false;
                place();
            });
        }
        if (watched == m_window && event->type() == QEvent::Hide && m_root && m_root != m_window && isVisible()) {
            m_window->removeEventFilter(this);
            m_window = m_root.data();
            setParent(m_window);
            m_window->installEventFilter(this);
            m_placed = false;
            place();
            show();
            raise();
        }
        if (watched == m_tile && event->type() == QEvent::Paint) {
            QPainter painter(m_tile);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_isError ? QColor(0xFE, 0xF2, 0xF2) : QColor(0xF0, 0xFD, 0xF4));
            const double radius = ScreenScale::instance().r(8);
            drawRoundedBox(painter, m_tile->rect(), radius);
            const double side = m_tile->width() * 0.6;
            AppIcons::paint(&painter,
                            QRectF((m_tile->width() - side) / 2, (m_tile->height() - side) / 2, side, side),
                            m_isError ? AppIcon::errorOutline : AppIcon::checkCircleOutline,
                            m_isError ? AppColors::red : AppColors::green);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    // The shadow and the card are drawn once for the widget's size and copied at every paint: the
    // notice is painted again whenever anything under it is (a screen changing, a list scrolling),
    // and its shadow is a dozen antialiased rounded boxes.
    void paintEvent(QPaintEvent *) override
    {
        const double radius = ScreenScale::instance().r(12);
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (m_card.size() != pixels || m_card.devicePixelRatio() != ratio || m_cardRadius != radius) {
            m_card = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_card.setDevicePixelRatio(ratio);
            m_card.fill(Qt::transparent);
            m_cardRadius = radius;
            QPainter card(&m_card);
            card.setRenderHint(QPainter::Antialiasing);
            paintSoftShadow(card, cardRect(), radius, kShadowBlur, kShadowOffset, 26);
            card.setPen(Qt::NoPen);
            card.setBrush(Qt::white);
            drawRoundedBox(card, cardRect(), radius);
        }
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), m_card);
    }

private:
    // The card inside the widget; the margins hold the shadow.
    QRectF cardRect() const
    {
        return QRectF(rect()).adjusted(kShadowBlur, kShadowBlur, -kShadowBlur, -kShadowBlur - kShadowOffset);
    }

    void applyScale()
    {
        const ScreenScale &s = ScreenScale::instance();
        const int pad = s.wi(14);
        m_row->setContentsMargins(kShadowBlur + pad, kShadowBlur + s.hi(12), kShadowBlur + pad,
                                  kShadowBlur + kShadowOffset + s.hi(12));
        m_row->setSpacing(s.wi(12));
        const int tile = s.wi(36);
        m_tile->setFixedSize(tile, tile);
        m_close->setFixedSize(s.wi(24), s.wi(24));
        m_label->setFont(AppTheme::font(13, QFont::Medium));
        setFixedWidth(s.wi(360) + 2 * kShadowBlur);
        place();
    }

    void place()
    {
        if (!m_window)
            return;
        const int cardWidth = width() - 2 * kShadowBlur;
        const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                    : layout()->totalSizeHint().height();
        const bool changed = h != height() || m_window->size() != m_placedIn;
        resize(width(), h);
        if (changed || !m_placed) {
            m_spot = freeSpot();
            m_placedIn = m_window->size();
            m_placed = true;
        }
        const double slide = (1.0 - m_progress) * 0.3 * cardWidth;
        move(int(std::lround(m_spot.x() + slide)), m_spot.y());
    }

    // The bottom right of the page area, the same for every notice: at the top, a page's own
    // controls (a switch, a search field) stand at that edge, and beside the rail lists show only
    // their rows, which scroll clear of the card. The card's edges keep 16 from the area's.
    QPoint freeSpot() const
    {
        const ScreenScale &s = ScreenScale::instance();
        const int cardWidth = width() - 2 * kShadowBlur;
        const int cardHeight = height() - 2 * kShadowBlur - kShadowOffset;
        const QRect area = noticeArea(m_window);
        const int x = area.right() + 1 - s.wi(16) - cardWidth;
        const int y = std::max(area.top(), area.bottom() + 1 - s.hi(16) - cardHeight);
        return QPoint(x - kShadowBlur, y - kShadowBlur);
    }

    QString m_message;
    bool m_isError = false;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_root;
    QWidget *m_tile = nullptr;
    QLabel *m_label = nullptr;
    QAbstractButton *m_close = nullptr;
    QHBoxLayout *m_row = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QImage m_card;             // the shadow and the card, as last drawn
    double m_cardRadius = 0.0;
    double m_progress = 0.0;
    QPoint m_spot;      // the widget's place once it has slid in
    QSize m_placedIn;   // the window's size m_spot was chosen for
    bool m_placed = false;
};

// One floating snack bar: the message in white on red or green.
class SnackBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError CONSTANT)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
public:
    SnackBar(const QString &message, bool isError, QWidget *parent)
        : QWidget(parent), m_message(message), m_isError(isError)
    {
        setObjectName(QStringLiteral("appSnackBar"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        m_label = new QLabel(isolateLeftToRightRuns(message), this);
        m_label->setObjectName(QStringLiteral("appSnackBarMessage"));
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        QPalette pal = m_label->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        m_label->setPalette(pal);
        row->addWidget(m_label, 1);
        ScreenScale::instance().bind(this, [this] { m_label->setFont(AppTheme::font(14)); });
        // the rows under it scroll clear of it
        LazyListView::markFloatingOverLists(this);
    }

    bool isError() const { return m_isError; }
    QColor backgroundColor() const { return m_isError ? AppColors::red : AppColors::green; }
    QString message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(backgroundColor());
        drawRoundedBox(painter, QRectF(rect()), 10);
    }

private:
    QString m_message;
    bool m_isError = false;
    QLabel *m_label = nullptr;
};

// The window's message area: shows snack bars one after another at the bottom of the window, above
// its bottom navigation bar while that shows; the window's floating buttons rise above each.
class SnackBarHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pendingCount READ pendingCount)
public:
    explicit SnackBarHost(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("appSnackBarHost"));
        window->installEventFilter(this);
    }

    static SnackBarHost *of(QWidget *window)
    {
        if (auto *host = window->findChild<SnackBarHost *>(QStringLiteral("appSnackBarHost"),
                                                           Qt::FindDirectChildrenOnly))
            return host;
        return new SnackBarHost(window);
    }

    // A notice equal to the one shown or to one waiting adds nothing; of a burst only the newest
    // few wait, so the bar never trails minutes behind what happened.
    void enqueue(const QString &message, bool isError)
    {
        const Pending notice{message, isError};
        if (m_current && m_current->message() == message && m_current->isError() == isError)
            return;
        if (m_queue.contains(notice))
            return;
        m_queue.enqueue(notice);
        while (m_queue.size() > maxWaiting)
            m_queue.dequeue();
        if (!m_current)
            showNext();
    }

    int pendingCount() const { return int(m_queue.size()); }

    // Places the bar shown again (the window's navigation came or went).
    void replace() { place(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize) {
            place();
            // the bottom bar comes or goes as the window crosses the desktop width, after this event
            QTimer::singleShot(0, this, [this] { place(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Pending
    {
        QString message;
        bool isError;
        bool operator==(const Pending &) const = default;
    };
    static constexpr qsizetype maxWaiting = 3;

    void showNext()
    {
        if (m_queue.isEmpty() || !m_window)
            return;
        const Pending next = m_queue.dequeue();
        m_current = new SnackBar(next.message, next.isError, m_window);
        place();
        m_current->show();
        m_current->raise();
        FloatingActionButton::placeAll(m_window);
        QTimer::singleShot(g_snackBarDuration, m_current, [this] {
            if (m_current) {
                m_current->hide();
                m_current->deleteLater();
                m_current = nullptr;
            }
            showNext();
            if (!m_current && m_window)
                FloatingActionButton::placeAll(m_window);
        });
    }

    void place()
    {
        if (!m_current || !m_window)
            return;
        // floating: inset from the sides and the foot of the page area (above the bottom bar)
        const QRect area = noticeArea(m_window);
        const int side = 15;
        const int bottom = 10;
        const int w = std::max(0, area.width() - 2 * side);
        const int h = m_current->layout()->totalHeightForWidth(w);
        const QRect box(area.left() + side, area.bottom() + 1 - bottom - h, w, h);
        if (box == m_current->geometry())
            return;
        m_current->setGeometry(box);
        FloatingActionButton::placeAll(m_window);
    }

    QPointer<QWidget> m_window;
    QPointer<SnackBar> m_current;
    QQueue<Pending> m_queue;
};

} // namespace

void keepNoticesOff(QWidget *bar)
{
    if (!bar || g_frameBars.contains(bar))
        return;
    g_frameBars.append(QPointer<QWidget>(bar));
    // a page pushed over the shell hides its bottom bar, one popped shows it again: the notices
    // of its window are placed again
    QPointer<QWidget> watched(bar);
    watchGeometry(bar, [watched] {
        if (!watched)
            return;
        for (QObject *child : watched->window()->children()) {
            if (auto *host = qobject_cast<SnackBarHost *>(child))
                host->replace();
            else if (auto *note = qobject_cast<OverlayNotification *>(child))
                note->replace();
        }
    });
}

QRect noticeArea(const QWidget *window)
{
    QRect area = window->rect();
    g_frameBars.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget> &bar : std::as_const(g_frameBars)) {
        if (bar->window() != window || !bar->isVisible())
            continue;
        const QRect box(bar->mapTo(window, QPoint(0, 0)), bar->size());
        if (box.height() > box.width()) {
            // a rail along a side
            if (box.center().x() > window->width() / 2)
                area.setRight(std::min(area.right(), box.left() - 1));
            else
                area.setLeft(std::max(area.left(), box.right() + 1));
        } else if (box.center().y() > window->height() / 2) {
            area.setBottom(std::min(area.bottom(), box.top() - 1));
        } else {
            area.setTop(std::max(area.top(), box.bottom() + 1));
        }
    }
    return area;
}

void showAppSnackBar(QWidget *context, const QString &message, bool isError)
{
    if (!context)
        return;
    QWidget *window = ResponsiveLayout::rootWindow(context);
    if (!window)
        return;
    if (ResponsiveLayout::of(context) == ScreenType::desktop) {
        // over the dialog the message comes from, not under it
        QWidget *over = context->window();
        if (over != window && qobject_cast<QDialog *>(over) && over->isVisible())
            new OverlayNotification(message, isError, over, window);
        else
            new OverlayNotification(message, isError, window);
        return;
    }
    SnackBarHost::of(window)->enqueue(message, isError);
}

void setAppNotificationDuration(std::chrono::milliseconds duration) { g_notificationDuration = duration; }
std::chrono::milliseconds appNotificationDuration() { return g_notificationDuration; }
void setAppSnackBarDuration(std::chrono::milliseconds duration) { g_snackBarDuration = duration; }
std::chrono::milliseconds appSnackBarDuration() { return g_snackBarDuration; }

#include "ui_helpers.moc"
