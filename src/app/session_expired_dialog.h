#pragma once

#include <QDialog>

// The modal notice that the back end no longer accepts the sign-in. It cannot be dismissed
// except by its one button, which closes it accepted.
class SessionExpiredDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SessionExpiredDialog(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
