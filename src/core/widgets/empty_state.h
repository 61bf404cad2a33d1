#pragma once

#include "core/widgets/app_icons.h"

#include <QWidget>

class QLabel;
class IconView;

// An empty list: a large muted icon and the message, centred.
class EmptyState : public QWidget
{
    Q_OBJECT
public:
    EmptyState(const QString &message, AppIcon icon, QWidget *parent = nullptr);
    // An icon of the caller's own, drawn as it comes.
    EmptyState(const QString &message, const QIcon &icon, QWidget *parent = nullptr);

    QString message() const;

private:
    void build(const QString &message);
    void applyScale();

    IconView *m_icon = nullptr;
    QLabel *m_message = nullptr;
};
