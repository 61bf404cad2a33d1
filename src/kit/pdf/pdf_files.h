#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>

namespace pdf {

// The text with every character a file name cannot hold on a common desktop system removed:
// backslash, slash, colon, asterisk, question mark, double quotation mark, less-than and
// greater-than signs, vertical bar, and control characters.
QString withoutUnsafeFileNameCharacters(const QString &text);

// The user's desktop folder: on Windows the Desktop of the profile folder, otherwise
// QStandardPaths' desktop location. Empty when none is known. The folder may not exist.
QString desktopFolder();
// The Windows rule: USERPROFILE, else HOMEDRIVE followed by HOMEPATH, then "\Desktop"; empty
// when none of them is set.
QString profileDesktopFolder(const QProcessEnvironment &environment);

// Writes the bytes as `fileName` into the desktop folder, replacing a file of that name, through
// a QSaveFile on a worker thread (an old file stays whole until the new one is complete), and
// returns the file's full path. The folder is not created. Throws PdfError when no folder is
// known, the name is empty or the file cannot be written; the path returned is never empty.
QCoro::Task<QString> saveToDesktop(QByteArray bytes, QString fileName);
// The same into a given folder.
QCoro::Task<QString> saveToFolder(QByteArray bytes, QString folder, QString fileName);

} // namespace pdf
