#pragma once

#include <QColor>
#include <QWidget>

// A form's busy look: a veil of the colour behind the form at 40 % over `covered`, so the form
// reads at 60 % and takes no press while it waits. It is a sibling painted on top of `covered`
// and follows its geometry; unlike an opacity effect, it leaves the form painted directly (an
// effect renders the whole form into a picture at every paint).
class BusyVeil : public QWidget
{
public:
    BusyVeil(QWidget *covered, const QColor &backdrop);

    // Shows or hides the veil over the covered widget.
    void setVeiled(bool veiled);
    bool isVeiled() const { return !isHidden(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QWidget *m_covered;
    QColor m_veil;
};
