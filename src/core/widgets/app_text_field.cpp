/*
 * Stacks a label, a line edit and an initially hidden error line in one column and restyles them
 * through ScreenScale. The constructor builds the children and the layout, then binds applyScale,
 * which sets the spacing, the fonts and the field's style sheet. setErrorText drives both the
 * error line and the "hasError" property that this style sheet reads for the border. The text
 * getters read the child widgets, so no second copy of the state has to be kept in step.
 */
#include "core/widgets/app_text_field.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/field_alignment.h"
#include "kit/ui/screen_scale.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

AppTextField::AppTextField(const QString &label, const QString &hint, QLineEdit *controller,
                           Qt::InputMethodHints keyboardType, int maxLines, QWidget *parent)
    : QWidget(parent)
{
    Q_UNUSED(maxLines);
    setObjectName(QStringLiteral("appTextField"));
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("appTextFieldLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::ink)));

    m_field = controller ? controller : new QLineEdit;
    m_field->setParent(this);
    if (m_field->objectName().isEmpty())
        m_field->setObjectName(QStringLiteral("appTextFieldInput"));
    m_field->setPlaceholderText(hint);
    // ImhNone leaves alone the hints a caller's own field may already carry.
    if (keyboardType != Qt::ImhNone)
        m_field->setInputMethodHints(keyboardType);
    m_label->setBuddy(m_field);
    setFocusProxy(m_field);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("appTextFieldError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::red)));
    m_error->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_label);
    column->addWidget(m_field);
    column->addWidget(m_error);
    alignFieldToStart(m_field);
    // applyScale dereferences layout() and all three children, so the binding comes after they
    // exist.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QString AppTextField::text() const { return m_field->text(); }
QString AppTextField::label() const { return m_label->text(); }
// isHidden() looks at the label's own flag, not at whether the form is on screen, so an error set
// before the form is shown is still reported.
QString AppTextField::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

void AppTextField::setErrorText(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_field->setProperty("hasError", !error.isEmpty());
    // the border follows the property only after a re-polish
    m_field->style()->unpolish(m_field);
    m_field->style()->polish(m_field);
}

void AppTextField::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setSpacing(s.hi(6));
    m_label->setFont(AppTheme::font(12, QFont::Bold));
    m_field->setFont(AppTheme::font(13));
    m_error->setFont(AppTheme::font(11));
    // The first arg() call fills %1 to %3 and the later ones take the lowest marker left, so their
    // order matters. The focus and error rules weigh the same; the error rule stands last so that
    // a focused field with an error stays red.
    m_field->setStyleSheet(QStringLiteral(
        "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: %5px %6px; }"
        "QLineEdit:focus { border-color: %2; }"
        "QLineEdit[hasError=\"true\"] { border-color: %7; }")
        .arg(AppColors::css(AppColors::pageBackground), AppColors::css(AppColors::ink),
             AppColors::css(AppColors::hairline))
        .arg(s.ri(10)).arg(s.hi(10)).arg(s.wi(12))
        .arg(AppColors::css(AppColors::red)));
}
