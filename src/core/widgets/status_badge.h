#pragma once

#include <QColor>
#include <QWidget>

// A small pill with a bold text: a strong colour on a pale tint of it (paid, unpaid, ...).
class StatusBadge : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor color READ color)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor)
public:
    StatusBadge(const QString &text, const QColor &color, const QColor &backgroundColor, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    QColor backgroundColor() const { return m_background; }
    void setColors(const QColor &color, const QColor &backgroundColor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    QColor m_background;
};
