#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QWidget>

class QLabel;

// The summary of one account on the page background: a white card with the avatar, the name,
// labelled lines (phone, address, ...) and the account's figure (debt or balance) in its colour,
// and an optional muted note under the card.
class AccountDetailsCard : public QWidget
{
    Q_OBJECT
public:
    struct Content
    {
        QString name;
        QString avatarText;  // one character
        QColor avatarFill;
        QColor avatarInk;
        QList<QPair<QString, QString>> rows;  // label, value
        QString figureLabel;
        QString figure;      // "$ 12.5", shown left to right
        QColor figureColor;
        QString note;
    };

    explicit AccountDetailsCard(const Content &content, QWidget *parent = nullptr);

    QString figureText() const;

private:
    void applyScale();

    QWidget *m_card;
    QLabel *m_avatar;
    QLabel *m_name;
    QLabel *m_figure;
    QLabel *m_figureLabel;
    QLabel *m_note;
    QList<QLabel *> m_labels;
    QList<QLabel *> m_values;
    Content m_content;
};
