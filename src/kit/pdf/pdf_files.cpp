#include "kit/pdf/pdf_files.h"

#include "kit/pdf/pdf_error.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

#include <memory>

namespace pdf {

QString withoutUnsafeFileNameCharacters(const QString &text)
{
    static const QString unsafe = QStringLiteral("\\/:*?\"<>|");
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (unsafe.contains(c) || c.category() == QChar::Other_Control)
            continue;
        result.append(c);
    }
    return result;
}

QString profileDesktopFolder(const QProcessEnvironment &environment)
{
    QString profile = environment.value(QStringLiteral("USERPROFILE"));
    if (profile.isEmpty())
        profile = environment.value(QStringLiteral("HOMEDRIVE")) + environment.value(QStringLiteral("HOMEPATH"));
    if (profile.isEmpty())
        return {};
    if (!profile.endsWith(QLatin1Char('\\')) && !profile.endsWith(QLatin1Char('/')))
        profile += QLatin1Char('\\');
    return profile + QStringLiteral("Desktop");
}

QString desktopFolder()
{
#ifdef Q_OS_WIN
    return profileDesktopFolder(QProcessEnvironment::systemEnvironment());
#else
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
#endif
}

QCoro::Task<QString> saveToFolder(QByteArray bytes, QString folder, QString fileName)
{
    if (folder.isEmpty())
        throw PdfError("no desktop folder is known");
    if (fileName.isEmpty())
        throw PdfError("the file has no name");
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(fileName));

    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes), path] {
        // The error text, empty when the file was written.
        QString error;
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly))
            error = file.errorString();
        else if (file.write(bytes) != bytes.size())
            error = file.errorString();
        else if (!file.commit())
            error = file.errorString();
        if (!error.isEmpty() && file.isOpen())
            file.cancelWriting();
        promise->addResult(error.isEmpty() ? QString() : QStringLiteral("cannot write %1: %2").arg(path, error));
        promise->finish();
    });
    const QString error = co_await future;
    if (!error.isEmpty())
        throw PdfError(error.toStdString());
    co_return path;
}

QCoro::Task<QString> saveToDesktop(QByteArray bytes, QString fileName)
{
    const QString folder = desktopFolder();
    const QString path = co_await saveToFolder(std::move(bytes), folder, std::move(fileName));
    co_return path;
}

} // namespace pdf
