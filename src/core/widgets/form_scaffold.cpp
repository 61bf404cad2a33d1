#include "core/widgets/form_scaffold.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/busy_veil.h"
#include "kit/ui/slim_scroll_bar.h"
#include "kit/ui/screen_scale.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

FormScaffold::FormScaffold(const QString &title, const QLinearGradient &barGradient, QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);
    setWindowTitle(title);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_bar = new AppGradientBar(title, true, barGradient, this);
    page->addWidget(m_bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("formBody"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);  // no blank stop for Tab: the fields scroll themselves into view
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applySlimScrollBars(m_scroll);
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    m_content->setPalette(pal);
    m_content->installEventFilter(this);
    m_column = new QVBoxLayout(m_content);
    m_scroll->setWidget(m_content);
    // a field Tab reaches from outside the column (wrapping round from the last control) is
    // scrolled into view as well; the area only does it for Tab pressed inside it
    connect(qApp, &QApplication::focusChanged, m_scroll, [this](QWidget *, QWidget *now) {
        if (now && m_content->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now);
    });
    page->addWidget(m_scroll, 1);

    // the body at 60 %: a veil of the page colour over it, which also catches every press
    m_veil = new BusyVeil(m_scroll, AppColors::pageBackground);
    m_veil->setObjectName(QStringLiteral("formBusyVeil"));
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QLinearGradient FormScaffold::gradient(const QColor &from, const QColor &to)
{
    QLinearGradient g(0, 0.5, 1, 0.5);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

void FormScaffold::ensureVisible(QWidget *widget)
{
    if (!widget || !m_content->isAncestorOf(widget))
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_scroll->ensureWidgetVisible(widget);
}

void FormScaffold::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // no presses and no typing reach the form while it waits
    m_content->setEnabled(!busy);
    m_veil->setVeiled(busy);
}

void FormScaffold::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

bool FormScaffold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::MouseButtonPress) {
        if (QWidget *focused = focusWidget(); focused && qobject_cast<QLineEdit *>(focused))
            focused->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

QSize FormScaffold::sizeHint() const
{
    const QSize body = m_content->sizeHint();
    return {std::max(body.width(), 520), m_bar->sizeHint().height() + body.height()};
}

void FormScaffold::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_column->setContentsMargins(s.wi(20), s.hi(20), s.wi(20), s.hi(20));
    m_column->setSpacing(s.hi(16));
}
