#pragma once

#include <QAbstractButton>

#include <functional>

// The add action of a title bar: "+ إضافة" in bold white on a translucent white pill, with 12
// units of space on its left.
class AppBarAddButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AppBarAddButton(std::function<void()> onPressed, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF pillRect() const;

    std::function<void()> m_onPressed;
};
