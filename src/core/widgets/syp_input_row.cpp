/*
 * Lays out two labelled line edits side by side, using the caller's edits or creating one wherever
 * null is passed. The constructor runs each through field(), which boxes it with its title and
 * records the title in m_labels. Only then does it hand applyScale() to ScreenScale, because that
 * function needs the layout and the recorded labels. Sizes and fonts are set there alone, so they
 * can be worked out again from the scale.
 */
#include "core/widgets/syp_input_row.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/field_alignment.h"
#include "core/widgets/thousands_separator_input_formatter.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SypInputRow::SypInputRow(QLineEdit *sypController, QLineEdit *rateController, const QColor &color, QWidget *parent)
    : QWidget(parent), m_color(color), m_syp(sypController), m_rate(rateController)
{
    setObjectName(QStringLiteral("sypInputRow"));
    if (!m_syp)
        m_syp = new QLineEdit;
    if (!m_rate)
        m_rate = new QLineEdit;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(field(QStringLiteral("المدفوع سوري"), m_syp, QStringLiteral("sypAmountField")), 1);
    row->addWidget(field(QStringLiteral("سعر الصرف"), m_rate, QStringLiteral("sypRateField")), 1);
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QWidget *SypInputRow::field(const QString &label, QLineEdit *edit, const QString &name)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(label, box);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    m_labels << title;
    // The box now owns the edit, so a caller's edit dies with this row unless it is moved out
    // first.
    edit->setParent(box);
    // A name the caller has already set wins over the default.
    if (edit->objectName().isEmpty())
        edit->setObjectName(name);
    // This only advises on-screen keyboards; the formatter attached below is what drops other
    // characters.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    title->setBuddy(edit);
    ThousandsSeparatorInputFormatter::attach(edit);
    alignFieldToStart(edit);
    column->addWidget(title);
    column->addWidget(edit);
    return box;
}

void SypInputRow::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setSpacing(s.wi(12));
    for (QLabel *label : m_labels) {
        label->setFont(AppTheme::font(11, QFont::Bold));
        // The label's parent is the box made in field(), so this sets the gap between title and
        // edit.
        label->parentWidget()->layout()->setSpacing(s.hi(6));
    }
    // arg() fills the lowest placeholder left, so the order matters: text colour, border, radius,
    // vertical then horizontal padding, focus border.
    const QString sheet = QStringLiteral(
        "QLineEdit { background: white; color: %1; border: 1px solid %2; border-radius: %3px; padding: %4px %5px; }"
        "QLineEdit:focus { border-color: %6; }")
        .arg(AppColors::css(AppColors::ink), AppColors::css(AppColors::hairline))
        .arg(s.ri(10)).arg(s.hi(10)).arg(s.wi(12))
        .arg(AppColors::css(m_color));
    for (QLineEdit *edit : {m_syp, m_rate}) {
        edit->setFont(AppTheme::font(13));
        edit->setStyleSheet(sheet);
    }
}
