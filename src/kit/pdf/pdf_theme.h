#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

namespace pdf {

// One font face of a document, registered from its file data.
struct PdfFace
{
    QString family;
    QFont::Weight weight = QFont::Normal;
    QFont::Style style = QFont::StyleNormal;

    bool operator==(const PdfFace &) const = default;
};

// The faces a document's text is set in: the regular one and the bold one. The faces are embedded
// (as subsets) in every PDF that uses them.
class PdfTheme
{
public:
    // Reads both faces from their TrueType or OpenType data; throws PdfError when either is not
    // a font. Registering the same data again reuses the first registration, so building many
    // documents does not grow the font database.
    static PdfTheme fromFontData(const QByteArray &regular, const QByteArray &bold);
    // The same from files (Qt resource paths included); throws PdfError when one cannot be read.
    static PdfTheme fromFontFiles(const QString &regularPath, const QString &boldPath);

    const PdfFace &regular() const { return m_regular; }
    const PdfFace &bold() const { return m_bold; }

    bool operator==(const PdfTheme &) const = default;

private:
    PdfFace m_regular;
    PdfFace m_bold;
};

} // namespace pdf
