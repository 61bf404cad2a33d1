/*
 * Lets assistive technology press painted widgets, using a process-wide table from widget to
 * callback. setAccessiblePress() fills the table and installs a factory that gives listed widgets
 * a PressableAccessible. Its role, action names and press look the widget up each time, so a
 * replaced or removed callback takes effect on an interface already made.
 */
#include "kit/ui/accessible_press.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

QHash<const QObject *, std::function<void()>> &pressActions()
{
    static QHash<const QObject *, std::function<void()>> actions;
    return actions;
}

// Whether a modal dialog over the widget's window keeps a click from reaching it: a press through
// the accessibility interface must not reach it either.
bool blockedByDialog(const QWidget *widget)
{
    const QWidget *modal = QApplication::activeModalWidget();
    // A dialog does not block itself or the widgets inside it.
    if (!modal || modal == widget->window() || modal->isAncestorOf(widget))
        return false;
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    // a window-modal dialog blocks the windows it was opened over, down to the main one
    for (const QWidget *owner = modal->parentWidget(); owner; owner = owner->window()->parentWidget()) {
        // For dialog B opened over dialog A over main window M, the walk meets A and then M, so
        // widgets in both are blocked, while an unrelated window is not.
        if (owner->window() == widget->window())
            return true;
    }
    return false;
}

class PressableAccessible : public QAccessibleWidget
{
public:
    explicit PressableAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QAccessible::Role role() const override
    {
        return pressActions().contains(object()) ? QAccessible::Button : QAccessibleWidget::role();
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Placed ahead of the base class's actions, so a client that takes the first one presses.
        if (pressActions().contains(object()))
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        // copied first: the press may delete the widget and with it the entry
        const std::function<void()> press = pressActions().value(object());
        // value() gives an empty function once the entry is removed, and calling that would throw.
        if (press && widget()->isEnabled() && !blockedByDialog(widget()))
            press();
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        // This only reports the key; nothing in this class reacts to it.
        if (actionName == pressAction())
            return {QStringLiteral("Return")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }
};

QAccessibleInterface *pressableFactory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && pressActions().contains(object))
        return new PressableAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

void setAccessiblePress(QWidget *widget, std::function<void()> press)
{
    static const bool installed = [] {
        QAccessible::installFactory(pressableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    const QObject *key = widget;
    const bool known = pressActions().contains(key);
    pressActions().insert(key, std::move(press));
    // Replacing a callback keeps the existing connection. The entry goes with the widget, so a
    // later object at the same address does not become pressable.
    if (!known)
        QObject::connect(widget, &QObject::destroyed, [key] { pressActions().remove(key); });
}

void removeAccessiblePress(QWidget *widget)
{
    // An interface already made stays and answers with the base class's role and actions from here
    // on.
    pressActions().remove(widget);
}

bool hasAccessiblePress(const QWidget *widget)
{
    return pressActions().contains(widget);
}
