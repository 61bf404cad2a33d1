/*
 * Turns sections of blocks into paged A4 output, as PDF bytes or on a paged device. layOut flows a
 * section's blocks into fragments, paginate cuts these into pages, and the cut is redone until the
 * footers fit; paintPages then draws the pages in points. Its callers differ in the transform they
 * put on the painter beforehand and in how they move to a new page. No layout is kept between
 * calls, so pageCount, toPdf and printing each lay out anew. The background functions run toPdf on
 * one shared pool thread.
 */
#include "kit/pdf/pdf_document.h"

#include "kit/pdf/pdf_background_p.h"
#include "kit/pdf/pdf_error.h"
#include "kit/pdf/pdf_layout_p.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace pdf {

namespace {

using detail::Env;
using detail::Fragment;
using detail::LaidPtr;

// A laid-out block with its place, measured from the top left of the content area; paintPages adds
// the margin.
struct PlacedFragment
{
    LaidPtr laid;
    double x = 0;
    double y = 0;
};

struct LaidPage
{
    std::vector<PlacedFragment> items;
    // Null when the section has no footer.
    LaidPtr footer;
};

// A little slack for rounding, so a block exactly as high as the space left still fits.
constexpr double fitSlack = 1e-6;

// Flows the fragments onto pages whose body is bodyHeight high.
std::vector<std::vector<PlacedFragment>> paginate(const std::vector<Fragment> &fragments, double bodyHeight)
{
    // Starts with one page, so a section without fragments still yields a page that can carry a
    // footer.
    std::vector<std::vector<PlacedFragment>> pages(1);
    double y = 0;
    const auto newPage = [&] {
        pages.emplace_back();
        y = 0;
    };
    const auto place = [&](const Fragment &fragment, const LaidPtr &laid) {
        pages.back().push_back({laid, fragment.x, y});
        y += laid->height;
    };

    for (std::size_t i = 0; i < fragments.size(); ++i) {
        const Fragment &fragment = fragments[i];
        // Dropped without moving y, so the next fragment begins at the very top.
        if (fragment.collapsible && pages.back().empty())
            continue;
        // Looks one fragment ahead: with a body of 700 and y at 660, a kept fragment of 30
        // followed by one of 50 needs 80, reaches 740 and moves to a new page with its successor.
        // A pair taller than a page is still parted.
        double needed = fragment.laid->height;
        if (fragment.keepWithNext && i + 1 < fragments.size())
            needed += fragments[i + 1].laid->height;
        // An empty page is never left behind: a fragment that does not fit there either is caught
        // by the height check below.
        if (y + needed > bodyHeight + fitSlack && !pages.back().empty()) {
            if (fragment.collapsible)
                continue;  // space at a page break is not carried over
            newPage();
        }
        // A repeated header counts only when the fragment opens a page: a row of 20 under a header
        // of 25 needs 45, with the header at 0 and the row at 25.
        double height = fragment.laid->height;
        const bool headerFirst = fragment.repeatedHeader && pages.back().empty();
        if (headerFirst)
            height += fragment.repeatedHeader->height;
        if (height > bodyHeight + fitSlack)
            throw PdfError("a block is taller than a page");
        if (headerFirst)
            place(fragment, fragment.repeatedHeader);
        place(fragment, fragment.laid);
    }
    return pages;
}

// What layOut keeps for a section between attempts: the fragments are measured once and reused,
// footerHeight only grows, and the pages are cut afresh each time.
struct SectionLayout
{
    Env env;
    std::vector<Fragment> fragments;
    double footerHeight = 0;
    std::vector<std::vector<PlacedFragment>> pages;
};

} // namespace

// Runs the body function here, on the calling thread, and stores its blocks; the footer function
// is stored uncalled, since it needs page numbers.
void PdfDocument::addPage(const A4PageLayout &section)
{
    Section s;
    if (section.body)
        s.body = section.body();
    s.footer = section.footer;
    s.theme = section.theme;
    s.direction = section.textDirection;
    m_sections.push_back(std::move(s));
}

namespace {

// The first pass: every section's blocks measured and flowed, footers laid out with the final
// page count. A footer taller than the one the pages were cut for makes that section flow again.
template <typename Sections>
std::vector<LaidPage> layOut(const Sections &sections)
{
    constexpr double width = A4PageLayout::contentWidth;
    constexpr double height = A4PageLayout::contentHeight;
    std::vector<SectionLayout> laid(sections.size());
    for (std::size_t s = 0; s < sections.size(); ++s) {
        // Env points at the section's own theme, so the sections must outlive the layout work.
        laid[s].env = Env{&sections[s].theme, sections[s].direction};
        for (const Block &block : sections[s].body)
            block.node().flow(laid[s].env, width, laid[s].fragments);
        // A trial footer for page 1 of 1 gives the first guess of the height to reserve.
        if (sections[s].footer)
            laid[s].footerHeight = sections[s].footer(PageContext{1, 1}).node().layout(laid[s].env, width)->height;
    }

    // For example, a footer first measured at 20 that comes out 32 high on page 12 raises the
    // reserve to 32; the body shrinks from 708.51 to 696.51 and all sections are cut again, as the
    // total may have changed. After nine attempts it gives up.
    for (int attempt = 0;; ++attempt) {
        int total = 0;
        for (SectionLayout &section : laid) {
            if (section.footerHeight >= height)
                throw PdfError("a footer is taller than a page");
            section.pages = paginate(section.fragments, height - section.footerHeight);
            total += int(section.pages.size());
        }

        std::vector<LaidPage> pages;
        pages.reserve(std::size_t(total));
        bool settled = true;
        for (std::size_t s = 0; s < laid.size(); ++s) {
            for (auto &items : laid[s].pages) {
                LaidPage page;
                page.items = std::move(items);
                if (sections[s].footer) {
                    // Numbers run on across sections, because pages already holds those of the
                    // earlier ones.
                    const PageContext context{int(pages.size()) + 1, total};
                    page.footer = sections[s].footer(context).node().layout(laid[s].env, width);
                    if (page.footer->height > laid[s].footerHeight + fitSlack) {
                        laid[s].footerHeight = page.footer->height;
                        settled = false;
                    }
                }
                pages.push_back(std::move(page));
            }
        }
        if (settled)
            return pages;
        if (attempt == 8)
            throw PdfError("the footers do not settle on a page count");
    }
}

// The second pass: the pages drawn, in points, through the painter's current transform.
void paintPages(QPainter &painter, std::vector<LaidPage> &pages, const std::function<bool()> &newPage)
{
    constexpr double margin = A4PageLayout::margin;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !newPage())
            throw PdfError("cannot start a new page");
        LaidPage &page = pages[i];
        for (const PlacedFragment &item : page.items)
            item.laid->paint(painter, QPointF(margin + item.x, margin + item.y));
        // Footers stand on the bottom margin: one 20 high starts at 56.69 + 728.51 - 20 = 765.20.
        if (page.footer)
            page.footer->paint(painter, QPointF(margin, margin + A4PageLayout::contentHeight - page.footer->height));
        page = {};  // what is drawn is not needed any more
    }
}

// The writer's resolution: a point is ten device units.
constexpr int writerResolution = 720;

} // namespace

int PdfDocument::pageCount() const
{
    return int(layOut(m_sections).size());
}

QByteArray PdfDocument::toPdf() const
{
    std::vector<LaidPage> pages = layOut(m_sections);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // This scope ends the painter and then the writer before the bytes are checked and
        // returned.
        QPdfWriter writer(&buffer);
        // No margins here, since paintPages adds them itself.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setResolution(writerResolution);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Vortelan"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw PdfError("cannot start the PDF writer");
        painter.scale(writerResolution / 72.0, writerResolution / 72.0);
        paintPages(painter, pages, [&writer] { return writer.newPage(); });
        if (!painter.end())
            throw PdfError("cannot finish the PDF");
    }
    if (bytes.isEmpty())
        throw PdfError("the PDF writer wrote nothing");
    return bytes;
}

namespace detail {

namespace {
// Guards documentPool, both when it is created and when it is deleted at the application's end.
QMutex documentThreadMutex;
QThreadPool *documentPool = nullptr;
} // namespace

QThreadPool *documentThread()
{
    const QMutexLocker lock(&documentThreadMutex);
    if (!documentPool) {
        documentPool = new QThreadPool;
        documentPool->setObjectName(QStringLiteral("pdf documents"));
        // With one thread, documents are written one after another.
        documentPool->setMaxThreadCount(1);
        documentPool->setExpiryTimeout(-1);  // its font cache is what it is kept for
        // the application's end: the thread finishes what it was given and ends with it
        qAddPostRoutine([] {
            const QMutexLocker lock(&documentThreadMutex);
            delete documentPool;
            documentPool = nullptr;
        });
    }
    return documentPool;
}

} // namespace detail

QCoro::Task<QByteArray> PdfDocument::toPdfInBackground() const
{
    // Bound to a local: g++ 12 destroys a lambda written inside a co_await expression twice.
    auto serialise = [document = *this] { return document.toPdf(); };
    const QByteArray bytes = co_await detail::runInBackground<QByteArray>(std::move(serialise), detail::documentThread());
    co_return bytes;
}

QCoro::Task<QByteArray> buildPdfInBackground(std::function<PdfDocument()> build)
{
    // Calling build inside the lambda puts the body functions run by addPage on the worker thread
    // too.
    auto write = [build = std::move(build)] { return build().toPdf(); };  // a local, never inside co_await
    const QByteArray bytes = co_await detail::runInBackground<QByteArray>(std::move(write), detail::documentThread());
    co_return bytes;
}

void PdfDocument::print(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        throw PdfError("cannot start printing");
    // The whole sheet is the source, so its blank margins are scaled along with the content.
    const QRectF page(0, 0, A4PageLayout::pageWidth, A4PageLayout::pageHeight);
    paint(painter, QSizeF(device.width(), device.height()), page, true, [&device] { return device.newPage(); });
    painter.end();
}

void PdfDocument::printContent(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        throw PdfError("cannot start printing");
    const QRectF content(A4PageLayout::margin, A4PageLayout::margin, A4PageLayout::contentWidth,
                         A4PageLayout::contentHeight);
    paint(painter, QSizeF(device.width(), device.height()), content, false, [&device] { return device.newPage(); });
    if (!painter.end())
        throw PdfError("cannot finish printing");
}

void PdfDocument::paint(QPainter &painter, QSizeF deviceSize, QRectF source, bool centreVertically,
                        const std::function<bool()> &newPage) const
{
    std::vector<LaidPage> pages = layOut(m_sections);
    // The smaller ratio keeps the proportions and fits both sides: a 6000 by 8000 device and a
    // full A4 source give min(10.08, 9.50), leaving about 172 units free on the left and right.
    const double scale = std::min(deviceSize.width() / source.width(), deviceSize.height() / source.height());
    painter.save();
    painter.translate((deviceSize.width() - source.width() * scale) / 2,
                      centreVertically ? (deviceSize.height() - source.height() * scale) / 2 : 0.0);
    painter.scale(scale, scale);
    // Applies to the points before the scaling, bringing the source's corner to the origin; with
    // the content area as source, a block at the margin lands at 0.
    painter.translate(-source.topLeft());
    paintPages(painter, pages, newPage);
    painter.restore();
}

} // namespace pdf
