#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// A labelled form field: the label in bold above a filled single-line field. The border is a
// hairline when idle, ink when focused and red while an error is shown. It validates nothing
// itself; the form sets and clears the error.
class AppTextField : public QWidget
{
    Q_OBJECT
public:
    // `controller` is the caller's field (reparented here; it lives as long as this widget);
    // null makes one. `keyboardType` is given to the field as input method hints. Only one line
    // is supported (`maxLines` 1), the one size the forms use.
    AppTextField(const QString &label, const QString &hint, QLineEdit *controller = nullptr,
                 Qt::InputMethodHints keyboardType = Qt::ImhNone, int maxLines = 1, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_field; }
    QString text() const;
    QString label() const;

    // Shows `error` under the field in red (an empty text clears it).
    void setErrorText(const QString &error);
    QString errorText() const;

private:
    void applyScale();

    QLabel *m_label;
    QLineEdit *m_field;
    QLabel *m_error;
};
