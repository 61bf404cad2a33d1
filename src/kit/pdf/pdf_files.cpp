/*
 * Makes file names that fit the file system and saves finished bytes under them without blocking
 * the calling thread. saveToDesktop finds the folder and hands over to saveToFolder, which checks
 * its arguments, does the disk work in a background task and turns the outcome into a path or a
 * SaveError. saveToFolder uses the name as given, so cleaning and fitting a name come before the
 * call.
 */
#include "kit/pdf/pdf_files.h"

#include "kit/pdf/pdf_background_p.h"
#include "kit/pdf/pdf_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBoundaryFinder>


namespace pdf {

QString withoutUnsafeFileNameCharacters(const QString &text)
{
    static const QString unsafe = QStringLiteral("\\/:*?\"<>|");
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // These controls have the Unicode category Other_Format, so the Other_Control test below
        // would let them through.
        const bool bidiControl = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (unsafe.contains(c) || c.category() == QChar::Other_Control || bidiControl)
            continue;
        result.append(c);
    }
    return result;
}

int fileNameLimit()
{
    // 255 is the name limit of ext4, btrfs, xfs, APFS and NTFS; QSaveFile writes to the name
    // followed by "." and six random characters first, and some file systems take a few more.
    constexpr int nameMax = 255;
    constexpr int temporarySuffix = 7;
    constexpr int margin = 8;
    // 255 - 7 - 8 = 240 units, extension included.
    return nameMax - temporarySuffix - margin;
}

int fileNameLength(const QString &name)
{
#ifdef Q_OS_WIN
    return int(name.size());
#else
    // The encoded bytes count, not the characters: a Hebrew letter takes two.
    return int(QFile::encodeName(name).size());
#endif
}

QString fittedFileName(const QString &stem, const QString &extension)
{
    const int limit = fileNameLimit();
    if (fileNameLength(stem + extension) <= limit)
        return stem + extension;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, stem);
    // Length of the longest prefix measured to fit so far. With ".pdf" 236 of the 240 units
    // remain, so 120 two-byte letters are cut to 118. If not even the first grapheme fits, it
    // stays 0 and the extension is returned alone.
    qsizetype kept = 0;
    // toNextBoundary() returns -1 past the end, which ends the loop.
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        if (fileNameLength(stem.left(end) + extension) > limit)
            break;
        kept = end;
    }
    return stem.left(kept) + extension;
}

QString profileDesktopFolder(const QProcessEnvironment &environment)
{
    QString profile = environment.value(QStringLiteral("USERPROFILE"));
    if (profile.isEmpty())
        profile = environment.value(QStringLiteral("HOMEDRIVE")) + environment.value(QStringLiteral("HOMEPATH"));
    if (profile.isEmpty())
        return {};
    // "C:\Users\me" needs the separator, while "D:\" already has one and gives "D:\Desktop".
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

// The parameters are taken by value because the coroutine suspends while the write runs, and
// references could outlive what they refer to.
QCoro::Task<QString> saveToFolder(QByteArray bytes, QString folder, QString fileName)
{
    if (folder.isEmpty())
        throw SaveError(SaveError::Kind::noFolder, {}, {}, "no desktop folder is known");
    if (fileName.isEmpty())
        throw SaveError(SaveError::Kind::noName, {}, {}, "the file has no name");
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(fileName));

    // Carries a failure back as plain data; the SaveError is thrown only after the task has
    // returned.
    struct Outcome
    {
        bool saved = false;
        SaveError::Kind kind = SaveError::Kind::writeFailed;
        QString where;
        QString why;
    };
    auto write = [bytes = std::move(bytes), folder, path]() -> Outcome {
        // a profile without the folder (a new account, one never opened on a desktop) gets it
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
            return {false, SaveError::Kind::folderNotMade, QDir::toNativeSeparators(folder), {}};
        // Checked ahead of the write so that this case gets its own kind instead of a general
        // write failure.
        if (QFileInfo(path).isDir())
            return {false, SaveError::Kind::nameTaken, path, {}};
        // QSaveFile writes beside the target and renames it over the old file only once complete.
        QSaveFile file(path);
        // Without this, QSaveFile may write straight into the target when it cannot create its
        // temporary file, and a failed write could then damage the old file.
        file.setDirectWriteFallback(false);
        // A short write counts as a failure, and commit() is reached only when all bytes were
        // accepted.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            return {true, {}, {}, {}};
        // Taken before cancelWriting(), so that it describes the step that failed.
        const QString why = file.errorString();
        file.cancelWriting();
        // Looked at only after a failure, to choose the more telling kind.
        if (!QFileInfo(folder).isWritable())
            return {false, SaveError::Kind::folderNotWritable, QDir::toNativeSeparators(folder), why};
        return {false, SaveError::Kind::writeFailed, path, why};
    };
    const Outcome outcome = co_await detail::runInBackground<Outcome>(std::move(write));  // a local lambda
    if (!outcome.saved) {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the path is left
        // alone. The reason is empty for folderNotMade and nameTaken.
        const QString message = QStringLiteral("cannot write %1: %2").arg(outcome.where, outcome.why);
        throw SaveError(outcome.kind, outcome.where, outcome.why, message.toStdString());
    }
    co_return path;
}

QCoro::Task<QString> saveToDesktop(QByteArray bytes, QString fileName)
{
    // An empty folder is not checked here: saveToFolder reports it as noFolder.
    const QString folder = desktopFolder();
    const QString path = co_await saveToFolder(std::move(bytes), folder, std::move(fileName));
    co_return path;
}

} // namespace pdf
