#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class IconView;

// A whole list that failed: an error icon, the message in red and a retry button that is
// always shown.
class ErrorState : public QWidget
{
    Q_OBJECT
public:
    ErrorState(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    void applyScale();

    std::function<void()> m_onRetry;
    IconView *m_icon;
    QLabel *m_message;
    QPushButton *m_retry;
};
