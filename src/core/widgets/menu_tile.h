#pragma once

#include "core/widgets/app_icons.h"

#include <QAbstractButton>
#include <QColor>

class IconView;
class QLabel;

// One entry of a menu or settings list: an icon (on a tinted square when a tint is given), a bold
// title above a small grey subtitle and, when asked, a forward arrow. A press runs `clicked`; the
// tile takes the keyboard focus (Space, Enter) and its accessible name is its title.
class MenuTile : public QAbstractButton
{
    Q_OBJECT
public:
    struct Style
    {
        QColor iconColor;
        QColor iconTint;                          // invalid: the icon stands alone
        QColor titleColor{0x1A, 0x1A, 0x2E};
        QColor subtitleColor{0x9A, 0x9F, 0xB0};
        QColor arrowColor{0x9A, 0x9F, 0xB0};
        QColor background = Qt::white;
        QColor border{0xEE, 0xF0, 0xF8};          // invalid: no border
        double radius = 16;                       // design units; 0 for square corners
        double iconSize = 24;                     // design units
        double titleSize = 13;
        double subtitleSize = 10;
        bool showArrow = true;
    };

    MenuTile(AppIcon icon, const QString &title, const QString &subtitle, const Style &style, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    void applyScale();

    Style m_style;
    QWidget *m_tile;
    IconView *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    IconView *m_arrow = nullptr;
    bool m_keyboardFocus = false;  // the focus ring only for focus that came by keyboard
};
