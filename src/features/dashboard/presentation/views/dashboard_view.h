#pragma once

#include <QWidget>

// The navigation shell shown to a signed-in user.
class DashboardView : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardView(QWidget *parent = nullptr);
};
