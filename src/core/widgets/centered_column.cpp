#include "core/widgets/centered_column.h"

#include <QHBoxLayout>

CenteredColumn::CenteredColumn(QWidget *content, int maxWidth, QWidget *parent) : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("centeredColumn"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    content->setMaximumWidth(maxWidth);
    row->addStretch(1);
    // the content takes what it may; the stretches only what is left beyond its maximum
    row->addWidget(content, 1000);
    row->addStretch(1);
}
