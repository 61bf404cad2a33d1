/*
 * Puts a title bar together from a row layout for the buttons and labels placed by hand above it.
 * The row holds the optional back arrow, a stretch and a nested layout for the actions. The title
 * and subtitle belong to no layout, so placeTitle() must run after each change of their text,
 * their font or the bar's width; the setters, applyScale() and resizeEvent() see to that. Painting
 * only fills the gradient.
 */
#include "core/widgets/app_gradient_bar.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/icon_button.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/screen_scale.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

AppGradientBar::AppGradientBar(const QString &title, bool showBackButton, const QLinearGradient &gradient,
                               QWidget *parent)
    : QWidget(parent), m_gradient(gradient)
{
    setObjectName(QStringLiteral("appGradientBar"));
    // The gradient covers every pixel: what lies below is not filled first at every repaint.
    bool opaque = true;
    // An opaque widget is not erased before it paints. One translucent stop is enough to turn the
    // attribute off, or earlier pixels would show through the bar.
    for (const QGradientStop &stop : m_gradient.stops())
        opaque = opaque && stop.second.alpha() == 255;
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_row = new QHBoxLayout(this);
    if (showBackButton) {
        m_back = new IconButton(AppIcon::arrowBack, Qt::white, this);
        m_back->setObjectName(QStringLiteral("appGradientBarBack"));
        m_back->setFixedSize(40, 40);
        m_back->setToolTip(QStringLiteral("رجوع"));
        m_back->setAccessibleName(QStringLiteral("رجوع"));
        // The signal goes out first in either case. `m_onBack` is looked up at the click, so
        // setOnBack() can come at any time after construction and replaces the closing of the
        // page.
        connect(m_back, &QAbstractButton::clicked, this, [this] {
            Q_EMIT backPressed();
            if (m_onBack)
                m_onBack();
            else
                closeCurrentPage();
        });
        m_row->addWidget(m_back);
    }
    m_row->addStretch(1);
    m_actions = new QHBoxLayout;
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_row->addLayout(m_actions);

    // the title is centred on the whole bar, not between the arrow and the actions
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("appGradientBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    // The label can lie over the buttons of the row; without this it would take the clicks meant
    // for them.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // applyScale() works on the row and the title, so it is bound after both are made.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QLinearGradient AppGradientBar::darkGradient()
{
    QLinearGradient g(0, 0.5, 1, 0.5);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, AppColors::ink);
    g.setColorAt(1, AppColors::inkDeep);
    return g;
}

QString AppGradientBar::title() const { return m_title->text(); }

void AppGradientBar::setTitle(const QString &title)
{
    m_title->setText(title);
    placeTitle();
}

void AppGradientBar::setSubtitle(const QString &subtitle)
{
    if (!m_subtitle) {
        m_subtitle = new QLabel(this);
        m_subtitle->setObjectName(QStringLiteral("appGradientBarSubtitle"));
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setAlignment(Qt::AlignCenter);
        m_subtitle->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 210);"));
        m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The same 0.7 as in applyScale(), needed here because the label may be made long after
        // the last scaling: a title of 16 gives 11.2.
        m_subtitle->setFont(AppTheme::font(m_titleSize * 0.7));
    }
    m_subtitle->setText(subtitle);
    // A child made after its parent is on screen stays hidden until it is shown explicitly. An
    // empty text hides the label again, and placeTitle() then centres the title alone.
    m_subtitle->setVisible(!subtitle.isEmpty());
    placeTitle();
}

QString AppGradientBar::subtitle() const { return m_subtitle ? m_subtitle->text() : QString(); }

void AppGradientBar::setTitleSize(double designSize)
{
    m_titleSize = designSize;
    applyScale();
}

void AppGradientBar::addActionWidget(QWidget *widget)
{
    // The layout makes the bar the widget's parent, so the bar owns it from here on.
    m_actions->addWidget(widget);
    m_title->raise();
    placeTitle();
}

// Walks up from the bar's parent and stops at the nearest dialog or navigator, so a bar in a
// dialog never pops the page around it. With neither above it, nothing happens.
void AppGradientBar::closeCurrentPage()
{
    // a form shown in a dialog closes the dialog; a page leaves the page stack
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            dialog->reject();
            return;
        }
        if (auto *navigator = qobject_cast<Navigator *>(w)) {
            navigator->pop();
            return;
        }
    }
}

void AppGradientBar::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_row->setContentsMargins(s.wi(8), 0, s.wi(12), 0);
    m_title->setFont(AppTheme::font(m_titleSize, QFont::Bold));
    if (m_subtitle)
        m_subtitle->setFont(AppTheme::font(m_titleSize * 0.7));
    placeTitle();
}

void AppGradientBar::placeTitle()
{
    const QSize hint = m_title->sizeHint();
    // Keeps 120 pixels free on both sides for the arrow and the actions: in a bar 360 wide, a
    // title 200 wide gets 120 and starts at 120. Below 240 the width is 0, never negative.
    const int w = std::min(hint.width(), std::max(0, width() - 2 * 120));
    if (!m_subtitle || m_subtitle->text().isEmpty()) {
        m_title->setGeometry((width() - w) / 2, (height() - hint.height()) / 2, w, hint.height());
        return;
    }
    // two lines: the title over the subtitle, together centred in the bar's height
    const QSize subHint = m_subtitle->sizeHint();
    const int subW = std::min(subHint.width(), std::max(0, width() - 2 * 120));
    // Each line gets 85% of its natural height so that both fit: hints of 24 and 16 become 20 and
    // 13, the title starts at (56 - 33) / 2 = 11 and the subtitle at 31.
    const int lineH = int(hint.height() * 0.85);
    const int subH = int(subHint.height() * 0.85);
    const int top = (height() - lineH - subH) / 2;
    m_title->setGeometry((width() - w) / 2, top, w, lineH);
    m_subtitle->setGeometry((width() - subW) / 2, top + lineH, subW, subH);
}

void AppGradientBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTitle();
}

void AppGradientBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(m_gradient));
}

void GradientStrip::paintEvent(QPaintEvent *)
{
    // The gradient spans the strip's own width, so its colours meet those of the bar only where
    // both are equally wide and the bar uses darkGradient() too.
    QPainter p(this);
    p.fillRect(rect(), QBrush(AppGradientBar::darkGradient()));
}
