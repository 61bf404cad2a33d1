/*
 * Works out which part of an image to draw and where in a box, from sizes alone. The source
 * rectangle counts from the image's own corner, the target lies in the box's coordinates. An empty
 * image or box gives two empty rectangles, which also keeps the divisions below from meeting a
 * zero.
 */
#pragma once

#include <QRectF>
#include <algorithm>
#include <QSizeF>

// How an image fills a box.
enum class BoxFit { cover, contain, fill, fitWidth, fitHeight, none, scaleDown };

// The part of an image of `source` size to draw (first) into the part of `box` (second).
struct BoxFitRects
{
    QRectF source;
    QRectF target;
};

inline BoxFitRects applyBoxFit(BoxFit fit, const QSizeF &source, const QRectF &box)
{
    if (source.isEmpty() || box.isEmpty())
        return {QRectF(), QRectF()};
    const double sw = source.width(), sh = source.height();
    const double bw = box.width(), bh = box.height();
    auto centred = [&](double w, double h) { return QRectF(box.center().x() - w / 2, box.center().y() - h / 2, w, h); };
    auto crop = [&](double w, double h) { return QRectF((sw - w) / 2, (sh - h) / 2, w, h); };
    switch (fit) {
    case BoxFit::fill:
        return {QRectF(0, 0, sw, sh), box};
    case BoxFit::cover: {
        const double scale = std::max(bw / sw, bh / sh);
        // The larger scale leaves no gap, and dividing by it turns the box back into image units:
        // 200x100 into 100x100 gives scale 1 and the middle 100x100 from x = 50.
        return {crop(bw / scale, bh / scale), box};
    }
    case BoxFit::contain: {
        const double scale = std::min(bw / sw, bh / sh);
        return {QRectF(0, 0, sw, sh), centred(sw * scale, sh * scale)};
    }
    case BoxFit::fitWidth: {
        const double scale = bw / sw;
        if (sh * scale <= bh)
            return {QRectF(0, 0, sw, sh), centred(bw, sh * scale)};
        return {crop(sw, bh / scale), box};
    }
    case BoxFit::fitHeight: {
        const double scale = bh / sh;
        if (sw * scale <= bw)
            return {QRectF(0, 0, sw, sh), centred(sw * scale, bh)};
        return {crop(bw / scale, sh), box};
    }
    case BoxFit::scaleDown:
        if (sw <= bw && sh <= bh)
            return {QRectF(0, 0, sw, sh), centred(sw, sh)};
        // At least one side is larger than the box here, so contain's scale is below 1.
        return applyBoxFit(BoxFit::contain, source, box);
    case BoxFit::none: {
        const double w = std::min(sw, bw), h = std::min(sh, bh);
        return {crop(w, h), centred(w, h)};
    }
    }
    return {QRectF(0, 0, sw, sh), box};
}
