#pragma once

#include "core/widgets/app_icons.h"

#include <QAbstractButton>

class ProgressSpinner;

// A flat button that is only an icon (close, back), drawn at 80 % of its box. Busy (a request it
// started runs), a spinner in its colour takes the icon's place and it takes no press.
class IconButton : public QAbstractButton
{
    Q_OBJECT
public:
    IconButton(AppIcon icon, const QColor &color, QWidget *parent = nullptr);

    AppIcon appIcon() const { return m_icon; }

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppIcon m_icon;
    QColor m_color;
    bool m_busy = false;
    ProgressSpinner *m_spinner = nullptr;
};
