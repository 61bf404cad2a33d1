/*
 * Lays out one product's details between a fixed header and a fixed footer, with a scrolling
 * middle. The constructor builds the widgets once, without a product; setProduct then stores the
 * product, fills in the texts and the picture and rebuilds the rows of figures. The price and
 * quantity texts read the stored product, not an argument, so it has to be stored before they are
 * asked for. Button presses leave as signals, edit and delete carrying the stored product.
 */
#include "features/products/presentation/widgets/product_side_panel.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/network_image_view.h"
#include "features/products/data/models/product_map.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/side_panel.h"
#include "kit/ui/slim_scroll_bar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kPanelWidth = SidePanel::defaultWidth;

QLabel *label(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Product names and descriptions are data: under QLabel's automatic detection, one that holds
    // HTML tags would be shown as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

ProductSidePanel::ProductSidePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("product_side_panel"));
    auto *root = new QVBoxLayout(this);
    // The pixel left free at both sides keeps the children off the edge column, where paintEvent
    // draws its hairline on one side or the other by layout direction.
    root->setContentsMargins(1, 0, 1, 0);
    root->setSpacing(0);

    m_header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(m_header);
    m_title = label(QStringLiteral("تفاصيل المنتج"), m_header);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    headerRow->addWidget(m_title, 1);
    m_close = new QPushButton(AppIcons::icon(AppIcon::close, AppColors::ink), QString(), m_header);
    m_close->setObjectName(QStringLiteral("product_panel_close"));
    m_close->setToolTip(QStringLiteral("إغلاق"));
    m_close->setAccessibleName(QStringLiteral("إغلاق"));
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QPushButton::clicked, this, &ProductSidePanel::closeRequested);
    headerRow->addWidget(m_close);
    root->addWidget(m_header);

    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which lets the name and description wrap; with the
    // horizontal bar off there is no bar to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applySlimScrollBars(scroll);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content here; it was created without a parent.
    scroll->setWidget(m_content);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_content);
    m_image = new NetworkImageView(m_content);
    m_image->setObjectName(QStringLiteral("product_panel_image"));
    m_image->setBackgroundColor(AppColors::pageBackground);
    m_image->setSpinnerColor(AppColors::amber);
    m_image->setPlaceholderIcon(AppIcon::inventory, AppColors::muted, 40);
    m_image->setErrorIcon(AppIcon::brokenImage, AppColors::muted, 40);
    column->addWidget(m_image);
    m_name = label(QString(), m_content);
    m_name->setObjectName(QStringLiteral("product_panel_name"));
    m_name->setWordWrap(true);
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    column->addWidget(m_name);
    m_category = label(QString(), m_content);
    m_category->setObjectName(QStringLiteral("product_panel_category"));
    m_category->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    column->addWidget(m_category);
    m_figures = new QWidget(m_content);
    m_figures->setObjectName(QStringLiteral("product_panel_figures"));
    // A bare QWidget draws the border of a style sheet only with this attribute; the sheet itself
    // is set in applyScale.
    m_figures->setAttribute(Qt::WA_StyledBackground);
    m_figuresLayout = new QVBoxLayout(m_figures);
    m_figuresLayout->setSpacing(0);
    column->addWidget(m_figures);
    // Heading and text share one widget, so setProduct hides or shows both with a single call.
    m_description = new QWidget(m_content);
    auto *descriptionColumn = new QVBoxLayout(m_description);
    descriptionColumn->setContentsMargins(0, 0, 0, 0);
    m_descriptionHeading = label(QStringLiteral("الوصف"), m_description);
    m_descriptionHeading->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    descriptionColumn->addWidget(m_descriptionHeading);
    m_descriptionText = label(QString(), m_description);
    m_descriptionText->setObjectName(QStringLiteral("product_panel_description"));
    m_descriptionText->setWordWrap(true);
    descriptionColumn->addWidget(m_descriptionText);
    column->addWidget(m_description);
    // The stretch takes the spare height, so a short product stays at the top instead of being
    // spread over the panel.
    column->addStretch(1);
    root->addWidget(scroll, 1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("product_panel_footer"));
    m_footer->setAttribute(Qt::WA_StyledBackground);
    auto *footerRow = new QHBoxLayout(m_footer);
    m_edit = new QPushButton(QStringLiteral("تعديل"), m_footer);
    m_edit->setObjectName(QStringLiteral("product_panel_edit"));
    m_delete = new QPushButton(QStringLiteral("حذف"), m_footer);
    m_delete->setObjectName(QStringLiteral("product_panel_delete"));
    for (QPushButton *button : {m_edit, m_delete}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        footerRow->addWidget(button, 1);
    }
    // m_product is read at the press, so the signal carries what setProduct stored last. It goes
    // out by reference: a directly connected slot that calls setProduct sees its own argument
    // change, and must copy it first if it still needs the old product.
    connect(m_edit, &QPushButton::clicked, this, [this] { Q_EMIT editRequested(m_product); });
    connect(m_delete, &QPushButton::clicked, this, [this] { Q_EMIT deleteRequested(m_product); });
    root->addWidget(m_footer);

    // This comes last because applyScale reaches into the widgets and layouts created above.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

// Pixel sizes stand in the style sheets as text, so each sheet is built again in full from the
// current scale. setStyleSheet replaces the widget's earlier sheet, which is why colours that do
// not depend on the scale are repeated here.
void ProductSidePanel::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    const int pad = s.wi(16);
    m_header->layout()->setContentsMargins(pad, s.hi(12), pad, s.hi(12));
    m_title->setFont(AppTheme::font(15, QFont::Bold));
    m_close->setFixedSize(s.wi(32), s.wi(32));
    m_close->setIconSize(QSize(s.wi(16), s.wi(16)));
    m_close->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; }"
                                          "QPushButton:focus { border: 2px solid %3; }")
                               .arg(AppColors::shellBackground.name())
                               .arg(s.ri(8))
                               .arg(AppColors::amber.name()));
    m_content->layout()->setContentsMargins(pad, 0, pad, pad);
    // The cast relies on the constructor having given m_content a QVBoxLayout; the two must change
    // together.
    static_cast<QVBoxLayout *>(m_content->layout())->setSpacing(s.hi(10));
    m_image->setFixedHeight(s.hi(200));
    m_image->setCornerRadius(s.r(12));
    m_name->setFont(AppTheme::font(17, QFont::Bold));
    m_category->setFont(AppTheme::font(12));
    // The selector names the object, so the border goes round the box alone and not round the rows
    // and labels inside it.
    m_figures->setStyleSheet(QStringLiteral("#product_panel_figures { border: 1px solid %1; border-radius: %2px; }")
                                 .arg(AppColors::hairline.name())
                                 .arg(s.ri(12)));
    m_figuresLayout->setContentsMargins(s.wi(12), s.hi(4), s.wi(12), s.hi(4));
    m_descriptionHeading->setFont(AppTheme::font(13, QFont::Bold));
    m_descriptionText->setFont(AppTheme::font(12));
    m_descriptionText->setStyleSheet(
        QStringLiteral("color: %1; line-height: 150%;").arg(AppColors::muted.name()));
    m_footer->layout()->setContentsMargins(pad, s.hi(12), pad, s.hi(12));
    m_footer->setStyleSheet(QStringLiteral("#product_panel_footer { border-top: 1px solid %1; }")
                                .arg(AppColors::hairline.name()));
    // The two buttons differ only in the background. Each arg call fills the lowest-numbered
    // marker left, so the calls must keep the order background, radius, padding, focus colour.
    const QString button = QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                                          " padding: %3px; font-weight: bold; }"
                                          "QPushButton:focus { border: 2px solid %4; }");
    m_edit->setStyleSheet(button.arg(AppColors::ink.name()).arg(s.ri(10)).arg(s.hi(10)).arg(AppColors::amber.name()));
    m_delete->setStyleSheet(button.arg(AppColors::red.name()).arg(s.ri(10)).arg(s.hi(10)).arg(AppColors::amber.name()));
    m_edit->setFont(AppTheme::font(13, QFont::Bold));
    m_delete->setFont(AppTheme::font(13, QFont::Bold));
}

// Without a parent the row takes the application's layout direction and belongs to the caller. The
// sides are worked out once, from the direction in force when the row is built.
QWidget *ProductSidePanel::_panelInfoRow(const QString &labelText, const QString &value, const QColor &color,
                                         QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    const ScreenScale &s = ScreenScale::instance();
    layout->setContentsMargins(0, s.hi(8), 0, s.hi(8));
    // absolute sides: a value like "$ 7.00" reads left to right and would take "trailing" as its
    // own right
    const bool rtl = (parent ? parent->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    // In a right-to-left layout start is the absolute right and end the absolute left, so the
    // label stands on the right and its value on the left.
    const Qt::Alignment start = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const Qt::Alignment end = Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);
    auto *name = new ElidedLabel(labelText, AppColors::muted, row);
    name->setAlignment(start | Qt::AlignVCenter);
    name->setFont(AppTheme::font(11));
    name->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    auto *figure = new ElidedLabel(value, color, row);
    figure->setAlignment(end | Qt::AlignVCenter);
    figure->setObjectName(QStringLiteral("panel_info_value"));
    figure->setFont(AppTheme::font(13, QFont::Bold));
    figure->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    // Equal stretch factors share the row evenly between label and value.
    layout->addWidget(name, 1);
    layout->addWidget(figure, 1);
    return row;
}

QString ProductSidePanel::buyPriceText() const
{
    return ProductMap::dollarsText(ProductMap::text(m_product.map(), "buy_price"));
}

QString ProductSidePanel::sellPriceText() const
{
    return ProductMap::dollarsText(ProductMap::text(m_product.map(), "sell_price"));
}

// A stored 5.0 gives "5.0 قطعة", and a product with no quantity to show gives "0 قطعة".
QString ProductSidePanel::quantityText() const
{
    // the stored quantity as it is (5.0 stays 5.0), unlike the cards
    return ProductMap::quantityOrStockText(m_product.map()).value_or(QStringLiteral("0")) + QStringLiteral(" قطعة");
}

bool ProductSidePanel::showsDescription() const
{
    // This is the block's own flag as set by setProduct; isVisible would also be false whenever
    // the panel itself is not shown.
    return !m_description->isHidden();
}

// A product without an image still reaches setSource, with an empty address, so the view is told
// of every change of product.
void ProductSidePanel::_buildProductImagePanel(const std::optional<QString> &image)
{
    const QString address = image.value_or(QString());
    // decoded at the box's size (a photo of 6000 x 5000 would cost 120 MB at its own), fetched over
    // https (NetworkImageCache::fetchedUrl): where it cannot be had, the failure icon
    m_image->setSource(address, imageBoxSize());
}

// Computed from the scale and the nominal width rather than from the widget's geometry, so it can
// be used before the panel has been laid out. For a width of 380, a padding of 16 and a height of
// 200 the box is 348 x 200; the lower bound of 1 keeps the size from being empty.
QSize ProductSidePanel::imageBoxSize() const
{
    const ScreenScale &s = ScreenScale::instance();
    // the panel is laid out 380 wide; the picture spans it less the side padding
    return QSize(std::max(1, kPanelWidth - 2 * s.wi(16)), std::max(1, s.hi(200)));
}

void ProductSidePanel::setProduct(const ProductRef &product)
{
    // Stored first: buyPriceText, sellPriceText and quantityText below read m_product and would
    // otherwise give the previous product's figures.
    m_product = product;
    const nlohmann::json &map = product.map();
    _buildProductImagePanel(ProductMap::text(map, "image"));
    m_name->setText(ProductMap::textOrEmpty(map, "name"));
    m_category->setText(ProductMap::categoryName(map).value_or(QStringLiteral("عام")));

    // takeAt hands the item over but leaves its widget a child of m_figures, so both are deleted.
    // Without this loop a second product would add its three rows and two dividers below the first
    // one's.
    while (QLayoutItem *item = m_figuresLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Makes a new line at each call, since one widget cannot stand at two places in a layout.
    // m_figures owns it until the loop above deletes it.
    const auto divider = [this] {
        auto *line = new QFrame(m_figures);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline.name()));
        return line;
    };
    m_figuresLayout->addWidget(_panelInfoRow(QStringLiteral("سعر الشراء"), buyPriceText(), AppColors::red, m_figures));
    m_figuresLayout->addWidget(divider());
    m_figuresLayout->addWidget(_panelInfoRow(QStringLiteral("سعر البيع"), sellPriceText(), AppColors::green, m_figures));
    m_figuresLayout->addWidget(divider());
    m_figuresLayout->addWidget(_panelInfoRow(QStringLiteral("الكمية"), quantityText(), AppColors::ink, m_figures));

    const QString description = ProductMap::textOrEmpty(map, "description");
    m_descriptionText->setText(description);
    // An empty description takes its heading away as well.
    m_description->setVisible(!description.isEmpty());
    // The product's name is added so that a screen reader says what would be edited or deleted. It
    // is read back from m_name, which must have its text by now.
    m_edit->setAccessibleName(QStringLiteral("تعديل ") + m_name->text());
    m_delete->setAccessibleName(QStringLiteral("حذف ") + m_name->text());
}

void ProductSidePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // a hairline and a soft shadow on the side that faces the grid
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The edge is the last pixel column in a right-to-left layout and column 0 otherwise.
    const int edge = rtl ? width() - 1 : 0;
    for (int i = 0; i < 6; ++i) {
        // The opacity falls from 10 through 8, 6, 4 and 2 to 0 as i goes from 0 to 5, and the test
        // keeps it from going negative if the loop is made longer.
        QColor shade(0, 0, 0, 10 - i * 2 > 0 ? 10 - i * 2 : 0);
        p.setPen(shade);
        // The shadow runs inwards from the edge, because a widget can paint only within its own
        // rectangle.
        const int x = rtl ? edge - i : edge + i;
        p.drawLine(x, 0, x, height());
    }
    // Drawn after the shadow so that the hairline lies on top of its first column.
    p.setPen(AppColors::hairline);
    p.drawLine(edge, 0, edge, height());
}
