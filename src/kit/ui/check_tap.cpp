#include "kit/ui/check_tap.h"

#include <QAbstractButton>
#include <QSignalBlocker>

void onCheckTap(QAbstractButton *button, QObject *context, std::function<void()> tap)
{
    QObject::connect(button, &QAbstractButton::toggled, context, [button, tap = std::move(tap)](bool checked) {
        setCheckedQuietly(button, !checked);
        // copied first: the tap may rebuild the button and with it this connection
        const std::function<void()> run = tap;
        run();
    });
}

void setCheckedQuietly(QAbstractButton *button, bool checked)
{
    const QSignalBlocker quiet(button);
    button->setChecked(checked);
}
