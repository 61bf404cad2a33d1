#pragma once

// The layout engine behind the blocks; private to kit/pdf.

#include "kit/pdf/pdf_blocks.h"
#include "kit/pdf/pdf_theme.h"

#include <QPointF>

#include <memory>
#include <vector>

class QPainter;

namespace pdf::detail {

// What every block is laid out against.
struct Env
{
    const PdfTheme *theme = nullptr;
    Qt::LayoutDirection direction = Qt::RightToLeft;
};

// A block laid out at a width: its size and how to draw it. Drawn on the thread that laid it out.
class Laid
{
public:
    virtual ~Laid() = default;
    virtual void paint(QPainter &painter, QPointF topLeft) const = 0;

    double width = 0;
    double height = 0;
};
using LaidPtr = std::shared_ptr<const Laid>;

// One unbreakable slice of a flow, placed at x from the flow's left edge.
struct Fragment
{
    LaidPtr laid;
    double x = 0;
    bool collapsible = false;   // space: dropped at the top of a page
    bool keepWithNext = false;  // a table's header: never alone at the foot of a page
    // A table row: the table's header, repeated when the row begins a page.
    LaidPtr repeatedHeader;
};

class Node
{
public:
    virtual ~Node() = default;
    // The width of the content set without any wrapping.
    virtual double naturalWidth(const Env &env) const = 0;
    // The whole block at a width, at least minHeight high where the block can grow.
    virtual LaidPtr layout(const Env &env, double width, double minHeight = 0) const = 0;
    // The block as slices for a flow; by default one slice.
    virtual void flow(const Env &env, double width, std::vector<Fragment> &out) const;
};

} // namespace pdf::detail
