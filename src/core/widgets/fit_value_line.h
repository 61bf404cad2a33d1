#pragma once

#include "core/widgets/app_colors.h"

#include <QFont>
#include <QWidget>

// A figure and its unit on one line, aligned at their foot, scaled down as one to fit the
// width (never up). Right to left the figure starts at the start edge and the unit follows it.
class FitValueLine : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        double valueSize = 16;   // design units
        QFont::Weight valueWeight = QFont::Bold;
        QColor valueColor = AppColors::ink;
        double unitSize = 9;
        QColor unitColor = AppColors::muted;
        bool centred = false;    // else at the start edge
    };

    FitValueLine(QString value, QString unit, const Look &look, QWidget *parent = nullptr);

    void set(QString value, QString unit);
    QString value() const { return m_value; }
    QString unit() const { return m_unit; }
    const Look &look() const { return m_look; }
    void setValueColor(const QColor &color);

    // The factor the line is drawn at (1 when it fits).
    double fitFactor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyScale();
    void speak();
    double naturalWidth() const;

    QString m_value;
    QString m_unit;
    Look m_look;
    QFont m_valueFont;
    QFont m_unitFont;
    int m_gap = 4;
};
