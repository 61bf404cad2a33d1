#pragma once

#include <QAbstractButton>

#include <functional>

class ProgressSpinner;

// The full-width save button of a form. While loading it shows a white spinner and ignores
// presses; otherwise its label in bold white, and a press runs the action. Disabled (a form that
// is not complete yet), it is drawn faded with its label at 80 % opacity. setLoading(false)
// enables it again: set the form's own rule after it.
class AppPrimaryButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading WRITE setLoading)
public:
    AppPrimaryButton(const QString &label, std::function<void()> onPressed, bool isLoading = false,
                     QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    // The fill (ink unless set). A disabled button is drawn at 40 % of it with its label in white
    // at 80 % (a form's save that cannot run yet); with `dimWhenDisabled` a loading one as well.
    void setFillColor(const QColor &color, bool dimWhenDisabled = true);
    QColor fillColor() const { return m_fill; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyScale();

    std::function<void()> m_onPressed;
    bool m_loading = false;
    QColor m_fill;
    bool m_dimWhenDisabled = false;
    ProgressSpinner *m_spinner;
};
