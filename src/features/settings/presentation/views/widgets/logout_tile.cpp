/*
 * A sign-out button that can turn into a spinner. A stacked layout holds the tile and a box with
 * the spinner, and setLoading picks which one shows. While loading, the tile is hidden along with
 * its fill and border, so paintEvent draws a matching card behind the spinner.
 */
#include "features/settings/presentation/views/widgets/logout_tile.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/menu_tile.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QHBoxLayout>
#include <QStackedLayout>

namespace {
// Used both by the tile's style and by paintEvent, so the card keeps its colours when the spinner
// takes over.
const QColor kFill(0xFE, 0xF2, 0xF2);
const QColor kBorder(0xFE, 0xCA, 0xCA);
}

LogoutTile::LogoutTile(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings_logout"));
    MenuTile::Style style;
    style.iconColor = AppColors::red;
    style.titleColor = AppColors::red;
    style.arrowColor = AppColors::red;
    style.background = kFill;
    style.border = kBorder;
    style.radius = 14;
    m_tile = new MenuTile(AppIcon::logout, QStringLiteral("تسجيل الخروج"), QStringLiteral("الخروج من الحساب الحالي"),
                          style, this);
    m_tile->setObjectName(QStringLiteral("settings_logout_tile"));
    connect(m_tile, &QAbstractButton::clicked, this, [this] {
        if (!m_loading)
            Q_EMIT pressed();
    });
    m_spinner = new ProgressSpinner(AppColors::red, 2, this);
    m_spinner->setObjectName(QStringLiteral("settings_logout_spinner"));

    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The order matters: setLoading picks the tile as index 0 and the spinner box as index 1.
    stack->addWidget(m_tile);
    auto *spinnerBox = new QWidget(this);
    auto *spinnerLayout = new QHBoxLayout(spinnerBox);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    stack->addWidget(spinnerBox);
    ScreenScale::instance().bind(this, [this] {
        m_spinner->setFixedSize(ScreenScale::instance().wi(20), ScreenScale::instance().wi(20));
    });
}

void LogoutTile::setLoading(bool loading)
{
    m_loading = loading;
    auto *stack = static_cast<QStackedLayout *>(layout());
    // keep the height of the tile while the spinner stands in for it
    setMinimumHeight(m_tile->sizeHint().height());
    stack->setCurrentIndex(loading ? 1 : 0);
    update();
}

void LogoutTile::paintEvent(QPaintEvent *)
{
    if (!m_loading)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBorder, 1));
    p.setBrush(kFill);
    const double r = ScreenScale::instance().r(14);
    // A 1px pen is centred on its path. Moving in by half a pixel, so that a 200 wide tile is
    // outlined from 0.5 to 199.5, keeps the whole stroke inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}
