#pragma once

#include <QWidget>

class IconButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The frame of a details panel beside a desktop list: a header with the bold title and a close
// cross (in a small grey box), the details filling the height, and a footer with two buttons of
// equal width, "تعديل" (white on ink) and "حذف" (white on red). White, with a hairline border and
// a soft shadow on its inner side (towards the list).
class DetailsPanelFrame : public QWidget
{
    Q_OBJECT
public:
    explicit DetailsPanelFrame(const QString &title, QWidget *parent = nullptr);

    // The details (owned); a new body deletes the previous one.
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }

    IconButton *closeButton() const { return m_close; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void closeRequested();
    void editRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyScale();

    QWidget *m_header;
    QLabel *m_title;
    QWidget *m_closeBox;
    IconButton *m_close;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    QWidget *m_footer;
    QPushButton *m_edit;
    QPushButton *m_delete;
};
