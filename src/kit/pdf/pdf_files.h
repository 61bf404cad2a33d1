#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>

namespace pdf {

// The text with every character a file name cannot hold on a common desktop system removed:
// backslash, slash, colon, asterisk, question mark, double quotation mark, less-than and
// greater-than signs, vertical bar, and control characters, the bidi embedding, override and
// isolate controls (U+202A-U+202E, U+2066-U+2069) among them, so that a name cannot make its
// file look like another one.
QString withoutUnsafeFileNameCharacters(const QString &text);

// The most a file name may take here (in the file system's own units: UTF-8 bytes on Linux and
// macOS, UTF-16 units on Windows), less the temporary suffix that saving through a QSaveFile
// adds to it while the file is written.
int fileNameLimit();
// The length of `name` in those units.
int fileNameLength(const QString &name);
// `stem` followed by `extension` ("report" and ".pdf"), the stem cut at the end of a grapheme
// (a letter keeps its marks, an emoji its joined parts) so that the whole fits fileNameLimit().
// The extension is always kept whole.
QString fittedFileName(const QString &stem, const QString &extension);

// The user's desktop folder: on Windows the Desktop of the profile folder, otherwise
// QStandardPaths' desktop location. Empty when none is known. The folder may not exist.
QString desktopFolder();
// The Windows rule: USERPROFILE, else HOMEDRIVE followed by HOMEPATH, then "\Desktop"; empty
// when none of them is set.
QString profileDesktopFolder(const QProcessEnvironment &environment);

// Writes the bytes as `fileName` into the desktop folder, replacing a file of that name, through
// a QSaveFile on a worker thread (an old file stays whole until the new one is complete), and
// returns the file's full path. A missing folder is made first. Throws SaveError (a PdfError)
// saying what stood in the way when no folder is known, the name is empty, the folder cannot be
// made or the file cannot be written; the path returned is never empty.
QCoro::Task<QString> saveToDesktop(QByteArray bytes, QString fileName);
// The same into a given folder.
QCoro::Task<QString> saveToFolder(QByteArray bytes, QString folder, QString fileName);

} // namespace pdf
