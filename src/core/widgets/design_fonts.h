#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// Fonts given in design units, kept on the widget so they can be applied again when the screen
// scale changes: the details pages build their columns from such labels and buttons.

// Gives `widget` the Cairo font of `designSize` (bold or not) and remembers it.
void setDesignFont(QWidget *widget, double designSize, bool bold);
// Applies again the remembered font of every widget below `root`.
void applyDesignFonts(QWidget *root);
// Gives `widget` the text colour `color` through its palette, in every state, whatever the
// background it sits on.
void setTextColor(QWidget *widget, const QColor &color);
// `label` as plain text in `color` on no background, with its design font.
QLabel *designLabel(QLabel *label, double designSize, bool bold, const QColor &color);
QLabel *designLabel(const QString &text, double designSize, bool bold, const QColor &color, QWidget *parent);
