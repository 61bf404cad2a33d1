#pragma once

#include <QColor>
#include <QWidget>

class ProgressSpinner;

// The last row of a list while a next page may follow: a centred spinner with space around.
class PaginationLoader : public QWidget
{
    Q_OBJECT
public:
    explicit PaginationLoader(const QColor &color, QWidget *parent = nullptr);

    ProgressSpinner *spinner() const { return m_spinner; }

private:
    void applyScale();

    ProgressSpinner *m_spinner;
};
