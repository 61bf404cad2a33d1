/*
 * Writes PDF bytes to a temporary file, runs a poppler command-line tool on it and parses what the
 * tool prints. All tool calls go through run(), which fails the test and returns an empty string
 * on trouble, so the parsers then find nothing and give empty results. Nothing is kept between
 * calls: pageTexts(), for one, starts a process for the page count and another for each page.
 */
#include "support/pdf_probe.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

namespace PdfProbe {

namespace {

QString run(const QString &program, QStringList arguments, const QByteArray &pdf)
{
    QTemporaryFile file;
    file.setFileTemplate(QDir::tempPath() + QStringLiteral("/probe-XXXXXX.pdf"));
    // The tool opens the file by name from another process, so buffered bytes must be flushed
    // first; a short write counts as a failure.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        QTest::qFail("cannot write the PDF to probe", __FILE__, __LINE__);
        return {};
    }
    arguments.append(file.fileName());
    // The dash sends the text to standard output; without it pdftotext would write a file of its
    // own and leave nothing to read here.
    if (program == QStringLiteral("pdftotext"))
        arguments.append(QStringLiteral("-"));
    QProcess process;
    process.start(program, arguments);
    // Also false when the program could not be started, so a missing tool ends here as well as one
    // that runs over 120 seconds.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(process.readAllStandardError()))),
                     __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList pageRange(int first, int last)
{
    QStringList range{QStringLiteral("-f"), QString::number(first)};
    // (2, 2) gives "-f 2 -l 2", a single page; (3, 0) gives "-f 3", page 3 to the end.
    if (last > 0)
        range << QStringLiteral("-l") << QString::number(last);
    return range;
}

} // namespace

QString normalised(const QString &text)
{
    QString result;
    const QString nfkc = text.normalized(QString::NormalizationForm_KC);
    result.reserve(nfkc.size());
    for (const QChar c : nfkc) {
        const ushort u = c.unicode();
        // The marks U+200E and U+200F lie outside both ranges and stay in the text.
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        result.append(c == QLatin1Char('\t') ? QChar(QLatin1Char(' ')) : c);
    }
    return result;
}

QString lettersAndDigits(const QString &text)
{
    QString result;
    for (const QChar c : normalised(text)) {
        // Blanks, punctuation and combining marks all drop out: "(No. 12)" becomes "No12".
        if (c.isLetterOrNumber())
            result.append(c);
    }
    return result;
}

QString compact(const QString &text)
{
    QString result = normalised(text);
    // NFKC has already turned no-break spaces into plain blanks, so the pattern catches them too.
    result.remove(QRegularExpression(QStringLiteral("\\s+")));
    return result;
}

Info info(const QByteArray &pdf)
{
    Info result;
    const QString out = run(QStringLiteral("pdfinfo"), {}, pdf);
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Pages:")))
            result.pages = line.mid(6).trimmed().toInt();
        else if (line.startsWith(QStringLiteral("Page size:")))
            result.pageSize = line.mid(10).trimmed();
    }
    return result;
}

std::vector<Font> fonts(const QByteArray &pdf)
{
    std::vector<Font> result;
    const QStringList lines = run(QStringLiteral("pdffonts"), {}, pdf).split(QLatin1Char('\n'));
    // name, type (may hold blanks), encoding, emb, sub, uni, object, id: read from the end.
    for (int i = 2; i < lines.size(); ++i) {
        // The first two lines are the column heads and a ruler. In "Foo CID TrueType Identity-H
        // yes yes no 5 0" there are 9 fields, so emb is field 9 - 5 = 4, the first "yes", however
        // many words the type takes.
        const QStringList fields = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 7)
            continue;
        result.push_back({fields.first(), fields[fields.size() - 5] == QStringLiteral("yes")});
    }
    return result;
}

QString text(const QByteArray &pdf, int first, int last)
{
    return normalised(run(QStringLiteral("pdftotext"), pageRange(first, last), pdf));
}

QStringList pageTexts(const QByteArray &pdf)
{
    QStringList pages;
    // When pdfinfo fails the count is 0, the loop does not run and the list is empty.
    const int count = info(pdf).pages;
    for (int page = 1; page <= count; ++page)
        pages.push_back(text(pdf, page, page));
    return pages;
}

QString layoutText(const QByteArray &pdf, int first, int last)
{
    return normalised(run(QStringLiteral("pdftotext"), QStringList{QStringLiteral("-layout")} + pageRange(first, last), pdf));
}

std::vector<QStringList> layoutRows(const QByteArray &pdf, bool rightToLeft)
{
    std::vector<QStringList> rows;
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    for (const QString &line : layoutText(pdf).split(QLatin1Char('\n'))) {
        // "A B   12  3.50" gives the cells "A B", "12" and "3.50": a single blank stays inside its
        // cell. Trimming also takes off the form feed that pdftotext puts between pages.
        QStringList cells = line.trimmed().split(gap, Qt::SkipEmptyParts);
        if (cells.isEmpty())
            continue;
        if (rightToLeft)
            std::reverse(cells.begin(), cells.end());
        rows.push_back(cells);
    }
    return rows;
}

std::vector<Word> words(const QByteArray &pdf)
{
    std::vector<Word> result;
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox")}, pdf));
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("page")) {
            ++page;
        } else if (xml.name() == QStringLiteral("word")) {
            // The attributes are read before readElementText(), which moves the reader on to the
            // word's end tag.
            const auto a = xml.attributes();
            const double x0 = a.value(QStringLiteral("xMin")).toDouble(), y0 = a.value(QStringLiteral("yMin")).toDouble();
            const double x1 = a.value(QStringLiteral("xMax")).toDouble(), y1 = a.value(QStringLiteral("yMax")).toDouble();
            result.push_back({normalised(xml.readElementText()), QRectF(QPointF(x0, y0), QPointF(x1, y1)), page});
        }
    }
    return result;
}

} // namespace PdfProbe
