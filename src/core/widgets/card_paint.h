#pragma once

#include "core/widgets/app_colors.h"

#include <QColor>

class QWidget;

// Paints the application's card on a widget: its whole rectangle rounded by `radius` design units,
// filled, with a one-pixel border drawn on the pixel centres so it stays crisp. Call it first
// in the widget's paintEvent.
void paintCard(QWidget *widget, double radius, const QColor &fill = Qt::white,
               const QColor &border = AppColors::hairline);
