#include "features/dashboard/presentation/views/dashboard_view.h"

#include <QLabel>
#include <QVBoxLayout>

DashboardView::DashboardView(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF4, 0xFF));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("لوحة التحكم"), this);
    title->setObjectName(QStringLiteral("dashboard_title"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    title->setFont(f);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
}
