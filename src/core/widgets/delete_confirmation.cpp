/*
 * Builds a two-button dialog, hands it to the context's Navigator and suspends until the awaited
 * result code arrives. The buttons return no answer themselves: they close the dialog with
 * reject() or accept(), and the code that comes back is turned into the bool.
 */
#include "core/widgets/delete_confirmation.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "kit/navigation/navigator.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<bool> confirmDeletion(QWidget *context, QString title, QString text)
{
    Navigator *navigator = Navigator::of(context);
    // Without a navigator nothing is shown, and the caller gets the same false as for a cancelled
    // question.
    if (!navigator)
        co_return false;
    // The top-level window, not `context` itself, becomes the dialog's parent.
    QWidget *owner = context ? context->window() : nullptr;
    auto *dialog = new QDialog(owner);
    dialog->setObjectName(QStringLiteral("delete_confirmation"));
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, dialog);
    heading->setFont(AppTheme::fixedFont(16, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    layout->addWidget(heading);
    auto *body = new QLabel(text, dialog);
    body->setWordWrap(true);
    body->setFont(AppTheme::fixedFont(14));
    layout->addWidget(body);
    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
    cancel->setObjectName(QStringLiteral("delete_confirmation_cancel"));
    auto *confirm = new QPushButton(QStringLiteral("حذف"), dialog);
    confirm->setObjectName(QStringLiteral("delete_confirmation_confirm"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: bold; }").arg(AppColors::red.name()));
    cancel->setDefault(true);  // Enter alone never deletes
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(confirm);
    layout->addLayout(row);
    dialog->setMinimumWidth(360);
    QCoro::Task<int> shown = navigator->showDialog(dialog);
    const int code = co_await shown;
    // Any code other than Accepted, which the confirm button sets, counts as a no. Nothing after
    // the await touches `context`, so this step does not need it alive.
    co_return code == QDialog::Accepted;
}
