/*
 * Builds a scrollable summary of one account from a Content value and keeps its sizes in step with
 * the screen scale. The constructor makes the whole widget tree once, with the texts, colours and
 * alignments that do not depend on scale; applyScale, bound to ScreenScale, sets margins, fonts
 * and radii. The content is kept in m_content because the avatar's colours and the plain figure
 * text are read again after construction. There is no setter, so another account needs a new card.
 */
#include "core/widgets/account_details_card.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/slim_scroll_bar.h"
#include "kit/ui/screen_scale.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

AccountDetailsCard::AccountDetailsCard(const Content &content, QWidget *parent) : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("accountDetailsCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, so long names, values and notes wrap; with the
    // horizontal bar off there would be no bar to reach text that ran past the edge.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applySlimScrollBars(scroll);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("accountDetailsPage"));
    page->setAttribute(Qt::WA_StyledBackground);
    // The id selector confines the background to the page. A bare rule would cascade to the card
    // and the labels inside it.
    page->setStyleSheet(QStringLiteral("#accountDetailsPage { background: %1; }").arg(AppColors::pageBackground.name()));
    auto *column = new QVBoxLayout(page);

    // The card must stay a direct child of the page: applyScale reaches the page's layout through
    // m_card->parentWidget().
    m_card = new QWidget(page);
    m_card->setObjectName(QStringLiteral("accountDetailsSummary"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    auto *cardColumn = new QVBoxLayout(m_card);
    m_avatar = new QLabel(content.avatarText, m_card);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_name = new QLabel(content.name, m_card);
    m_name->setObjectName(QStringLiteral("accountDetailsName"));
    // A QLabel guesses the format by default, so a name holding markup would be rendered; as plain
    // text it appears as it was entered.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    cardColumn->addWidget(m_avatar, 0, Qt::AlignHCenter);
    cardColumn->addWidget(m_name);

    m_figureLabel = new QLabel(content.figureLabel, m_card);
    m_figureLabel->setAlignment(Qt::AlignCenter);
    m_figureLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    // a left-to-right run, so "$ 12.5" keeps its order in the right-to-left card
    m_figure = new QLabel(QChar(0x2066) + content.figure + QChar(0x2069), m_card);
    m_figure->setObjectName(QStringLiteral("accountDetailsFigure"));
    m_figure->setTextFormat(Qt::PlainText);
    m_figure->setAlignment(Qt::AlignCenter);
    // The caller picks this colour; the card does not work it out from the figure.
    m_figure->setStyleSheet(QStringLiteral("color: %1;").arg(content.figureColor.name()));
    cardColumn->addWidget(m_figureLabel);
    cardColumn->addWidget(m_figure);

    auto *grid = new QGridLayout;
    // Counts grid rows, one per label and value pair. With no pairs the grid stays empty and
    // applyScale's font loops do nothing.
    int line = 0;
    for (const auto &[label, value] : content.rows) {
        auto *l = new QLabel(label, m_card);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
        auto *v = new QLabel(value, m_card);
        v->setTextFormat(Qt::PlainText);
        v->setWordWrap(true);
        // at the start side whatever the text (a phone number alone would align to the left)
        v->setAlignment(Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                        | Qt::AlignVCenter);
        v->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(l, line, 0);
        grid->addWidget(v, line, 1);
        // Kept so that applyScale can give these labels new fonts. The lists hold plain pointers;
        // m_card is the parent and owns the labels.
        m_labels << l;
        m_values << v;
        ++line;
    }
    // Spare width goes to the values, so the label column stays as narrow as its texts allow.
    grid->setColumnStretch(1, 1);
    cardColumn->addLayout(grid);
    column->addWidget(m_card);

    m_note = new QLabel(content.note, page);
    m_note->setObjectName(QStringLiteral("accountDetailsNote"));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    // A hidden widget takes no place in the column, so an empty note leaves no gap under the card.
    m_note->setVisible(!content.note.isEmpty());
    column->addWidget(m_note);
    // Takes the height left over, which keeps the card at the top of a tall window.
    column->addStretch(1);
    // The page was made without a parent and the scroll area takes ownership here. It is handed
    // over after its layout is in place, as QScrollArea requires for the page to show.
    scroll->setWidget(page);
    outer->addWidget(scroll);
    // Bound last because applyScale uses the card, its layouts and the labels made above.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QString AccountDetailsCard::figureText() const
{
    // Read from the content and not from the label, whose text carries the two direction marks.
    return m_content.figure;
}

void AccountDetailsCard::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    static_cast<QVBoxLayout *>(m_card->parentWidget()->layout())->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(16));
    m_card->parentWidget()->layout()->setSpacing(s.hi(12));
    m_card->layout()->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(16));
    m_card->layout()->setSpacing(s.hi(8));
    // setStyleSheet replaces the whole sheet, so the background and border are repeated each time
    // the radius changes.
    m_card->setStyleSheet(QStringLiteral("#accountDetailsSummary { background: white; border: 1px solid %1; border-radius: %2px; }")
                              .arg(AppColors::hairline.name()).arg(s.ri(14)));
    // One width-scaled number serves both sides, keeping the avatar square, and half of it as the
    // radius makes a circle: a side of 64 gives a radius of 32.
    const int avatar = s.wi(64);
    m_avatar->setFixedSize(avatar, avatar);
    m_avatar->setFont(AppTheme::font(24, QFont::Bold));
    m_avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px;")
                                .arg(m_content.avatarFill.name(), m_content.avatarInk.name()).arg(avatar / 2));
    m_name->setFont(AppTheme::font(17, QFont::Bold));
    m_figureLabel->setFont(AppTheme::font(12));
    m_figure->setFont(AppTheme::font(22, QFont::Bold));
    for (QLabel *l : std::as_const(m_labels))
        l->setFont(AppTheme::font(12));
    for (QLabel *v : std::as_const(m_values))
        v->setFont(AppTheme::font(13, QFont::Bold));
    m_note->setFont(AppTheme::font(12));
}
