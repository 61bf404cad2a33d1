#include "core/widgets/saved_copy_notice.h"

#include "core/widgets/responsive_layout.h"
#include "core/widgets/ui_helpers.h"

#include <QWidget>

SavedCopyNotice::SavedCopyNotice(QString subject) : m_subject(std::move(subject)) {}

QString SavedCopyNotice::textFor(const QString &subject)
{
    return QStringLiteral("تعذّر تحديث ") + subject + QStringLiteral(": المعروض نسخة محفوظة قد تكون قديمة");
}

void SavedCopyNotice::update(QWidget *screen, bool savedCopy)
{
    if (!savedCopy) {
        m_told = false;
        return;
    }
    // a screen not yet in a window cannot show it: the next state tells instead
    if (m_told || !screen || !ResponsiveLayout::rootWindow(screen))
        return;
    m_told = true;
    showAppSnackBar(screen, text(), true);
}
