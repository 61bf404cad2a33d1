#pragma once

#include <QLinearGradient>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class IconButton;

// A page title bar 56 logical pixels high on a gradient: the title centred in bold white and,
// when asked, a white back arrow at the start side that closes the current page. Action widgets
// (an AppBarAddButton) go at the end side.
class AppGradientBar : public QWidget
{
    Q_OBJECT
public:
    // `gradient` in object-bounding coordinates (0..1 across the bar); see darkGradient().
    AppGradientBar(const QString &title, bool showBackButton, const QLinearGradient &gradient,
                   QWidget *parent = nullptr);

    // The shell's dark gradient, #1A1A2E on the left to #16213E on the right.
    static QLinearGradient darkGradient();

    QString title() const;
    void setTitle(const QString &title);
    // The title's size in design units (16 unless set).
    void setTitleSize(double designSize);
    // A second, smaller line centred under the title (none while empty).
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    IconButton *backButton() const { return m_back; }
    void addActionWidget(QWidget *widget);

    // What the back arrow does; by default it closes the dialog or pops the page that holds the bar.
    void setOnBack(std::function<void()> onBack) { m_onBack = std::move(onBack); }

Q_SIGNALS:
    void backPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeCurrentPage();
    void applyScale();
    void placeTitle();

    QLinearGradient m_gradient;
    double m_titleSize = 16;
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
    IconButton *m_back = nullptr;
    QHBoxLayout *m_row;
    QHBoxLayout *m_actions;
    std::function<void()> m_onBack;
};

// A band on the bar's gradient that continues it below (the tabs under a title bar).
class GradientStrip : public QWidget
{
    Q_OBJECT
public:
    // the dark gradient covers every pixel
    explicit GradientStrip(QWidget *parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
