/*
 * Shows the subtotal and lets the user choose a percentage or a fixed discount and type its value.
 * The section computes no discount and does not read the typed text: the field comes from the
 * caller. A tap on a chip only reports the kind through m_onTypeChanged, and the highlight is set
 * from m_type when setDiscountType is called. That method and every change of scale both end in
 * applyScale, which derives the whole look afresh.
 */
#include "features/invoices/presentation/widgets/invoice_discount_section.h"

#include "core/utils/decimal_format.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/input_filter.h"
#include "kit/ui/check_tap.h"
#include "kit/ui/screen_scale.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The controller must be a live field, as it is used without a null test. Its object name,
// placeholder, alignment and input filter are set here, over whatever the caller chose.
InvoiceDiscountSection::InvoiceDiscountSection(double subtotal, const QString &discountType, QLineEdit *controller,
                                               const QColor &color, const QColor &lightColor,
                                               std::function<void(const QString &)> onTypeChanged, QWidget *parent)
    : QWidget(parent), m_type(discountType), m_color(color), m_light(lightColor), m_onTypeChanged(std::move(onTypeChanged)),
      m_field(controller)
{
    setObjectName(QStringLiteral("invoice_discount"));
    auto *column = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_subtotalCaption = new QLabel(QStringLiteral("الإجمالي قبل الحسم"), this);
    m_subtotal = new QLabel(this);
    m_subtotal->setObjectName(QStringLiteral("invoice_discount_subtotal"));
    top->addWidget(m_subtotalCaption);
    top->addStretch(1);
    top->addWidget(m_subtotal);
    column->addLayout(top);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::hairline.name()));
    column->addWidget(line);

    auto *bottom = new QHBoxLayout;
    m_caption = new QLabel(QStringLiteral("حسم الفاتورة"), this);
    bottom->addWidget(m_caption);
    bottom->addStretch(1);
    m_switch = new QWidget(this);
    m_switch->setObjectName(QStringLiteral("invoice_discount_kinds"));
    m_switch->setAttribute(Qt::WA_StyledBackground);
    auto *chips = new QHBoxLayout(m_switch);
    chips->setContentsMargins(3, 3, 3, 3);
    chips->setSpacing(2);
    m_percent = new QPushButton(QStringLiteral("%"), m_switch);
    m_percent->setObjectName(QStringLiteral("invoice_discount_percentage"));
    m_percent->setAccessibleName(QStringLiteral("حسم بنسبة مئوية"));
    m_fixed = new QPushButton(QStringLiteral("$"), m_switch);
    m_fixed->setObjectName(QStringLiteral("invoice_discount_fixed"));
    m_fixed->setAccessibleName(QStringLiteral("حسم بمبلغ بالدولار"));
    for (QPushButton *chip : {m_percent, m_fixed}) {
        chip->setCursor(Qt::PointingHandCursor);
        chip->setCheckable(true);
        chips->addWidget(chip);
    }
    // The handler passes on the kind and leaves m_type alone, so whoever receives it has to call
    // setDiscountType for the new kind to be recorded and styled here.
    onCheckTap(m_percent, this, [this] {
        if (m_onTypeChanged)
            m_onTypeChanged(QStringLiteral("percentage"));
    });
    onCheckTap(m_fixed, this, [this] {
        if (m_onTypeChanged)
            m_onTypeChanged(QStringLiteral("fixed"));
    });
    bottom->addWidget(m_switch);
    // As its parent, this section now deletes the field along with itself, so the caller must not
    // use its pointer after that.
    m_field->setParent(this);
    m_field->setObjectName(QStringLiteral("invoice_discount_value"));
    m_field->setAccessibleName(QStringLiteral("قيمة الحسم"));
    m_field->setPlaceholderText(QStringLiteral("0"));
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Only single characters are judged, so a text like "1.2.3" is made of allowed ones; whoever
    // reads the field has to parse the whole text.
    keepOnlyCharacters(m_field, [](QChar c) { return isAsciiDigit(c) || c == QLatin1Char('.'); });
    bottom->addWidget(m_field);
    column->addLayout(bottom);

    // Every label, chip and the field must exist by now, because applyScale styles them all.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    setSubtotal(subtotal);
    setDiscountType(discountType);
}

void InvoiceDiscountSection::setSubtotal(std::optional<double> subtotal)
{
    // nullopt: a subtotal too large to count, shown without a figure
    const QString text = subtotal ? formatDecimal(*subtotal, 2) + QStringLiteral(" $") : QStringLiteral("—");
    // The isolate marks keep the "$" to the right of the figure in a right-to-left layout. The
    // accessible name gets the same text without them.
    m_subtotal->setText(QStringLiteral("\u2066") + text + QStringLiteral("\u2069"));
    m_subtotal->setAccessibleName(text);
}

// Does not call m_onTypeChanged, so the owner can call it from within that callback without
// starting a loop. The restyle is needed because the chips' colours depend on m_type.
void InvoiceDiscountSection::setDiscountType(const QString &discountType)
{
    m_type = discountType;
    applyScale();
}

// Uses only m_type, the colours and the current scale, so it can run at any time and any number of
// times with the same result.
void InvoiceDiscountSection::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setContentsMargins(s.wi(16), s.hi(12), s.wi(16), s.hi(12));
    layout()->setSpacing(s.hi(8));
    // A QWidget subclass that does not paint itself draws its style-sheet background only with
    // this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // The selector is the object name given in the constructor, so the border stays on the card
    // and is not inherited by the labels and chips; renaming the object would lose the style.
    setStyleSheet(QStringLiteral("#invoice_discount { background: white; border: 1px solid %1; border-radius: %2px; }")
                      .arg(AppColors::hairline.name()).arg(s.ri(14)));
    for (QLabel *label : {m_subtotalCaption, m_caption, m_subtotal}) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(AppTheme::font(13, label == m_subtotal ? QFont::Bold : QFont::Normal));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    }
    // An alpha of 77 out of 255 makes the outline about 30% opaque. It goes through css because
    // QColor::name() would drop the alpha.
    m_switch->setStyleSheet(QStringLiteral("#invoice_discount_kinds { background: %1; border: 1px solid %2; border-radius: %3px; }")
                                .arg(m_light.name(), AppColors::css(QColor(m_color.red(), m_color.green(), m_color.blue(), 77)))
                                .arg(s.ri(8)));
    for (QPushButton *chip : {m_percent, m_fixed}) {
        // Exactly one chip is active. For "percentage" the percent chip compares true with true
        // and lights up, while the other compares false with true. For "fixed", or any other text,
        // the results swap and the "$" chip is active.
        const bool active = (chip == m_percent) == (m_type == QLatin1String("percentage"));
        setCheckedQuietly(chip, active);
        chip->setFont(AppTheme::font(13, QFont::Bold));
        chip->setFixedSize(s.wi(38), s.hi(30));
        // The active chip is filled with the accent, so its focus ring uses the ink colour; an
        // accent ring would not show against the fill.
        chip->setStyleSheet(active ? QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: %2px; }"
                                                    "QPushButton:focus { border: 2px solid %3; }")
                                         .arg(m_color.name()).arg(s.ri(6)).arg(AppColors::ink.name())
                                   : QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: %2px; }"
                                                    "QPushButton:focus { border: 2px solid %1; }")
                                         .arg(m_color.name()).arg(s.ri(6)));
    }
    m_field->setFont(AppTheme::font(14, QFont::Bold));
    m_field->setFixedWidth(s.wi(90));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: white; border: 1px solid %2; border-radius: %3px;"
                                          " padding: %4px; }"
                                          "QLineEdit:focus { border: 2px solid %5; }")
                               .arg(AppColors::ink.name(), AppColors::hairline.name()).arg(s.ri(8)).arg(s.hi(6))
                               .arg(m_color.name()));
}
