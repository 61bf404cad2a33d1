/*
 * Builds a labelled line edit for a dark background, with an eye button laid over it for
 * passwords. The _isObscured flag decides echo mode, icon and tooltip through applyObscured(),
 * while applySizes() redoes fonts, height and style for the current scale. Enter is caught by an
 * event filter on the inner edit and goes to the submit action if there is one.
 */
#include "features/auth/presentation/widgets/auth_input_field.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/design_fonts.h"
#include "core/widgets/field_alignment.h"
#include "kit/ui/screen_scale.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

AuthInputField::AuthInputField(const QString &label, const QString &hint, AppIcon icon, bool isPassword,
                               std::function<void()> onSubmit, QWidget *parent)
    : QWidget(parent), m_isPassword(isPassword), _isObscured(isPassword),
      m_onSubmit(std::move(onSubmit))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_label = new QLabel(label, this);
    setTextColor(m_label, AppColors::withAlpha(Qt::white, 0.75));
    layout->addWidget(m_label);

    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(hint);
    m_edit->addAction(AppIcons::icon(icon, QColor(255, 255, 255, 150)), QLineEdit::LeadingPosition);
    // Key presses go to the inner edit and not to this widget, so the filter is what lets
    // eventFilter() see Enter.
    m_edit->installEventFilter(this);
    alignFieldToStart(m_edit);
    layout->addWidget(m_edit);

    if (m_isPassword) {
        // A child of the edit and in no layout, so applySizes() has to size and place it by hand.
        m_eye = new QToolButton(m_edit);
        m_eye->setObjectName(QStringLiteral("password_toggle"));
        m_eye->setCursor(Qt::PointingHandCursor);
        m_eye->setAutoRaise(true);
        // Clicking the eye leaves the cursor in the edit, and Tab skips the button.
        m_eye->setFocusPolicy(Qt::NoFocus);
        m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        connect(m_eye, &QToolButton::clicked, this, [this] {
            _isObscured = !_isObscured;
            applyObscured();
        });
        applyObscured();
    }
    // Bound after the eye exists, since applySizes() chooses the padding by whether there is one.
    ScreenScale::instance().bind(this, [this] { applySizes(); });
}

QString AuthInputField::text() const
{
    return m_edit->text();
}

void AuthInputField::applyObscured()
{
    m_edit->setEchoMode(_isObscured ? QLineEdit::Password : QLineEdit::Normal);
    if (m_eye) {
        // A crossed-out eye while hidden, an open eye while shown.
        m_eye->setIcon(AppIcons::icon(_isObscured ? AppIcon::visibilityOff : AppIcon::visibility,
                                      QColor(255, 255, 255, 170)));
        // The text names what a click will do, not the present state: while hidden it offers to
        // show the password.
        const QString what = _isObscured ? QStringLiteral("إظهار كلمة المرور") : QStringLiteral("إخفاء كلمة المرور");
        m_eye->setToolTip(what);
        m_eye->setAccessibleName(what);
    }
}

void AuthInputField::applySizes()
{
    auto &s = ScreenScale::instance();
    m_label->setFont(AppTheme::font(12, QFont::Medium));
    m_edit->setFont(AppTheme::font(13));
    const int height = qMax(40, s.hi(50));
    m_edit->setFixedHeight(height);
    const int radius = s.ri(12);
    // Keeps long text from running under the eye. At a height of 50 the eye is 42 wide and starts
    // at 4, so it ends at 46, inside the padding of 50.
    const int padEnd = m_eye ? height : s.wi(12);
    m_edit->setStyleSheet(QStringLiteral(
        "QLineEdit { background: rgba(255, 255, 255, 0.08); color: white;"
        " border: 1px solid rgba(255, 255, 255, 0.16); border-radius: %1px;"
        " padding-left: %2px; padding-right: 6px; lineedit-password-character: 8226; }"
        "QLineEdit:focus { border: 1.5px solid %3; }")
        .arg(radius).arg(padEnd).arg(AppColors::amber.name()));
    if (m_eye) {
        const int side = height - 8;
        m_eye->setIconSize(QSize(side / 2 + 4, side / 2 + 4));
        m_eye->setFixedSize(side, side);
        // The field's end side is its left in a right-to-left layout.
        m_eye->move(4, (height - side) / 2);
    }
    // The sheet above sets no placeholder colour of its own; the palette asks for a fainter white
    // than the typed text.
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 90));
    m_edit->setPalette(pal);
}

bool AuthInputField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the one on the number pad.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_onSubmit)
                m_onSubmit();
            else if (!m_isPassword)
                focusNextChild();  // the "next" action of a non-password field
            // The key is consumed even when nothing ran, as in a password field without an action,
            // so the edit never handles it and does not emit returnPressed.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
