#pragma once

#include <QWidget>

// Holds `content` at the window's full width up to `maxWidth` logical pixels, centred beyond it,
// so a form or a list of settings does not stretch across a wide desktop window.
class CenteredColumn : public QWidget
{
    Q_OBJECT
public:
    CenteredColumn(QWidget *content, int maxWidth, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }

private:
    QWidget *m_content;
};
