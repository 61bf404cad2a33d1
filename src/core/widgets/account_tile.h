#pragma once

#include "core/widgets/app_icons.h"

#include "core/widgets/pressable_card.h"

#include <QColor>

#include <optional>

// What a row or card of an account list shows (a customer, a supplier).
struct AccountTileContent
{
    QString title;                 // the name
    QString subtitle;              // the phone, or the words for none
    QString avatarText;            // one character; empty: the icon
    AppIcon avatarIcon = AppIcon::person;
    QColor avatarFill;
    QColor avatarInk;
    QString amount;                // "$ 12.5", shown left to right
    QColor amountColor;
    QColor amountTint;             // the card's pill behind the amount
    QString label;                 // under the amount in a row
    QColor labelColor;
    std::optional<QColor> labelTint;  // a badge on this tint; none: plain text

    bool operator==(const AccountTileContent &) const = default;
};

// One account on a white card, painted in one go (rows of a long list stay cheap):
// - row: the avatar at the start, the title over the subtitle, the amount over its label or badge
//   at the end;
// - amountFirstRow: the same row the other way round: the amount over its label at the start,
//   the title over the subtitle beside the avatar, which stands at the end;
// - card: centred top to bottom, a smaller avatar, the title and the subtitle on one line each
//   (cut with an ellipsis), the amount in a pill; a selected card has a 2 px border in the accent.
// A click, Enter or Space emits `clicked`; the tile takes the keyboard focus and reads its content
// out as its accessible name. A row without an amount leaves its end empty (a picker's row: the
// name over the phone, which tells namesakes apart).
class AccountTile : public PressableCard
{
    Q_OBJECT
public:
    enum class Shape { row, amountFirstRow, card };

    AccountTile(Shape shape, const QColor &accent, QWidget *parent = nullptr);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);

    // "$ " and the absolute value to the nearest whole number, halves away from zero (12.5 and
    // -12.5 both give "$ 13"): the amount on cards and wherever a list shows no decimals.
    static QString wholeAmount(double value);
    void setContent(const AccountTileContent &content);
    const AccountTileContent &content() const { return m_content; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // A picker's row of the account already chosen: the accent border, the name in the accent
    // and a check mark at the end; read out with "تم الاختيار" after the content.
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintRow(QPainter &p);
    void paintCard(QPainter &p);
    void paintAvatar(QPainter &p, const QRectF &circle, double fontSize);
    void updateAccessibleName();

    Shape m_shape;
    QColor m_accent;
    AccountTileContent m_content;
    bool m_selected = false;
    bool m_chosen = false;
};
