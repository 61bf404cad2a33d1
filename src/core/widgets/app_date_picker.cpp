/*
 * Builds a modal calendar dialog and offers it as a question a coroutine can await. The
 * constructor leads each way of choosing (the calendar's own activation, the OK button) to
 * accept() and the cancel button to reject(). pick() creates the dialog on the heap, lets
 * showDialogFrom() show it and waits for its result code. The date travels apart from that code,
 * through storage that the accepted handler and the coroutine share, so nothing is read from the
 * dialog after the wait.
 */
#include "core/widgets/app_date_picker.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/form_page.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

AppDatePicker::AppDatePicker(QDate initial, QDate first, QDate last, const QColor &accent, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("appDatePicker"));
    setWindowTitle(QStringLiteral("اختر التاريخ"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setStyleSheet(QStringLiteral("#appDatePicker { background: white; }"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 14);
    column->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("اختر التاريخ"), this);
    title->setFont(AppTheme::fixedFont(16, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    column->addWidget(title);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("appDatePickerCalendar"));
    // Arabic names of months and days; the week starts on Saturday as in the region
    m_calendar->setLocale(QLocale(QLocale::Arabic, QLocale::Syria));
    m_calendar->setFirstDayOfWeek(Qt::Saturday);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // The calendar keeps its selection inside this range, so an `initial` outside it shows as the
    // nearest end. If either end is an invalid date, the call changes nothing.
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(initial);
    m_calendar->setFont(AppTheme::fixedFont(14));
    // QCalendarWidget shows Saturday and Sunday in red by default; both get the ordinary text
    // colour here, as red would mark the first two columns of this week.
    QTextCharFormat weekend;
    weekend.setForeground(AppColors::ink);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    QTextCharFormat today;
    today.setForeground(accent);
    today.setFontWeight(QFont::Bold);
    // The format of a single date goes over that of its weekday, so today keeps the accent on a
    // Saturday or Sunday too.
    m_calendar->setDateTextFormat(QDate::currentDate(), today);
    // The navigation bar is reached by the object name Qt gives it inside the calendar. The accent
    // fills both the bar and the selected day, so white text has to stay readable on it.
    m_calendar->setStyleSheet(QStringLiteral(
        "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
        "QCalendarWidget QToolButton { color: white; background: transparent; font-weight: bold; padding: 4px 8px; }"
        "QCalendarWidget QToolButton::menu-indicator { image: none; }"
        "QCalendarWidget QAbstractItemView { selection-background-color: %1; selection-color: white; outline: none; }")
        .arg(accent.name()));
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    // white chevrons for the months, the way back pointing to the start side
    const std::pair<const char *, AppIcon> arrows[] = {{"qt_calendar_prevmonth", AppIcon::chevronStart},
                                                      {"qt_calendar_nextmonth", AppIcon::chevronEnd}};
    for (const auto &[name, icon] : arrows) {
        // These buttons are also found by Qt's internal object names. Where a name is not found,
        // the calendar keeps its standard arrow and the dialog still works.
        if (auto *button = m_calendar->findChild<QToolButton *>(QLatin1String(name))) {
            button->setIcon(AppIcons::icon(icon, Qt::white));
            button->setAccessibleName(icon == AppIcon::chevronStart ? QStringLiteral("الشهر السابق")
                                                                     : QStringLiteral("الشهر التالي"));
        }
    }
    column->addWidget(m_calendar);

    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    cancel->setObjectName(QStringLiteral("appDatePickerCancel"));
    // Push buttons in a dialog are auto-default and take over the default role when they get the
    // focus; without this, tabbing to the cancel button would move that role away from OK.
    cancel->setAutoDefault(false);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px 14px; }"
                                         "QPushButton:focus { background: %2; border-radius: 8px; }")
                              .arg(AppColors::muted.name(), AppColors::hairline.name()));
    auto *ok = new QPushButton(QStringLiteral("موافق"), this);
    ok->setObjectName(QStringLiteral("appDatePickerOk"));
    ok->setDefault(true);
    ok->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px; padding: 8px 18px; }"
                                     "QPushButton:focus { border: 2px solid %2; }")
                          .arg(accent.name(), AppColors::ink.name()));
    for (QPushButton *button : {cancel, ok}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppTheme::fixedFont(14, QFont::Bold));
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);
    // With the focus on the calendar the arrow keys move between days as soon as the dialog opens.
    m_calendar->setFocus();
}

QDate AppDatePicker::selectedDate() const
{
    return m_calendar->selectedDate();
}

// `accent` is taken by value, unlike in the constructor: a reference parameter of a coroutine may
// outlive the object it refers to once the coroutine is suspended.
QCoro::Task<std::optional<QDate>> AppDatePicker::pick(QWidget *context, QDate initial, QDate first, QDate last,
                                                      QColor accent)
{
    auto *picker = new AppDatePicker(initial, first, last, accent);
    QPointer<AppDatePicker> guard(picker);
    // the date is read as the dialog closes, before the navigator deletes it
    auto picked = std::make_shared<QDate>();
    // The lambda and the coroutine each hold a share of `picked`, so the date outlives the dialog.
    // The dialog is the connection's context as well, which ends the connection with it.
    QObject::connect(picker, &QDialog::accepted, picker, [picker, picked] { *picked = picker->selectedDate(); });
    QCoro::Task<int> asking = showDialogFrom(context, picker);
    const int code = co_await asking;
    // `picked` starts as an invalid date and is written only on acceptance, so a cancelled dialog
    // and an accepted one without a date both yield nothing.
    if (code != QDialog::Accepted || !picked->isValid())
        co_return std::nullopt;
    const QDate date = *picked;
    co_return date;
}
