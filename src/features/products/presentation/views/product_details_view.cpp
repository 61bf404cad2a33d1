/*
 * Shows one product as a scrollable card and, as a page, lets the user edit or delete it. The
 * texts are read from the product's map once, while the card is built, so a change elsewhere does
 * not alter an open view. A deletion goes from the confirmation to the view's own ProductsBloc as
 * an event; the answer returns through stateChanged, where render updates the button and react
 * closes the page or reports the error. An edit runs in a separate form with its own state holder,
 * and its result alone decides whether this page closes too. Both waits may outlive the view, so
 * the code after them checks a QPointer first.
 */
#include "features/products/presentation/views/product_details_view.h"

#include "core/di/service_locator.h"
#include "core/utils/number_parse.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/delete_confirmation.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/network_image_view.h"
#include "core/widgets/page_route.h"
#include "core/widgets/ui_helpers.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/products/data/models/product_map.h"
#include "features/products/presentation/bloc/products_bloc.h"
#include "features/products/presentation/views/product_form_view.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/slim_scroll_bar.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The bin, or while a deletion runs a white spinner in its place (and no press).
class DeleteButton : public IconButton
{
public:
    DeleteButton() : IconButton(AppIcon::deleteOutline, AppColors::red)
    {
        // The button is the spinner's parent, so it owns it and clips it to its own area.
        m_spinner = new ProgressSpinner(Qt::white, 2, this);
        m_spinner->hide();
    }
    void setBusy(bool busy)
    {
        m_spinner->setVisible(busy);
        setEnabled(!busy);
        // paintEvent draws by isBusy(), so the bin has to be repainted whenever that answer
        // changes.
        update();
    }
    // The spinner's visibility is the one record of the busy state. QWidget::isVisible() also
    // needs every ancestor to be shown, so before the page is on screen this is false even after
    // setBusy(true); painting starts only once it is shown.
    bool isBusy() const { return m_spinner->isVisible(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        IconButton::resizeEvent(event);
        // Half the button's size, centred: a 40 x 40 button gives a 20 x 20 spinner at (10, 10).
        m_spinner->setGeometry(width() / 4, height() / 4, width() / 2, height() / 2);
    }
    void paintEvent(QPaintEvent *event) override
    {
        // While busy nothing is drawn here; the spinner is a child widget and paints itself.
        if (!isBusy())
            IconButton::paintEvent(event);
    }

private:
    ProgressSpinner *m_spinner;
};

// QLabel guesses the format of its text by default, so a product name holding tags such as <b>
// would be shown as markup. Plain text shows it exactly as stored.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

// Sets up the state holder first, then the widgets, then the scale binding and the state
// connection, as each step uses what the earlier ones made. No load is requested: the product
// handed in is all the view shows.
ProductDetailsView::ProductDetailsView(ProductRef product, bool isDialog, QWidget *parent)
    : QWidget(parent), m_product(std::move(product)), m_isDialog(isDialog)
{
    setObjectName(QStringLiteral("product_details"));
    setWindowTitle(QStringLiteral("تفاصيل المنتج"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    m_bloc = new ProductsBloc(sl.get<CategoriesRepository>(), sl.get<ProductsRepository>(), this);
    provideBloc<ProductsBloc>(this, m_bloc);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // In a dialog this block is skipped, so m_appBar, m_edit and m_delete stay null and their
    // users must allow for that.
    if (!m_isDialog) {
        m_appBar = new AppGradientBar(QStringLiteral("تفاصيل المنتج"), true, AppGradientBar::darkGradient(), this);
        auto *edit = new IconButton(AppIcon::edit, Qt::white);
        edit->setObjectName(QStringLiteral("product_details_edit"));
        edit->setToolTip(QStringLiteral("تعديل"));
        edit->setAccessibleName(QStringLiteral("تعديل"));
        edit->setFixedSize(40, 40);
        connect(edit, &QAbstractButton::clicked, this, [this] { _edit(); });
        auto *remove = new DeleteButton;
        remove->setObjectName(QStringLiteral("product_details_delete"));
        remove->setToolTip(QStringLiteral("حذف"));
        remove->setAccessibleName(QStringLiteral("حذف"));
        remove->setFixedSize(40, 40);
        connect(remove, &QAbstractButton::clicked, this, [this] { _showDeleteDialog(); });
        m_appBar->addActionWidget(edit);
        m_appBar->addActionWidget(remove);
        m_edit = edit;
        m_delete = remove;
        root->addWidget(m_appBar);
    }
    root->addWidget(_buildBody(), 1);

    // Bound after _buildBody() because applyScale() uses the card, the picture and the labels
    // without a null check.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    // The starting state is only drawn. Reactions such as closing the page or showing an error
    // belong to later changes, so react() is called from the signal alone.
    render(m_bloc->state());
    connect(m_bloc, &BlocBase::stateChanged, this, [this] {
        render(m_bloc->state());
        react(m_bloc->state());
    });
}

ProductDetailsView::~ProductDetailsView()
{
    // The state holder is a child object that the base class destructor deletes later; it is
    // closed here, while this view's own members still exist.
    m_bloc->close();
}

QString ProductDetailsView::nameText() const
{
    // The replacement text stands in only when the map yields no text for the key; the five
    // getters below follow the same pattern.
    return ProductMap::text(m_product.map(), "name").value_or(QStringLiteral("بدون اسم"));
}

QString ProductDetailsView::categoryText() const
{
    return ProductMap::categoryName(m_product.map()).value_or(QStringLiteral("عام"));
}

QString ProductDetailsView::buyPriceText() const
{
    return ProductMap::text(m_product.map(), "buy_price").value_or(QStringLiteral("0"));
}

QString ProductDetailsView::sellPriceText() const
{
    return ProductMap::text(m_product.map(), "sell_price").value_or(QStringLiteral("0"));
}

QString ProductDetailsView::quantityText() const
{
    return ProductMap::text(m_product.map(), "quantity").value_or(QStringLiteral("0"));
}

QString ProductDetailsView::descriptionText() const
{
    return ProductMap::text(m_product.map(), "description").value_or(QStringLiteral("لا يوجد وصف حالياً."));
}

std::optional<qint64> ProductDetailsView::deletableId(const nlohmann::json &product)
{
    const std::optional<qint64> id = ProductMap::id(product);
    // Zero and negative numbers count as no id: 7 is returned, 0 and -3 give none, and the caller
    // then sends nothing.
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

// Builds one caption with its figure below. The item starts without a parent and gets one when its
// row joins the card's layout. The object names matter beyond styling hooks: applyScale() picks
// the font size by them.
QWidget *ProductDetailsView::_buildDetailItem(const QString &label, const QString &value, const QColor &color)
{
    auto *item = new QWidget;
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    auto *name = plainLabel(label, item);
    name->setAlignment(Qt::AlignCenter);
    name->setObjectName(QStringLiteral("detail_label"));
    name->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    // a number in an Arabic line: isolated so it reads as written
    auto *figure = plainLabel(QStringLiteral("\u2066") + value + QStringLiteral("\u2069"), item);
    figure->setAlignment(Qt::AlignCenter);
    figure->setObjectName(QStringLiteral("detail_value"));
    figure->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    // Kept so that applyScale() can reach both labels; a label left out would not follow the
    // screen scale.
    m_values << name << figure;
    column->addWidget(name);
    column->addWidget(figure);
    return item;
}

QWidget *ProductDetailsView::_buildBody()
{
    auto *scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applySlimScrollBars(scroll);
    auto *holder = new QWidget;
    scroll->setWidget(holder);
    // Has to follow setWidget(), which turns the holder's background fill on. With both fills off,
    // the page colour set in the constructor shows around the card.
    holder->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(holder);

    m_card = new QWidget(holder);
    m_card->setObjectName(QStringLiteral("product_details_card"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    auto *card = new QVBoxLayout(m_card);

    // the picture: the address as the map holds it (fetched over https, as every picture is),
    // decoded at 300 x 300
    m_image = new NetworkImageView(m_card);
    m_image->setObjectName(QStringLiteral("product_details_image"));
    m_image->setBackgroundColor(AppColors::pageBackground);
    m_image->setSpinnerColor(AppColors::amber);
    m_image->setPlaceholderIcon(AppIcon::inventory, AppColors::muted, 60);
    m_image->setErrorIcon(AppIcon::brokenImage, AppColors::muted, 60);
    const std::optional<QString> image = ProductMap::text(m_product.map(), "image");
    m_image->setSource(image.value_or(QString()), QSize(300, 300));
    card->addWidget(m_image);

    // The labels below keep the text they get here; nothing later in this file sets them again.
    m_name = plainLabel(nameText(), m_card);
    m_name->setObjectName(QStringLiteral("product_details_name"));
    m_name->setWordWrap(true);
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    card->addWidget(m_name);
    m_category = plainLabel(categoryText(), m_card);
    m_category->setObjectName(QStringLiteral("product_details_category"));
    m_category->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    card->addWidget(m_category);

    const auto divider = [this] {
        auto *line = new QFrame(m_card);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline.name()));
        return line;
    };
    card->addWidget(divider());
    auto *grid = new QHBoxLayout;
    grid->addWidget(_buildDetailItem(QStringLiteral("سعر الشراء"), buyPriceText(), AppColors::red), 1);
    grid->addWidget(_buildDetailItem(QStringLiteral("سعر البيع"), sellPriceText(), AppColors::green), 1);
    grid->addWidget(_buildDetailItem(QStringLiteral("الكمية"), quantityText(), AppColors::ink), 1);
    card->addLayout(grid);
    card->addWidget(divider());

    auto *heading = plainLabel(QStringLiteral("الوصف"), m_card);
    heading->setObjectName(QStringLiteral("product_details_description_heading"));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    m_values << heading;
    card->addWidget(heading);
    m_description = plainLabel(descriptionText(), m_card);
    m_description->setObjectName(QStringLiteral("product_details_description"));
    m_description->setWordWrap(true);
    m_description->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    card->addWidget(m_description);

    // on a wide window the card keeps a readable width, in the middle
    m_card->setMaximumWidth(760);
    // The stretches share the width 1 : 100 : 1 until the card reaches its maximum. With 1020
    // pixels to share, the card stops at 760 and the remaining 260 are split into 130 on either
    // side.
    auto *middle = new QHBoxLayout;
    middle->addStretch(1);
    middle->addWidget(m_card, 100);
    middle->addStretch(1);
    outer->addLayout(middle);
    outer->addStretch(1);
    return scroll;
}

void ProductDetailsView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    // The casts here are unchecked: they hold because _buildBody() gives both the holder and the
    // card a QVBoxLayout. Changing either layout's type there means changing it here.
    auto *outer = static_cast<QVBoxLayout *>(m_card->parentWidget()->layout());
    outer->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(16));
    m_card->layout()->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(16));
    static_cast<QVBoxLayout *>(m_card->layout())->setSpacing(s.hi(12));
    // The selector names the card's object, so the border and the white fill are not inherited by
    // the labels inside it.
    m_card->setStyleSheet(QStringLiteral("#product_details_card { background: white; border: 1px solid %1;"
                                         " border-radius: %2px; }")
                              .arg(AppColors::hairline.name())
                              .arg(s.ri(16)));
    m_image->setFixedHeight(s.hi(200));
    m_image->setCornerRadius(s.r(12));
    m_name->setFont(AppTheme::font(18, QFont::Bold));
    m_category->setFont(AppTheme::font(12));
    for (QLabel *label : m_values) {
        // Three sizes share one list: figures get 16, the description heading 14 and the captions
        // 11, all before scaling by AppTheme::font.
        const bool value = label->objectName() == QLatin1String("detail_value");
        const bool heading = label->objectName() == QLatin1String("product_details_description_heading");
        label->setFont(AppTheme::font(value ? 16 : heading ? 14 : 11, QFont::Bold));
    }
    m_description->setFont(AppTheme::font(13));
}

void ProductDetailsView::render(const ProductsState &state)
{
    // The dialog form has no delete button, so there is nothing to update.
    if (!m_delete)
        return;
    // The cast relies on the constructor storing a DeleteButton in m_delete. Any state other than
    // ProductsLoading ends the busy look, so after an error the bin can be pressed again.
    static_cast<DeleteButton *>(m_delete)->setBusy(std::holds_alternative<ProductsLoading>(state));
}

void ProductDetailsView::react(const ProductsState &state)
{
    if (std::holds_alternative<ProductDeleteSuccess>(state)) {
        // The result text tells whoever opened the page what happened; an error below leaves the
        // page open instead.
        PageRoute::closePage(this, deletedResult());
    } else if (const auto *error = std::get_if<ProductsError>(&state)) {
        showAppSnackBar(this, error->message, true);
    }
}

QCoro::Task<> ProductDetailsView::_showDeleteDialog()
{
    // The view can be destroyed while the question is open. The pointer then turns null, and the
    // check after the wait must come before any use of a member.
    QPointer<ProductDetailsView> self(this);
    QCoro::Task<bool> asked = confirmDeletion(this, QStringLiteral("حذف المنتج؟"),
                                              QStringLiteral("هل تريد حذف هذا المنتج؟ يمكن استعادته من سلة المهملات"));
    const bool yes = co_await asked;
    if (!self || !yes)
        co_return;
    // without a real id there is nothing the back end could delete
    const std::optional<qint64> id = deletableId(self->m_product.map());
    if (!id) {
        showAppSnackBar(self, QStringLiteral("لا يمكن حذف هذا المنتج لأن رقمه غير صالح"), true);
        co_return;
    }
    // This only hands over the request. The outcome arrives as a state change, and react() closes
    // the page or shows the failure.
    self->m_bloc->add(DeleteProduct{*id});
}

QCoro::Task<> ProductDetailsView::_edit()
{
    QPointer<ProductDetailsView> self(this);
    // The form gets the same shared map, not a copy of the JSON; the map is const, so its edits
    // cannot change what this page shows.
    auto *form = new ProductFormView(m_product);
    QCoro::Task<QVariant> shown = PageRoute::pushOrStack(this, form, DialogBox{0.5, 0.9, false, false});
    // The form closes with true after a successful save. An empty QVariant converts to false, so a
    // form left without a result keeps this page open.
    const QVariant result = co_await shown;
    // the values shown here are the old ones now: back to the list, which reloads
    if (self && result.toBool())
        PageRoute::closePage(self, updatedResult());
}
