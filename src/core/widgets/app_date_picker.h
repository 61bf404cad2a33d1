#pragma once

#include <QDate>
#include <QDialog>
#include <QCoro/QCoroTask>

#include <optional>

class QCalendarWidget;

// A date picker in Arabic: a month calendar (Arabic month and day names, Saturday first, right
// to left) between `first` and `last`, with "إلغاء" and "موافق". Double-click or Enter on a day
// picks it as well.
class AppDatePicker : public QDialog
{
    Q_OBJECT
public:
    AppDatePicker(QDate initial, QDate first, QDate last, const QColor &accent, QWidget *parent = nullptr);

    QCalendarWidget *calendar() const { return m_calendar; }
    QDate selectedDate() const;

    // Opens the picker over whatever shows `context` and yields the picked date, or nothing when
    // it was cancelled.
    static QCoro::Task<std::optional<QDate>> pick(QWidget *context, QDate initial, QDate first, QDate last,
                                                  QColor accent);

private:
    QCalendarWidget *m_calendar;
};
