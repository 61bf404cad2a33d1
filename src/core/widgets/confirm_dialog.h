#pragma once

#include <QColor>
#include <QDialog>

class ProgressSpinner;
class QLabel;
class QPushButton;

// A question with two answers: the title in bold, the text, a plain cancel button and a confirm
// button in the given colour. Confirm closes it Accepted; cancel, Escape or the window's close
// Rejected. Open it with Navigator::showDialog and await the result.
class ConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    ConfirmDialog(const QString &title, const QString &text, const QString &confirmText,
                  const QColor &confirmColor, const QString &cancelText = QStringLiteral("إلغاء"),
                  QWidget *parent = nullptr);

    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString text() const;

    // For a dialog that stays open while its action runs: both answers take no press, and a
    // white spinner takes the confirm label's place, as on a form's save button.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    QString m_confirmText;
    bool m_busy = false;
    ProgressSpinner *m_spinner = nullptr;
    QLabel *m_text;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};
