#include "kit/pdf/pdf_files.h"

#include "kit/pdf/pdf_background_p.h"
#include "kit/pdf/pdf_error.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>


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

    auto write = [bytes = std::move(bytes), path] {
        // QSaveFile writes beside the target and renames it over the old file only once complete.
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return QString();
    };
    const QString error = co_await detail::runInBackground<QString>(std::move(write));  // a local lambda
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
