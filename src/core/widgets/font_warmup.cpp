#include "core/widgets/font_warmup.h"

#include "core/widgets/app_theme.h"
#include "kit/ui/after_paint.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <iterator>
#include <memory>

namespace {

struct WarmSize
{
    double designSize;
    QFont::Weight weight;
};

// The screens' sizes and weights, the most used first.
constexpr WarmSize kSizes[] = {
    {12, QFont::Bold}, {14, QFont::Bold}, {13, QFont::Bold}, {11, QFont::Normal}, {13, QFont::Normal},
    {12, QFont::Normal}, {10, QFont::Bold}, {11, QFont::Bold}, {10, QFont::Normal}, {14, QFont::Normal},
    {15, QFont::Bold}, {16, QFont::Bold}, {17, QFont::Bold}, {18, QFont::Bold}, {15, QFont::Normal},
    {9, QFont::Bold}, {20, QFont::Bold},
};

// Every letter in each of the forms it takes in a word, the lam-alef ligatures, the marks, both
// kinds of digits and the signs of amounts and dates, in short pieces that fit the image.
const QStringList &samples()
{
    static const QStringList pieces = [] {
        QStringList list;
        const QString joining = QStringLiteral("بتثجحخسشصضطظعغفقكلمنهيئ");
        for (qsizetype i = 0; i < joining.size(); i += 4) {
            QString piece;
            for (const QChar letter : joining.mid(i, 4))
                piece += QString(3, letter) + QLatin1Char(' ');
            list << piece;
        }
        list << QStringLiteral("ا أ إ آ د ذ ر ز و ؤ ء ة ى") << QStringLiteral("بة بى كا لا لأ لإ لآ ـا")
             << QStringLiteral("بًٌٍَُِّْ مرحباً") << QStringLiteral("0123456789 $ % . , : - + / ( )")
             << QStringLiteral("٠١٢٣٤٥٦٧٨٩ ، ؛ ؟ ٪");
        return list;
    }();
    return pieces;
}

// A turn's share of the work: a size's first glyphs are rendered one by one (a whole size took
// 5-10 ms of a turn here), so a turn draws pieces until this much time has gone, at least one.
constexpr qint64 kTurnBudgetNs = 3'000'000;

// Pieces of one size, drawn as a widget draws them: that shapes the text too, so a label
// measuring its text afterwards finds the engine and its tables ready (measuring as well added
// time and saved none). Returns the piece to go on with, or the count when the size is done.
qsizetype warm(const WarmSize &size, qsizetype from, QImage &image)
{
    QElapsedTimer clock;
    clock.start();
    QPainter painter(&image);
    painter.setFont(AppTheme::font(size.designSize, size.weight));
    const QStringList &pieces = samples();
    qsizetype next = from;
    while (next < pieces.size()) {
        painter.drawText(image.rect(), Qt::AlignCenter, pieces[next++]);
        if (clock.nsecsElapsed() >= kTurnBudgetNs)
            break;
    }
    return next;
}

// The greeting's wave, drawn from the emoji font at the greeting's size: the first text that
// needs a glyph from another font looks that font up, which costs by itself. Last, in a turn of
// its own: looked up before the sizes above are ready, it costs several times more.
void warmEmoji(QImage &image)
{
    QPainter painter(&image);
    painter.setFont(AppTheme::font(16, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("مرحباً 👋"));
}

struct Run
{
    QPointer<QObject> context;
    std::function<void()> finished;
    std::size_t next = 0;      // the size being readied
    qsizetype nextPiece = 0;   // its next piece
    QImage image;
};

bool g_running = false;

void step(std::shared_ptr<Run> run)
{
    if (!run->context) {
        g_running = false;
        return;
    }
    if (run->next > std::size(kSizes)) {
        g_running = false;
        run->image = QImage();
        if (run->finished)
            run->finished();
        return;
    }
    if (run->next < std::size(kSizes)) {
        run->nextPiece = warm(kSizes[run->next], run->nextPiece, run->image);
        if (run->nextPiece >= samples().size()) {
            run->nextPiece = 0;
            ++run->next;
        }
    } else {
        warmEmoji(run->image);
        ++run->next;
    }
    // without a receiver: a context gone in between still ends the run
    QTimer::singleShot(0, [run] { step(run); });
}

} // namespace

void FontWarmup::start(QObject *context, std::function<void()> finished)
{
    if (g_running || !context)
        return;
    g_running = true;
    auto run = std::make_shared<Run>();
    run->context = context;
    run->finished = std::move(finished);
    // glyphs drawn into an image of this format land in the same cache the window's painting
    // reads (a first paint at a warmed size took a third of the time here)
    run->image = QImage(320, 48, QImage::Format_ARGB32_Premultiplied);
    run->image.fill(Qt::transparent);
    // without a context: a context gone before the first size still ends the run
    runAfterPaint(nullptr, [run] { step(run); });
}

bool FontWarmup::isRunning() { return g_running; }
