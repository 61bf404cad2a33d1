/*
 * Turns font data into a PdfTheme by registering each face with Qt's application fonts.
 * fromFontFiles reads both files and passes their bytes to fromFontData, which calls registerFace
 * for each. All themes share one table of registered faces for the life of the process.
 */
#include "kit/pdf/pdf_theme.h"

#include "kit/pdf/pdf_error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QRawFont>

namespace pdf {

namespace {

PdfFace registerFace(const QByteArray &data, const char *what)
{
    // Keyed by content: a document built a thousand times registers its faces once.
    static QMutex mutex;
    static QHash<QByteArray, PdfFace> registered;
    // Hashed before locking, so other threads do not wait for it.
    const QByteArray key = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    // Held until the face is in the table; otherwise two threads with the same data could both
    // register it.
    const QMutexLocker lock(&mutex);
    if (const auto it = registered.constFind(key); it != registered.constEnd())
        return *it;

    // Parsed apart from the font database to check the data and to read its weight and style. A
    // failure stores nothing, so the same data is tried again next time.
    const QRawFont raw(data, 16);
    if (data.isEmpty() || !raw.isValid())
        throw PdfError(std::string("the ") + what + " face is not a font");
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty())
        throw PdfError(std::string("the ") + what + " face cannot be registered");

    PdfFace face;
    face.family = QFontDatabase::applicationFontFamilies(id).constFirst();
    face.weight = QFont::Weight(raw.weight());
    face.style = raw.style();
    registered.insert(key, face);
    return face;
}

QByteArray readFile(const QString &path, const char *what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PdfError(std::string("cannot read the ") + what + " face " + path.toStdString());
    return file.readAll();
}

} // namespace

PdfTheme PdfTheme::fromFontData(const QByteArray &regular, const QByteArray &bold)
{
    PdfTheme theme;
    theme.m_regular = registerFace(regular, "regular");
    theme.m_bold = registerFace(bold, "bold");
    return theme;
}

PdfTheme PdfTheme::fromFontFiles(const QString &regularPath, const QString &boldPath)
{
    // C++ does not fix the order of the two reads, so when both files are unreadable either may be
    // the one named.
    return fromFontData(readFile(regularPath, "regular"), readFile(boldPath, "bold"));
}

} // namespace pdf
