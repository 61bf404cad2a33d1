#pragma once

#include <QLineEdit>

// A line edit aligns its text by the text's own direction, so a number or a Latin name sits at the
// left of a right-to-left form. Align every field to the start of its layout instead.
inline void alignFieldToStart(QLineEdit *field)
{
    const Qt::Alignment side = field->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    field->setAlignment(side | Qt::AlignAbsolute | Qt::AlignVCenter);
}
