#pragma once

#include "core/widgets/app_colors.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// A small bar chart painted in one widget: one column per bar, every bar standing on one base
// line, its label under it; no axis and no figures. The first bar stands at the start edge (the
// right one, right to left). Lengths are design units, scaled like the rest of the screen.
// A bar of a negative height hangs below the base line (a loss): the base line then rises by the
// deepest such bar, so the band holds the tallest bar above it and the deepest below together.
//
// Columns either share the width evenly (a chart that fits its box) or are packed from the start
// edge at their own width, so the chart is as wide as its bars and scrolls in a scroll area. A
// painted chart has no child widgets: its accessible description says every bar, and each bar is
// an accessible item of its own with its label and value.
class BarChart : public QWidget
{
    Q_OBJECT
public:
    struct Bar
    {
        double height = 0;     // design units above the base line; below it when negative
        QColor color;
        QString label;
        bool boldLabel = false;
        QString spokenValue;   // what a screen reader says for the bar beside its label
        QString spokenName;    // said in place of the label when it is only a short form of it
        bool operator==(const Bar &) const = default;
    };

    enum class Columns { shareWidth, packed };

    struct Style
    {
        Columns columns = Columns::shareWidth;
        double bandHeight = 100;  // the room above the base line (the tallest bar's height)
        double barWidth = 0;      // 0: the column's width less the side gaps
        double sideGap = 4;       // on each side of a bar in its column
        double labelGap = 8;      // between the base line and the labels
        double labelSize = 10;
        bool labelsBold = false;
        bool shrinkLabels = false;  // a label wider than its column is drawn smaller, else cut
        double radius = 4;
        QColor labelColor = AppColors::muted;
    };

    explicit BarChart(const Style &style, QWidget *parent = nullptr);

    void setBars(QList<Bar> bars);
    const QList<Bar> &bars() const { return m_bars; }
    const Style &style() const { return m_style; }

    // Where bar `index` is drawn, in the widget's coordinates (an empty rectangle for none).
    QRectF barRect(int index) const;
    // The base line's height in the widget (logical pixels from the top).
    double baseLine() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Column
    {
        double x = 0;      // left edge, left to right
        double width = 0;
    };
    QList<Column> columns() const;
    double packedColumnWidth(const Bar &bar) const;
    QFont labelFont(const Bar &bar) const;
    int chartHeight() const;
    void describe();

    Style m_style;
    QList<Bar> m_bars;
};
