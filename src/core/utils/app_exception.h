#pragma once

#include <QString>
#include <QByteArray>
#include <exception>
#include <initializer_list>
#include <utility>

// A failure that carries the text shown to the user. Its text form is "Exception: " followed by
// the message, which is what the state holders' message tables look at.
class AppException : public std::exception
{
public:
    explicit AppException(QString message)
        : m_message(std::move(message)), m_what(text().toUtf8())
    {}

    const QString &message() const noexcept { return m_message; }
    QString text() const { return QStringLiteral("Exception: ") + m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The text form of any caught failure: an AppException's "Exception: …", else what() as UTF-8.
QString failureText(const std::exception &error);

// A state holder's message for a failure text: the message of the first rule whose fragment the
// text contains, compared without regard to case; else the text without its "Exception: ".
using FailureRule = std::pair<QString, QString>;  // fragment, message
QString failureMessage(const QString &failureText, std::initializer_list<FailureRule> rules);
