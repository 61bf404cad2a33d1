#pragma once

#include <QColor>
#include <QLabel>

// A one-line label that cuts its text with an ellipsis instead of growing; what was cut is in
// its tool tip. With more lines allowed, the text wraps at words onto up to that many lines and
// the last one is cut.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    ElidedLabel(const QString &text, const QColor &color, QWidget *parent = nullptr);

    QString fullText() const { return m_full; }
    void setFullText(const QString &text);
    void setMaximumLines(int lines);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    QString fitted(int width) const;

    QString m_full;
    int m_lines = 1;
};
