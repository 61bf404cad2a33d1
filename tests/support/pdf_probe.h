#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

// Reads a PDF the way a person's tools would: poppler's pdfinfo, pdffonts and pdftotext, run on
// the bytes. Text comes back normalised: NFKC (pdftotext gives Arabic as presentation forms),
// without the bidirectional embedding and isolate controls, tabs as blanks.
namespace PdfProbe {

struct Info
{
    int pages = 0;
    QString pageSize;  // pdfinfo's line, such as "595 x 842 pts (A4)"
};
struct Font
{
    QString name;
    bool embedded = false;
};
struct Word
{
    QString text;
    QRectF box;  // points, from the page's top left
    int page = 0;  // from 1
};

// Failures (a tool missing, a file it cannot read) are reported through QTest and give empty
// results.
Info info(const QByteArray &pdf);
std::vector<Font> fonts(const QByteArray &pdf);
// The text of the pages first..last (from 1; 0 means to the end), in reading order.
QString text(const QByteArray &pdf, int first = 1, int last = 0);
// The text of every page.
QStringList pageTexts(const QByteArray &pdf);
// The text laid out as on the page, one visual line per line, cells apart by runs of blanks.
QString layoutText(const QByteArray &pdf, int first = 1, int last = 0);
// Every word with its box.
std::vector<Word> words(const QByteArray &pdf);

// The lines of layoutText split into cells at runs of two or more blanks, each line's cells in
// the order read on the page (right to left when `rightToLeft`).
std::vector<QStringList> layoutRows(const QByteArray &pdf, bool rightToLeft = true);

// Text with all white space removed, for Arabic phrases whose blanks pdftotext moves.
QString compact(const QString &text);
// The letters and digits of the text alone, normalised: Arabic phrases compared so, since
// pdftotext moves blanks, mirrors brackets and puts marks and punctuation of right-to-left text
// in other places.
QString lettersAndDigits(const QString &text);

QString normalised(const QString &text);

} // namespace PdfProbe
