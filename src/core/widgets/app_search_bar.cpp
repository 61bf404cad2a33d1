/*
 * Builds a search field from an icon and a frameless QLineEdit side by side, over a rounded box
 * that the widget paints itself. Typing goes from the line edit to the stored callback and then to
 * textChanged, while applyScale sets the margins, font and height for the current screen scale.
 */
#include "core/widgets/app_search_bar.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/field_alignment.h"
#include "core/widgets/icon_view.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

AppSearchBar::AppSearchBar(const QString &hint, std::function<void(const QString &)> onChanged,
                           std::optional<QColor> fillColor, QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged)), m_fill(fillColor.value_or(AppColors::shellBackground))
{
    setObjectName(QStringLiteral("appSearchBar"));
    m_icon = new IconView(AppIcon::search, AppColors::muted, 20, this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("appSearchField"));
    m_field->setPlaceholderText(hint);
    m_field->setFrame(false);
    QPalette pal = m_field->palette();
    // The line edit's own background has to be see-through, or it would cover the filled box
    // painted behind it.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::PlaceholderText, AppColors::muted);
    pal.setColor(QPalette::Text, AppColors::ink);
    m_field->setPalette(pal);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus given to the bar lands in the line edit.
    setFocusProxy(m_field);
    // the user's own edits only, as a program that sets the text already knows it
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_onChanged)
            m_onChanged(text);
        Q_EMIT textChanged(text);
    });
    // The layout has to exist before applyScale runs, since that sets the margins through
    // layout().
    auto *row = new QHBoxLayout(this);
    row->addWidget(m_icon);
    row->addWidget(m_field, 1);
    alignFieldToStart(m_field);
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QString AppSearchBar::text() const { return m_field->text(); }

void AppSearchBar::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setContentsMargins(s.wi(12), 0, s.wi(12), 0);
    layout()->setSpacing(s.wi(8));
    m_field->setFont(AppTheme::font(12));
    setFixedHeight(s.hi(44));
    // paintEvent reads the corner radius afresh, so a new scale needs a repaint even if the size
    // stays the same.
    update();
}

void AppSearchBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    const double radius = ScreenScale::instance().r(10);
    drawRoundedBox(painter, QRectF(rect()), radius);
}
