#pragma once

#include "core/widgets/app_icons.h"

#include <QAbstractButton>
#include <QColor>

// One destination of the rail or of the bottom bar: an icon above its label, drawn in the
// selected or the plain colours; the selected one may stand on a pill-shaped mark.
class NavigationItem : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected)
public:
    struct Style
    {
        QColor color;                 // plain icon (and label, unless labelColor is given)
        QColor labelColor;            // plain label; invalid: `color`
        QColor selectedColor;         // selected icon and label
        QColor mark;                  // behind the selected icon; invalid for none
        double iconSize = 20;         // design units
        double selectedIconSize = 22;
        double labelSize = 8;
        double selectedLabelSize = 9;
        bool selectedLabelBold = true;
    };

    NavigationItem(AppIcon icon, const QString &label, const Style &style, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QString label() const { return text(); }

    QSize sizeHint() const override;
    // Tighter than the size hint, so nine destinations fit a window of the minimum height.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QFont labelFont() const;

    AppIcon m_icon;
    Style m_style;
    bool m_selected = false;
    bool m_keyboardFocus = false;  // the focus ring only for focus that came by keyboard
};
