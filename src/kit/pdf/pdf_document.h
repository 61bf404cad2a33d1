#pragma once

#include "kit/pdf/pdf_blocks.h"
#include "kit/pdf/pdf_theme.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace pdf {

// What a footer knows of the page it is drawn on.
struct PageContext
{
    int pageNumber = 1;  // counted from 1 over the whole document
    int pagesCount = 1;  // pages in the whole document
};

// One multi-page section: A4 portrait with 2 cm margins, its body flowing over as many pages as it
// needs and its footer at the foot of every page.
struct A4PageLayout
{
    static constexpr double pageWidth = 595.28;
    static constexpr double pageHeight = 841.89;
    static constexpr double margin = 56.69;
    static constexpr double contentWidth = pageWidth - 2 * margin;
    static constexpr double contentHeight = pageHeight - 2 * margin;

    // Called once, when the section is added to a document.
    std::function<std::vector<Block>()> body;
    // Called for every page while the document is laid out, which may be on another thread:
    // it must use nothing but what it holds by value. May be empty (no footer).
    std::function<Block(const PageContext &)> footer;
    PdfTheme theme;
    Qt::LayoutDirection textDirection = Qt::RightToLeft;
};

// A document of A4 sections. Laying it out is done in two passes: the blocks are measured and
// flowed onto pages first, then drawn with footers that know the number of pages. It is a value:
// copies share their blocks, and a copy can be serialised on another thread.
class PdfDocument
{
public:
    void addPage(const A4PageLayout &section);
    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }

    // The number of pages. Throws PdfError when the document cannot be laid out (a block
    // taller than a page).
    int pageCount() const;

    // The PDF file's bytes, laid out and written on the calling thread. Throws PdfError.
    QByteArray toPdf() const;
    // The same on a worker thread, so the user interface stays responsive; throws PdfError.
    QCoro::Task<QByteArray> toPdfInBackground() const;

    // Draws the pages onto a printer or another paged device, each A4 page scaled to fit the
    // device's page and centred on it. Throws PdfError.
    void print(QPagedPaintDevice &device) const;
    // Draws the pages' content, the area inside the 2 cm margins, onto a device whose pages are
    // the area inside margins of its own (a printer that is not set to full page): scaled to fit
    // that area, centred across it and at its top. With A4 and 2 cm margins each page lands
    // where it stands in the PDF. Throws PdfError.
    void printContent(QPagedPaintDevice &device) const;

private:
    // Draws the `source` rectangle of every page (in points) through a painter already active on
    // a device whose pages are `deviceSize` in the painter's units, scaled to fit; `newPage`
    // moves on to a fresh page and returns false when it cannot.
    void paint(QPainter &painter, QSizeF deviceSize, QRectF source, bool centreVertically,
               const std::function<bool()> &newPage) const;

    struct Section
    {
        std::vector<Block> body;
        std::function<Block(const PageContext &)> footer;
        PdfTheme theme;
        Qt::LayoutDirection direction = Qt::RightToLeft;
    };

    std::vector<Section> m_sections;
    QString m_title;
};

// The bytes of a document that `build` makes, built, laid out and written on a worker thread, so
// nothing of it is done on the calling thread: `build` holds everything it uses by value. Throws
// what `build` throws and PdfError.
QCoro::Task<QByteArray> buildPdfInBackground(std::function<PdfDocument()> build);

} // namespace pdf
