/*
 * Builds a right-to-left modal dialog whose button calls accept(), and overrides the key and close
 * handlers so that Escape and a close request do not reject it.
 */
#include "app/session_expired_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// CustomizeWindowHint turns off the default title bar hints, so with only the title asked for, no
// close button is requested.
SessionExpiredDialog::SessionExpiredDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("session_expired_dialog"));
    setWindowTitle(QStringLiteral("انتهت جلستك"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);

    auto *title = new QLabel(QStringLiteral("انتهت جلستك"), this);
    title->setObjectName(QStringLiteral("session_expired_title"));
    QFont titleFont = title->font();
    // For example, 14 pixels become 16.8, rounded to 17, while 10 points become 12.
    titleFont.setBold(true);
    // a fifth larger than the text; the theme gives its fonts in pixels, which have no point size
    if (titleFont.pixelSize() > 0)
        titleFont.setPixelSize(qRound(titleFont.pixelSize() * 1.2));
    else
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *text = new QLabel(QStringLiteral("انتهت صلاحية الجلسة. سيتم إعادة تسجيل الدخول."), this);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *ok = new QPushButton(QStringLiteral("حسناً"), this);
    ok->setObjectName(QStringLiteral("session_expired_ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *row = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which puts the button at the row's end:
    // the left side in this right-to-left layout.
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
    setMinimumWidth(340);
}

void SessionExpiredDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog answers Escape with reject(), so the key must not reach it. Other keys do, and Enter
    // still presses the default button.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

// result() stays Rejected until accept() sets it, so an earlier close request never reaches
// QDialog's handler, which would reject the dialog.
void SessionExpiredDialog::closeEvent(QCloseEvent *event)
{
    // Only the button closes it (the window manager's close is refused).
    if (result() != QDialog::Accepted)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
