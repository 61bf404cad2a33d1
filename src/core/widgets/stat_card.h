#pragma once

#include "core/widgets/app_icons.h"

#include <QWidget>

class QLabel;
class IconView;
class FitValueLine;

// A dashboard figure: an icon on a tinted tile, a title, and the value with its unit on one
// line that shrinks as a whole to fit the card's width.
class StatCard : public QWidget
{
    Q_OBJECT
public:
    StatCard(const QString &title, const QString &value, const QString &unit, AppIcon icon, const QColor &iconColor,
             const QColor &iconBackground, QWidget *parent = nullptr);

    QString title() const;
    QString value() const;
    QString unit() const;
    void setValue(const QString &value, const QString &unit);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyScale();

    QWidget *m_tile;
    IconView *m_icon;
    QColor m_iconBackground;
    QLabel *m_title;
    FitValueLine *m_valueLine;
};
