#pragma once

#include <QString>

class QWidget;

// The notice that a screen shows the copy saved on this device, because the back end could not
// be reached (or its reply could not be read) and the cache stood in. Each screen keeps one and
// hands it every loaded state: the notice is shown once when the screen goes over to the saved
// copy, not again while it keeps showing one (a pull, a next page), and once more only after the
// back end's own copy was shown in between.
class SavedCopyNotice
{
public:
    // `subject` names what the screen shows ("الفواتير"), for the text below.
    explicit SavedCopyNotice(QString subject);

    // "تعذّر تحديث " and the subject, then ": المعروض نسخة محفوظة قد تكون قديمة".
    static QString textFor(const QString &subject);
    QString text() const { return textFor(m_subject); }

    // A loaded state arrived: `savedCopy` when it holds the cache's copy. Shows the notice (in the
    // error style, as a failure it reports) through `screen` when it is due.
    void update(QWidget *screen, bool savedCopy);
    // Whether the last loaded state was the saved copy and the user has been told.
    bool told() const { return m_told; }

private:
    QString m_subject;
    bool m_told = false;
};
