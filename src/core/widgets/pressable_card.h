#pragma once

#include <QWidget>

// A card that acts as a button, painted by its subclass: it takes the keyboard focus, knows
// whether it is pressed or hovered (repainting as either changes), and emits `clicked` on a
// click, Enter or Space. It also measures from the start side of a right-to-left layout.
class PressableCard : public QWidget
{
    Q_OBJECT
public:
    explicit PressableCard(QWidget *parent = nullptr);

    // A card that opens nothing where it is shown (a row of a report): no hand cursor and no
    // press action for a screen reader; it still takes the focus, so its texts can be read.
    void setPressable(bool pressable);

    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void clicked();

protected:
    // `logical` measured from the start side; the rectangle on screen.
    QRectF visual(const QRectF &logical) const;
    // The start and end sides as absolute alignments.
    Qt::Alignment start() const;
    Qt::Alignment end() const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_pressed = false;
    bool m_hovered = false;
};
