#pragma once

#include <QLinearGradient>
#include <QWidget>

class AppGradientBar;
class BusyVeil;
class QScrollArea;
class QVBoxLayout;

// The frame of a form page: a title bar on the form's gradient with a back arrow that closes it
// without a result, and a scrolling body on the page background whose column the form fills. A
// press on the body outside a field takes the keyboard focus away; while busy the body is drawn at
// 60 % opacity and takes no input.
class FormScaffold : public QWidget
{
    Q_OBJECT
public:
    FormScaffold(const QString &title, const QLinearGradient &barGradient, QWidget *parent = nullptr);

    AppGradientBar *bar() const { return m_bar; }
    QVBoxLayout *body() const { return m_column; }
    QWidget *bodyWidget() const { return m_content; }

    // Scrolls the body so that `widget` shows, after the layouts pending have run.
    void ensureVisible(QWidget *widget);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // The gradient from `from` on the left to `to` on the right, as the title bars take it.
    static QLinearGradient gradient(const QColor &from, const QColor &to);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyScale();

    AppGradientBar *m_bar;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
    BusyVeil *m_veil;
    bool m_busy = false;
};
