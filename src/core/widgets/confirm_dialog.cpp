/*
 * Builds a right-to-left modal question whose two buttons go straight to QDialog's reject() and
 * accept(). For a dialog kept open while its action runs, setBusy() swaps the confirm label for a
 * spinner and disables both buttons, then undoes this. The label is kept in m_confirmText
 * meanwhile, because the button's own text is empty while busy.
 */
#include "core/widgets/confirm_dialog.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "kit/ui/progress_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(const QString &title, const QString &text, const QString &confirmText,
                             const QColor &confirmColor, const QString &cancelText, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    // by its class: the callers give the dialog names of their own
    // (a thin border sets it off from white cards under it where no window frame does)
    setStyleSheet(QStringLiteral("ConfirmDialog { background: white; border: 1px solid %1; }")
                      .arg(AppColors::hairline.darker(120).name()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("confirmDialogTitle"));
    // Plain text shows a caller's `<` or `&` literally; left to itself, QLabel would guess whether
    // the string is rich text.
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(AppTheme::fixedFont(17, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    column->addWidget(heading);

    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("confirmDialogText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(AppTheme::fixedFont(14));
    m_text->setStyleSheet(QStringLiteral("color: #4B5064;"));
    column->addWidget(m_text);
    column->addSpacing(6);

    m_cancel = new QPushButton(cancelText, this);
    m_cancel->setObjectName(QStringLiteral("confirmDialogCancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    // Not auto-default, so confirm stays the dialog's default button even while cancel has the
    // focus.
    m_cancel->setAutoDefault(false);
    m_cancel->setStyleSheet(QStringLiteral(
        "QPushButton { color: %1; background: transparent; border: none; padding: 8px 14px; }"
        "QPushButton:focus { background: %2; border-radius: 8px; }").arg(AppColors::muted.name(), AppColors::hairline.name()));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_confirm = new QPushButton(confirmText, this);
    m_confirm->setObjectName(QStringLiteral("confirmDialogConfirm"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    m_confirm->setDefault(true);
    m_confirm->setFont(AppTheme::fixedFont(14, QFont::Bold));
    m_confirm->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: %1; border: none; border-radius: 8px; padding: 8px 18px; }"
        "QPushButton:focus { border: 2px solid %2; }").arg(confirmColor.name(), AppColors::ink.name()));
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    m_cancel->setFont(AppTheme::fixedFont(14, QFont::Bold));

    // the answers at the end of the reading direction: cancel, then the action
    auto *row = new QHBoxLayout;
    // Laid out right to left, the stretch takes the right side, then come cancel and, at the far
    // left, confirm.
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_confirm);
    column->addLayout(row);
    setMinimumWidth(380);
    m_confirm->setFocus();
}

QString ConfirmDialog::text() const { return m_text->text(); }

void ConfirmDialog::setBusy(bool busy)
{
    // A second setBusy(true) must stop here: it would save the already emptied label into
    // m_confirmText and lose the real one.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        m_confirmText = m_confirm->text();
        // the button keeps its width: the spinner stands where the label was
        m_confirm->setMinimumWidth(m_confirm->width());
        m_confirm->setText(QString());
        // Made on the first busy spell and reused after it; as a child of the button it is deleted
        // with it.
        if (!m_spinner)
            m_spinner = new ProgressSpinner(Qt::white, 2, m_confirm);
        // Leaves 8 px above and below: a button 100 wide and 40 high gets a 24 px spinner at (38,
        // 8). At 20 high the floor of 12 applies, 4 px from the top.
        const int side = std::max(12, m_confirm->height() - 16);
        m_spinner->setGeometry((m_confirm->width() - side) / 2, (m_confirm->height() - side) / 2, side, side);
        m_spinner->show();
    } else {
        m_confirm->setText(m_confirmText);
        if (m_spinner)
            m_spinner->hide();
    }
    // m_confirmText holds the label in both directions, so assistive tools still have a name while
    // the visible text is empty.
    m_confirm->setAccessibleName(m_confirmText);
    m_confirm->setAccessibleDescription(busy ? QStringLiteral("جارٍ التنفيذ…") : QString());
    m_confirm->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
}
