#include "core/widgets/network_image_view.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/network_image_cache.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/screen_scale.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

NetworkImageView::NetworkImageView(QWidget *parent)
    : QWidget(parent),
      m_placeholder{AppIcon::inventory, AppColors::muted, 40},
      m_error{AppIcon::brokenImage, AppColors::muted, 40},
      m_spinner(new ProgressSpinner(AppColors::amber, 2, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_spinner->setFixedSize(20, 20);
    m_spinner->hide();
}

void NetworkImageView::setSource(const QString &address, const QSize &decodeSize, DecodeFit fit)
{
    if (address == m_address && decodeSize == m_decodeSize && fit == m_decodeFit && m_status != Status::placeholder)
        return;
    // Raised before anything else, so that whatever this call leads to, even an empty address,
    // makes a fetch still under way stale.
    const quint64 generation = ++m_generation;
    m_address = address;
    m_decodeSize = decodeSize;
    m_decodeFit = fit;
    m_image = QImage();
    if (address.isEmpty()) {
        setStatus(Status::placeholder);
        return;
    }
    const QUrl url(address);
    if (!NetworkImageCache::isFetchable(url)) {
        setStatus(Status::failed);
        return;
    }
    const double ratio = devicePixelRatioF();
    // The cache works in device pixels: 100x80 at a ratio of 1.5 asks for 150x120. Every empty
    // size becomes the same QSize(), and so the same cache key.
    const QSize pixels = decodeSize.isEmpty() ? QSize() : (QSizeF(decodeSize) * ratio).toSize();
    // a picture already decoded shows at once, without a spinner's flash
    const QImage hit = NetworkImageCache::instance().cached(url, pixels, fit);
    if (!hit.isNull()) {
        m_image = hit;
        setStatus(Status::loaded);
        return;
    }
    setStatus(Status::loading);
    // The task is not awaited; the coroutine runs on by itself. It gets the number taken at the
    // start, so if a listener of statusChanged set another source just now, this result is
    // dropped.
    fetch(generation, url, pixels, fit);
}

// The view may be deleted or given another picture while the load runs, so after the wait members
// are reached only through the guarded pointer, and only when the generation still matches.
QCoro::Task<> NetworkImageView::fetch(quint64 generation, QUrl url, QSize decodeSize, DecodeFit fit)
{
    QPointer<NetworkImageView> self(this);
    NetworkImageCache &cache = NetworkImageCache::instance();
    QImage image = co_await cache.load(url, decodeSize, fit);
    if (!self || self->m_generation != generation)
        co_return;
    self->m_image = image;
    self->setStatus(image.isNull() ? Status::failed : Status::loaded);
}

void NetworkImageView::setImage(const QImage &image)
{
    // Makes a running fetch stale, or its result would replace this image later.
    ++m_generation;
    m_address.clear();
    m_image = image;
    setStatus(image.isNull() ? Status::failed : Status::loaded);
}

void NetworkImageView::clear()
{
    setSource(QString());
}

void NetworkImageView::setStatus(Status status)
{
    m_spinner->setVisible(status == Status::loading);
    placeSpinner();
    // Repaints even when the status stays the same, because one loaded picture can follow another;
    // only the signal is left out then.
    update();
    if (status == m_status)
        return;
    m_status = status;
    // Emitted last, when the view is already consistent for a listener that reads it or sets a new
    // source.
    Q_EMIT statusChanged(status);
}

void NetworkImageView::setFit(BoxFit fit)
{
    m_fit = fit;
    update();
}

void NetworkImageView::setCornerRadius(double radius)
{
    m_radius = radius;
    update();
}

void NetworkImageView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void NetworkImageView::setPlaceholderIcon(AppIcon icon, const QColor &color, double designSize)
{
    m_placeholder = {icon, color, designSize};
    update();
}

void NetworkImageView::setErrorIcon(AppIcon icon, const QColor &color, double designSize)
{
    m_error = {icon, color, designSize};
    update();
}

void NetworkImageView::setSpinnerColor(const QColor &color)
{
    m_spinner->setColor(color);
}

void NetworkImageView::placeSpinner()
{
    // A third of the shorter side, held between 12 and 20 pixels: 45 gives 15, 24 gives 12 and 90
    // gives 20.
    const int side = std::clamp(std::min(width(), height()) / 3, 12, 20);
    m_spinner->setFixedSize(side, side);
    m_spinner->move((width() - side) / 2, (height() - side) / 2);
}

void NetworkImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSpinner();
}

void NetworkImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        painter.setClipPath(clip);
    }
    if (m_background.alpha() > 0)
        painter.fillRect(box, m_background);
    if (m_status == Status::loaded) {
        const BoxFitRects rects = applyBoxFit(m_fit, QSizeF(m_image.size()), box);
        painter.drawImage(rects.target, m_image, rects.source);
        return;
    }
    if (m_status == Status::loading)
        return;  // the spinner shows
    const IconSpec &spec = m_status == Status::failed ? m_error : m_placeholder;
    // The icon takes at most 80 percent of either side, so in a view 30 pixels wide it is no
    // larger than 24, whatever its design size.
    const double side = std::min({scaleW(spec.designSize), box.width() * 0.8, box.height() * 0.8});
    AppIcons::paint(&painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), spec.icon,
                    spec.color, layoutDirection());
}
