#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// What assistive technology gets of the shown windows, read in process as a screen reader reads it
// (through QAccessible's interfaces), set against what the eye gets (the texts the widgets paint).
// With VORTELAN_A11Y_DEBUG set, the painted runs, the focus chain and the Tab stops are printed.
namespace a11y {

// The text runs `widget`'s own paint event draws (its children are not painted), recorded by a
// paint device that keeps the text and draws nothing.
QStringList paintedTexts(QWidget *widget);

// Painted text runs in `windows` cut along their top or their foot: the ink of the glyphs (a
// hamza below, the tail of a letter) reaches beyond the widget or beyond the clip the text was
// drawn under (a box lower than the font). One line per run, naming the widget.
QStringList cutTexts(const QList<QWidget *> &windows);

// Everything the accessibility tree says at `widget` and below: names, descriptions and values,
// one entry per interface that is not marked invisible.
QStringList spokenTexts(QWidget *widget);

// The shown top-level windows (the main window and the dialogs over it).
QList<QWidget *> shownWindows();

// Every painted text in `windows` that no accessible interface reads: not the painting widget's
// own interface, not one below it and not one of its ancestors'. One line per text, naming the
// widget. Texts without a letter or digit (dots, a lone "+") are not counted.
QStringList unspokenTexts(const QList<QWidget *> &windows);

// Shown widgets in `windows` that take the focus and show the hand cursor of something to click
// but are none of Qt's own controls (cards, rows, tiles) and offer neither a press nor a toggle
// action.
QStringList controlsWithoutAction(const QList<QWidget *> &windows);

// Presses `widget` through its accessibility interface's press action; false if it has none.
bool press(QWidget *widget);

// Runs the action `action` (QAccessibleActionInterface::toggleAction(), pressAction(), ...) of
// `widget`'s accessibility interface, as a screen reader runs it; false if the interface does not
// offer it.
bool act(QWidget *widget, const QString &action);

// Tabs through the active window from its first focus stop until the focus comes back (at most
// `limit` steps) and returns the stops in order.
QList<QWidget *> tabStops(QWidget *window, int limit = 400);

// What is wrong with the keyboard walk of `window`: stops without an accessible name, stops that
// are not on screen while they hold the focus, and shown enabled controls that Tab never reaches.
QStringList keyboardProblems(QWidget *window);

// Whether any of `widget` lies inside the rectangles of all its ancestors (on screen, if its
// window is).
bool onScreen(const QWidget *widget);

// A widget named for a failure message: class, object name, accessible name.
QString describe(const QWidget *widget);

} // namespace a11y
