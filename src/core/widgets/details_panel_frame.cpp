/*
 * Builds a side panel from a column of three slots: a header at index 0, the details or a stretch
 * at index 1, and a footer below. The constructor makes the children once, and setBody swaps what
 * stands in the middle slot. Clicks on the cross and the two footer buttons only leave as signals,
 * so the owner decides what they do. Pixel sizes are set in applyScale, which is bound to the
 * screen scale, while the background, shadow and borders are painted by hand in paintEvent.
 */
#include "core/widgets/details_panel_frame.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/icon_button.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each single-value arg call fills the lowest marker still left, so the calls must follow the
// order of %1 to %3. The last call fills %4 and %5 together.
QString footerButtonStyle(const QColor &fill, int radius, int padding)
{
    return QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: %2px; padding: %3px; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:focus { border: 2px solid %5; }")
        .arg(fill.name()).arg(radius).arg(padding).arg(fill.lighter(115).name(), AppColors::amber.name());
}

} // namespace

DetailsPanelFrame::DetailsPanelFrame(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("detailsPanel"));
    // painted white edge to edge: the screen below is not filled first at every repaint
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("detailsPanelHeader"));
    auto *headerRow = new QHBoxLayout(m_header);
    m_title = new QLabel(title, m_header);
    m_title->setObjectName(QStringLiteral("detailsPanelTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    // the cross in a small grey box
    m_closeBox = new QWidget(m_header);
    m_closeBox->setObjectName(QStringLiteral("detailsPanelCloseBox"));
    m_closeBox->setAttribute(Qt::WA_StyledBackground);
    auto *boxLayout = new QHBoxLayout(m_closeBox);
    // Without margins the cross covers the whole box, so a click anywhere in the box reaches it.
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_close = new IconButton(AppIcon::close, AppColors::muted, m_closeBox);
    boxLayout->addWidget(m_close);
    m_close->setObjectName(QStringLiteral("detailsPanelClose"));
    m_close->setToolTip(QStringLiteral("إغلاق"));
    m_close->setAccessibleName(QStringLiteral("إغلاق"));
    connect(m_close, &QAbstractButton::clicked, this, &DetailsPanelFrame::closeRequested);
    // The title takes all the spare width, which keeps the cross at the end edge.
    headerRow->addWidget(m_title, 1);
    headerRow->addWidget(m_closeBox);
    m_column->addWidget(m_header);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("detailsPanelFooter"));
    m_footer->setAttribute(Qt::WA_StyledBackground);
    auto *footerRow = new QHBoxLayout(m_footer);
    m_edit = new QPushButton(QStringLiteral("تعديل"), m_footer);
    m_edit->setObjectName(QStringLiteral("detailsPanelEdit"));
    m_delete = new QPushButton(QStringLiteral("حذف"), m_footer);
    m_delete->setObjectName(QStringLiteral("detailsPanelDelete"));
    for (QPushButton *button : {m_edit, m_delete}) {
        button->setCursor(Qt::PointingHandCursor);
        footerRow->addWidget(button, 1);
    }
    connect(m_edit, &QPushButton::clicked, this, &DetailsPanelFrame::editRequested);
    connect(m_delete, &QPushButton::clicked, this, &DetailsPanelFrame::deleteRequested);
    // Holds the middle slot until a body comes and keeps the footer at the foot. setBody looks for
    // it at index 1, so nothing may be added before it.
    m_column->addStretch(1);
    m_column->addWidget(m_footer);
    // Bound last, because applyScale uses the layouts and buttons created above.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

// Replaces the details between header and footer. A null body puts the stretch back, so the footer
// stays at the foot of an empty panel.
void DetailsPanelFrame::setBody(QWidget *body)
{
    if (m_body) {
        // The deletion waits for the event loop, so the old body is hidden now to keep it from
        // being seen beside the new one.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    // between the header and the footer, in the stretch's place
    QLayoutItem *item = m_column->itemAt(1);
    // A previous body still has its layout item here until it is deleted. Only a stretch is taken
    // out, and takeAt hands over its ownership, hence the delete.
    if (item && item->spacerItem())
        delete m_column->takeAt(1);
    if (body) {
        body->setParent(this);
        m_column->insertWidget(1, body, 1);
        // A child added to a parent that is already visible stays hidden until it is shown.
        body->show();
    } else {
        m_column->insertStretch(1, 1);
    }
}

// Must cover the whole rectangle with an opaque colour first, as WA_OpaquePaintEvent promises. The
// shadow and the lines go over that white.
void DetailsPanelFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // the inner side faces the list: the right edge in a right-to-left window
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int shadow = ScreenScale::instance().wi(10);
    // With a width of 400 and a shadow of 10, the right-to-left band covers x 390 to 399. The
    // gradient then runs from 399, where it is darkest, to clear at 390.
    const QRect band = rtl ? QRect(width() - shadow, 0, shadow, height()) : QRect(0, 0, shadow, height());
    QLinearGradient g(rtl ? band.topRight() : band.topLeft(), rtl ? band.topLeft() : band.topRight());
    g.setColorAt(0, QColor(0, 0, 0, 18));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(band, g);
    p.setPen(AppColors::hairline);
    const int x = rtl ? width() - 1 : 0;
    p.drawLine(x, 0, x, height());
    // the footer's top border
    p.drawLine(0, m_footer->y(), width(), m_footer->y());
}

void DetailsPanelFrame::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_column->setContentsMargins(0, 0, 0, 0);
    m_header->layout()->setContentsMargins(s.wi(16), s.hi(12), s.wi(12), s.hi(8));
    m_footer->layout()->setContentsMargins(s.wi(16), s.hi(12), s.wi(16), s.hi(12));
    m_footer->layout()->setSpacing(s.wi(10));
    m_title->setFont(AppTheme::font(15, QFont::Bold));
    const int closeSize = s.wi(30);
    // The box and the cross share one size, so they have to change together.
    m_closeBox->setFixedSize(closeSize, closeSize);
    m_close->setFixedSize(closeSize, closeSize);
    // The selector is the object name given in the constructor. It keeps the background off the
    // cross inside, and renaming one without the other loses the style.
    m_closeBox->setStyleSheet(QStringLiteral("#detailsPanelCloseBox { background: %1; border-radius: %2px; }")
                                  .arg(AppColors::pageBackground.name()).arg(s.ri(8)));
    // Radius and padding are written into the style as pixels, so the style is built again at each
    // scale.
    m_edit->setStyleSheet(footerButtonStyle(AppColors::ink, s.ri(10), s.hi(10)));
    m_delete->setStyleSheet(footerButtonStyle(AppColors::red, s.ri(10), s.hi(10)));
    for (QPushButton *button : {m_edit, m_delete})
        button->setFont(AppTheme::font(13, QFont::Bold));
}
