/*
 * Shows a product's picture in a clickable, focusable box, or a dashed prompt when there is none.
 * A child image view lies over the button, and its hidden flag is the only record of which state
 * holds: the two setters show or hide it, and painting reads it through showsPrompt. The button
 * paints the border and, for the prompt, the icon and text.
 */
#include "features/products/presentation/widgets/product_picture_area.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/network_image_view.h"
#include "kit/ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

ProductPictureArea::ProductPictureArea(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("product_picture"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("اضغط لإضافة صورة"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_image = new NetworkImageView(this);
    // Presses must fall through to the button, which the view covers almost entirely.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setSpinnerColor(AppColors::amber);
    m_image->setErrorIcon(AppIcon::brokenImage, AppColors::red, 40);
    m_image->setFit(BoxFit::cover);
    m_image->hide();
    ScreenScale::instance().bind(this, [this] {
        setFixedHeight(ScreenScale::instance().hi(140));
        m_image->setCornerRadius(ScreenScale::instance().r(12));
        update();
    });
}

void ProductPictureArea::showPicked(const QImage &image)
{
    m_image->setImage(image);
    m_image->show();
    update();
}

void ProductPictureArea::showAddress(const QString &address)
{
    if (address.isEmpty()) {
        m_image->clear();
        m_image->hide();
    } else {
        m_image->setSource(address, QSize(200, 200), DecodeFit::within);
        m_image->show();
    }
    update();
}

bool ProductPictureArea::showsPrompt() const
{
    // isHidden reads the view's own flag, so the answer holds while the form is not on screen;
    // isVisible would then be false in both states.
    return m_image->isHidden();
}

void ProductPictureArea::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The pixel left free on each side keeps the view off the outer part of the border.
    m_image->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void ProductPictureArea::paintEvent(QPaintEvent *)
{
    const ScreenScale &s = ScreenScale::instance();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = s.r(12);
    QPen border(hasFocus() ? AppColors::amber : AppColors::hairline, hasFocus() ? 2 : 1.5);
    if (showsPrompt())
        border.setStyle(Qt::DashLine);
    p.setPen(border);
    p.setBrush(AppColors::pageBackground);
    drawRoundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), radius);
    if (!showsPrompt())
        return;
    // the icon and the prompt's whole line (Cairo's marks reach well below the letters) stand
    // centred together
    const QFont font = AppTheme::font(12);
    const double line = QFontMetricsF(font).height();
    const double icon = s.w(36);
    const double gap = s.h(6);
    // With a height of 140, an icon of 36, a gap of 6 and a line of 22, top is (140 - 64) / 2 = 38
    // and the text starts at 80. In a box too short for both, the icon starts at 0.
    const double top = std::max(0.0, (height() - icon - gap - line) / 2);
    const QRectF iconBox(width() / 2.0 - icon / 2, top, icon, icon);
    AppIcons::paint(&p, iconBox, AppIcon::image, AppColors::muted, layoutDirection());
    p.setFont(font);
    p.setPen(AppColors::muted);
    p.drawText(QRectF(0, iconBox.bottom() + gap, width(), line), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("اضغط لإضافة صورة"));
}
