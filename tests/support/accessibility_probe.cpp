/*
 * Compares what widgets paint with what their accessibility interfaces say, and follows the focus
 * through a window with Tab. A widget is rendered alone into a device that records text runs, its
 * interfaces are asked for name, description and value, and both sides go through the same
 * reduction to bare words before they are matched. The window checks take the visible widgets of
 * each window and return one line per problem, so an empty list means nothing was found. The Tab
 * walk differs from the rest: it activates the window, sends real key events and leaves the focus
 * and scroll positions changed.
 */
#include "support/accessibility_probe.h"

#include "kit/ui/lazy_list_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace a11y {
namespace {

// Keeps the text of every text item it is asked to draw; draws nothing.
class TextRecordingEngine final : public QPaintEngine
{
public:
    // Claims every paint feature, so QPainter has no missing one to emulate.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // In paint order, one entry per run the text layout hands over; a single label can give
    // several.
    QStringList texts;
    // Runs whose ink reaches beyond the device or the clip they were drawn under, with by how much.
    QStringList cut;

    // QPainter refuses to paint if this returns false. The lists are not cleared here, so a second
    // painter on the same device adds to them; paintedTexts() and cutTexts() make a new device for
    // each widget.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // State changes need no tracking: noteCut() asks the painter itself for its transform and
    // clip.
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        texts << item.text();
        noteCut(origin, item);
    }
    // Pictures and shapes are dropped, so text that reaches the engine inside a pixmap or as a
    // path leaves no entry in the lists.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}

private:
    // The ink of the run (its glyphs' tight bounds, marks below and above the letters included)
    // set against what the painter lets through: the device, cut to the clip when there is one.
    void noteCut(const QPointF &origin, const QTextItem &item)
    {
        // A blank run has no ink that could be cut.
        QPainter *p = painter();
        if (!p || item.text().trimmed().isEmpty())
            return;
        // The tight rectangle is relative to the start of the baseline, which is where the origin
        // lies, so moving it by the origin gives the ink in the painter's own coordinates.
        const QFontMetricsF metrics(item.font());
        const QRectF ink = metrics.tightBoundingRect(item.text()).translated(origin);
        if (ink.isEmpty())
            return;
        // Ink and clip go through the same transform, so both can be compared with the device even
        // when the painter was moved or scaled.
        const QTransform toDevice = p->transform();
        const QRectF inkOnDevice = toDevice.mapRect(ink);
        // Starts as the whole device and can only shrink. Of a clip that is not a rectangle, just
        // the bounding rectangle counts.
        QRectF allowed(QPointF(0, 0), QSizeF(paintDevice()->width(), paintDevice()->height()));
        if (p->hasClipping())
            allowed &= toDevice.mapRect(p->clipBoundingRect());
        // On a device 20 px high without a clip, ink from 3 to 23.5 gives above = -3 and below =
        // 3.5 and is noted as "cut 0.0 px at its top, 3.5 px at its foot"; ink ending at 20.8
        // stays within the slack. The sides are not measured.
        constexpr double slack = 1.0;  // antialiasing and rounding
        const double above = allowed.top() - inkOnDevice.top();
        const double below = inkOnDevice.bottom() - allowed.bottom();
        if (above > slack || below > slack)
            cut << QStringLiteral("\"%1\" cut %2 px at its top, %3 px at its foot")
                       .arg(item.text())
                       .arg(std::max(0.0, above), 0, 'f', 1)
                       .arg(std::max(0.0, below), 0, 'f', 1);
    }
};

// A paint device with the size of the widget under test and no pixels behind it. The size matters
// because noteCut() takes it as the outer limit for the ink.
class TextRecordingDevice final : public QPaintDevice
{
public:
    explicit TextRecordingDevice(QSize size) : m_size(size) {}
    ~TextRecordingDevice() override = default;

    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }
    QStringList cut() const { return m_engine.cut; }

protected:
    // QPainter and the font code read the device through these numbers. The fixed 96 dpi and ratio
    // of 1 keep the results independent of the screen the test runs on.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // Millimetres at 96 dpi in whole numbers: 25.4 / 96 is written as 254 / 960, so 960 px
        // give 254 mm and 96 px give 25.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this value by the same scale to get the fractional ratio, so it comes out as
        // 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    // Mutable because paintEngine() is const but has to hand out a pointer through which painting
    // changes the engine.
    mutable TextRecordingEngine m_engine;
};

// Bidi marks and isolates say nothing, nor does a mnemonic's "&"; blanks are evened out.
QString normalised(QString text)
{
    // Every "&" goes, a literal one too: "&Save" becomes "Save" and "Salt & Pepper" becomes "Salt
    // Pepper". That does no harm to the comparison as long as painted and heard text both pass
    // through here.
    static const QRegularExpression silent(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}&]"));
    text.remove(silent);
    return text.simplified();
}

// The words and numbers of a text ("$ 1,200.50" gives "1,200.50").
QStringList words(const QString &text)
{
    // A separator belongs to a word only when digits follow it: "1,200.50" stays one word, "12:30"
    // gives "12" and "30", and the full stop after "3." is left out.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{M}\\p{N}]+(?:[.,٫٬][\\p{N}]+)*"));
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// Whether every word of `painted` is among `heard`'s words; the last word of an elided text may
// be cut, and a lone letter (an avatar's initial, a day's) stands for a word it is in.
bool readIn(const QString &painted, const QStringList &heard)
{
    // Order and number of occurrences do not matter, and a text without words counts as read
    // because the loop never runs.
    const QStringList said = words(painted);
    const bool elided = painted.contains(QChar(0x2026));
    for (int i = 0; i < said.size(); ++i) {
        if (heard.contains(said[i]))
            continue;
        // a word of letters read in another form ("جديد" in "جديدة"), or the last one cut where
        // the text was elided (the ellipsis may come as a run of its own)
        const bool letters = std::none_of(said[i].begin(), said[i].end(), [](QChar c) { return c.isDigit(); });
        // Only the painted word may be the shorter one: "new" passes when "newest" is heard, not
        // the other way round. Two letters or fewer pass this way only as the last word, and a
        // word with a digit never does, so "12" is not taken as read because "120" was heard.
        if (letters && (said[i].size() > 2 || i == said.size() - 1)
            && std::any_of(heard.begin(), heard.end(), [&](const QString &w) { return w.startsWith(said[i]); }))
            continue;
        // The rule above already accepts a lone letter that begins a heard word; this one also
        // finds it further in, as "R" in "SARA".
        if (said.size() == 1 && said[i].size() == 1 && said[i][0].isLetter()
            && std::any_of(heard.begin(), heard.end(), [&](const QString &w) {
                   return w.contains(said[i]);
               }))
            continue;
        // Matters for a last word with digits, as one of letters was tried above: "Total 1,2…"
        // ends in "1,2", which "1,200" satisfies.
        if (elided && i == said.size() - 1
            && std::any_of(heard.begin(), heard.end(), [&](const QString &w) { return w.startsWith(said[i]); }))
            continue;
        return false;
    }
    return true;
}

} // namespace

bool onScreen(const QWidget *widget)
{
    QRect area = widget->rect();
    // The visible part is carried upwards in each parent's coordinates and clipped there. A child
    // at x = 90 and 50 wide in a parent 100 wide keeps 10 px and goes on; at x = 100 nothing is
    // left. The climb ends at the window, so neither the window's place on the display nor
    // siblings lying on top are considered.
    for (const QWidget *w = widget; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        area = area.translated(w->pos()).intersected(w->parentWidget()->rect());
        if (area.isEmpty())
            return false;
    }
    return !area.isEmpty();
}

namespace {

// Looks at single UTF-16 units, so a character stored as a surrogate pair, such as an emoji, does
// not count as a letter or digit.
bool saysSomething(const QString &text)
{
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            return true;
    }
    return false;
}

// Accepts null, so callers can pass the result of an interface query straight in. It does not look
// at the invisible state; collect() does that before calling.
QString ownWords(QAccessibleInterface *node)
{
    if (!node || !node->isValid())
        return {};
    QStringList parts;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        const QString text = node->text(kind);
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QLatin1Char(' '));
}

void collect(QAccessibleInterface *node, QStringList &out, int depth)
{
    // An invisible node silences its whole subtree, not just itself. The depth limit ends the
    // recursion should a tree lead back into itself.
    if (!node || !node->isValid() || depth > 64 || node->state().invisible)
        return;
    const QString words = ownWords(node);
    if (!words.isEmpty())
        out << words;
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out, depth + 1);
}

// The casts accept subclasses too, so a custom button derived from QAbstractButton counts as a Qt
// control and controlsWithoutAction() passes over it.
bool isQtControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTabBar *>(w)
        || qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractItemView *>(w)
        || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// Inside a scroll area's viewport or a text field: the focus goes to the area or field itself.
bool takesTabItself(QWidget *w)
{
    // StrongFocus and WheelFocus contain the TabFocus bit, so they pass the mask. A widget with a
    // focus proxy hands the focus on and is no stop of its own.
    if (!w->isEnabled() || !w->isVisible() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
        return false;
    // The line edit inside a spin box or an editable combo box belongs to that control, which is
    // judged in its place.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox *>(up) || qobject_cast<QComboBox *>(up))
            return false;
    }
    return true;
}

// The list whose row `widget` is (or is in), if any.
LazyListView *listOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        // The nearest list decides. If it does not know the widget as a row the answer is null,
        // and a list further out is not asked.
        if (auto *list = qobject_cast<LazyListView *>(w))
            return list->indexOfWidget(widget) >= 0 ? list : nullptr;
    }
    return nullptr;
}

// The window comes first, without a visibility test. Comparing window() leaves out dialogs that
// are children of this window but windows themselves; they are checked when the caller lists them.
QList<QWidget *> shownWidgets(QWidget *window)
{
    QList<QWidget *> shown{window};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isVisible() && w->window() == window)
            shown << w;
    }
    return shown;
}

} // namespace

// Gives for example: Card tile in sidebar "Save". Only the nearest named ancestor is mentioned.
// Two widgets with equal descriptions cannot be told apart, and their equal problem lines merge
// where duplicates are removed.
QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(gone)");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char(' ') + widget->objectName();
    for (const QWidget *up = widget->parentWidget(); up && text.size() < 400; up = up->parentWidget()) {
        if (!up->objectName().isEmpty()) {
            text += QStringLiteral(" in ") + up->objectName();
            break;
        }
    }
    if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
        node && !node->text(QAccessible::Name).isEmpty())
        text += QStringLiteral(" \"") + node->text(QAccessible::Name) + QLatin1Char('"');
    return text;
}

QStringList paintedTexts(QWidget *widget)
{
    if (!widget || widget->width() <= 0 || widget->height() <= 0)
        return {};
    TextRecordingDevice device(widget->size());
    // The empty flags matter: by default render() also draws the children, and their text would
    // then be charged to this widget.
    widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.texts();
}

QStringList cutTexts(const QList<QWidget *> &windows)
{
    QStringList problems;
    for (QWidget *window : windows) {
        for (QWidget *w : shownWidgets(window)) {
            if (w->width() <= 0 || w->height() <= 0)
                continue;
            // The device is as large as this widget, so text cut only by the edge of an ancestor
            // is not noted.
            TextRecordingDevice device(w->size());
            w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
            for (const QString &run : device.cut())
                problems << describe(w) + QStringLiteral(": ") + run;
        }
    }
    problems.removeDuplicates();
    return problems;
}

QStringList spokenTexts(QWidget *widget)
{
    QStringList out;
    collect(QAccessible::queryAccessibleInterface(widget), out, 0);
    return out;
}

QList<QWidget *> shownWindows()
{
    QList<QWidget *> windows;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // Other popups, such as an open menu, pass this test and are checked like windows.
        if (top->isVisible() && !top->isMinimized() && top->windowType() != Qt::ToolTip)
            windows << top;
    }
    return windows;
}

// For each widget the painted runs are looked up first in what it and its ancestors say, then in
// what the tree below it says. A run has to be read whole by one of the two; half its words in
// each does not pass.
QStringList unspokenTexts(const QList<QWidget *> &windows)
{
    QStringList problems;
    for (QWidget *window : windows) {
        for (QWidget *w : shownWidgets(window)) {
            const QStringList painted = paintedTexts(w);
            if (painted.isEmpty())
                continue;
            if (qEnvironmentVariableIsSet("VORTELAN_A11Y_DEBUG"))
                qInfo().noquote() << "painted" << describe(w) << painted.join(QStringLiteral(" | "));
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(w);
            QString heardText = ownWords(node);
            // parentWidget() does not stop at a window, so for a dialog with a parent the words of
            // the window behind it count as well.
            for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
                heardText += QLatin1Char(' ') + ownWords(QAccessible::queryAccessibleInterface(up));
            const QStringList heard = words(normalised(heardText));
            QStringList below;
            bool belowRead = false;
            for (const QString &run : painted) {
                const QString text = normalised(run);
                if (!saysSomething(text) || readIn(text, heard))
                    continue;
                // Gathered only once a run is not found above, since it walks the whole subtree,
                // and then kept for the widget's other runs.
                if (!belowRead) {
                    below = words(normalised(spokenTexts(w).join(QLatin1Char(' '))));
                    belowRead = true;
                }
                if (readIn(text, below))
                    continue;
                if (node && node->state().invisible)
                    problems << describe(w) + QStringLiteral(": hidden from the tree, paints \"") + text + QLatin1Char('"');
                else
                    problems << describe(w) + QStringLiteral(": \"") + text + QStringLiteral("\" is painted and not read");
            }
        }
    }
    problems.removeDuplicates();
    return problems;
}

QStringList controlsWithoutAction(const QList<QWidget *> &windows)
{
    QStringList problems;
    for (QWidget *window : windows) {
        for (QWidget *w : shownWidgets(window)) {
            // a custom widget that looks clickable (the hand) and takes the focus; rows that only
            // take the focus to be read need no action
            if (w == window || !takesTabItself(w) || isQtControl(w) || w->cursor().shape() != Qt::PointingHandCursor)
                continue;
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(w);
            // A widget without an interface or without actions ends up with an empty name list and
            // is reported like one that offers the wrong actions.
            QAccessibleActionInterface *actions = node ? node->actionInterface() : nullptr;
            const QStringList names = actions ? actions->actionNames() : QStringList();
            if (!names.contains(QAccessibleActionInterface::pressAction())
                && !names.contains(QAccessibleActionInterface::toggleAction()))
                problems << describe(w) + QStringLiteral(": takes the focus but has no press action (")
                                + names.join(QLatin1Char(',')) + QLatin1Char(')');
        }
    }
    return problems;
}

// True says that the action was offered and run, not that anything came of it; a caller has to
// look for the effect itself.
bool press(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    QAccessibleActionInterface *actions = node ? node->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

bool act(QWidget *widget, const QString &action)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    QAccessibleActionInterface *actions = node ? node->actionInterface() : nullptr;
    // Asked first because doAction() returns nothing, so an unknown action could not be told from
    // one that ran.
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

namespace {

struct Walk
{
    QList<QWidget *> stops;
    // Descriptions rather than widgets, because they record a judgement made while the stop held
    // the focus; later scrolling may change it.
    QStringList offScreen;
};

Walk walkTabs(QWidget *window, int limit)
{
    Walk walk;
    // Key handling depends on the active window. Activation can take a while, hence the wait; its
    // outcome is ignored and the walk goes on with whatever focus there is.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 2000);
    QWidget *start = QApplication::focusWidget();
    // A focus already inside the window is kept, so the walk starts there and not necessarily at
    // the window's first stop.
    if (!start || start->window() != window) {
        window->setFocus(Qt::OtherFocusReason);
        start = QApplication::focusWidget();
    }
    // the window's resting focus (a root that only keeps the keys) is no stop of the walk
    if (start && !(start->focusPolicy() & Qt::TabFocus)) {
        QTest::keyClick(start, Qt::Key_Tab);
        start = QApplication::focusWidget();
    }
    // An empty walk is what keyboardProblems() reports as nothing taking the focus.
    if (!start)
        return walk;
    if (qEnvironmentVariableIsSet("VORTELAN_A11Y_DEBUG")) {
        QWidget *w = window;
        // The chain is a ring that should lead back to the window; the bound keeps the debug print
        // finite if it does not.
        for (int i = 0; i < 3000; ++i) {
            w = w->nextInFocusChain();
            if (w == window)
                break;
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible())
                qInfo().noquote() << "chain" << describe(w);
        }
    }
    QSet<QWidget *> seen;
    // Guarded, because the event loop runs between steps and a list may delete the row that holds
    // the focus.
    QPointer<QWidget> at = start;
    for (int step = 0; step < limit && at; ++step) {
        // Any widget met before ends the walk, not just the first, so a loop among a few widgets
        // stops too instead of using up the limit.
        if (seen.contains(at))
            break;
        seen.insert(at);
        walk.stops << at;
        // a focused row or field is brought into view; give the scroll its turn
        if (!onScreen(at))
            (void)QTest::qWaitFor([&] { return !at || onScreen(at); }, 300);
        // Checked anew after the wait, during which the widget may have scrolled into view or been
        // deleted.
        if (at && !onScreen(at))
            walk.offScreen << describe(at);
        QTest::keyClick(at.data(), Qt::Key_Tab);
        // Lets events posted by the key press run before the new focus is read.
        QCoreApplication::processEvents();
        at = QApplication::focusWidget();
    }
    return walk;
}

} // namespace

QList<QWidget *> tabStops(QWidget *window, int limit)
{
    const Walk walk = walkTabs(window, limit);
    return walk.stops;
}

QStringList keyboardProblems(QWidget *window)
{
    QStringList problems;
    const Walk walk = walkTabs(window, 400);
    if (walk.stops.isEmpty())
        return {QStringLiteral("nothing takes the focus in ") + describe(window)};
    QSet<QWidget *> reached;
    for (QWidget *stop : walk.stops) {
        if (!stop)
            continue;
        reached.insert(stop);
        if (qEnvironmentVariableIsSet("VORTELAN_A11Y_DEBUG"))
            qInfo().noquote() << "tab stop" << describe(stop);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(stop);
        if (!node || node->text(QAccessible::Name).trimmed().isEmpty())
            problems << describe(stop) + QStringLiteral(": a focus stop without an accessible name");
    }
    for (const QString &hidden : walk.offScreen)
        problems << hidden + QStringLiteral(": holds the focus out of sight");
    // the rows of a list are one stop: the arrows move between them
    QSet<LazyListView *> listsReached;
    // List rows are turned into their lists here, so that reaching one row excuses all the others
    // below.
    for (QWidget *stop : std::as_const(reached)) {
        if (LazyListView *list = listOf(stop))
            listsReached.insert(list);
    }
    for (QWidget *w : shownWidgets(window)) {
        // Read after the walk, with the scroll positions it left behind. A widget scrolled out of
        // sight is not held against the window.
        if (w == window || !takesTabItself(w) || reached.contains(w) || !onScreen(w))
            continue;
        if (LazyListView *list = listOf(w); list && listsReached.contains(list))
            continue;
        // The list widget itself is excused as well when one of its rows was a stop.
        if (auto *list = qobject_cast<LazyListView *>(w); list && listsReached.contains(list))
            continue;
        problems << describe(w) + QStringLiteral(": shown and enabled, but Tab never reaches it");
    }
    return problems;
}

} // namespace a11y
