#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class ProgressSpinner;

// Stands in for a control whose data is still loading: a small spinner and a muted text in a
// white box with a hairline border.
class LoadingPlaceholder : public QWidget
{
    Q_OBJECT
public:
    LoadingPlaceholder(const QString &text, const QColor &color, QWidget *parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyScale();

    QColor m_color;
    ProgressSpinner *m_spinner;
    QLabel *m_label;
};
