/*
 * Centres a spinner in a column layout, with its size and margins set by applyScale() through the
 * ScreenScale binding.
 */
#include "core/widgets/pagination_loader.h"

#include "kit/ui/progress_spinner.h"
#include "kit/ui/screen_scale.h"

#include <QVBoxLayout>

PaginationLoader::PaginationLoader(const QColor &color, QWidget *parent)
    : QWidget(parent), m_spinner(new ProgressSpinner(color, 2, this))
{
    setObjectName(QStringLiteral("paginationLoader"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_spinner, 0, Qt::AlignCenter);
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

void PaginationLoader::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setContentsMargins(0, s.hi(20), 0, s.hi(20));
    // The width scale is used for both sides, so the spinner stays square.
    m_spinner->setFixedSize(s.wi(24), s.wi(24));
}
