/*
 * Lets the user fill in a product, new or existing, and sends it to the form's own ProductsBloc.
 * Opening the form requests a product load, because the categories for the chooser come with its
 * answer; until then the fields are veiled and disabled. Each state change passes through render,
 * which sets what can be used, and then react, which closes the form or reports an error. Typed
 * text lives in the widgets, while the chosen category and the picked picture are members, so all
 * of it survives a reload or a failed save. The picker and the category form are awaited, and a
 * QPointer guards the code that resumes after them.
 */
#include "features/products/presentation/views/product_form_view.h"

#include "core/di/service_locator.h"
#include "core/utils/validators.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/busy_veil.h"
#include "core/widgets/loading_placeholder.h"
#include "core/widgets/page_route.h"
#include "core/widgets/ui_helpers.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/categories/presentation/views/category_form_view.h"
#include "features/products/data/models/product_map.h"
#include "features/products/presentation/bloc/products_bloc.h"
#include "features/products/presentation/widgets/category_search_field.h"
#include "features/products/presentation/widgets/product_picture_area.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/slim_scroll_bar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Result codes for the sheet. They stay clear of QDialog's own 0 (rejected) and 1 (accepted), so a
// dismissed sheet matches neither choice.
enum SheetChoice { galleryChoice = 10, cameraChoice = 11 };

// Digits and the point only, as typed; the validators judge the rest when saving.
void makeNumberField(AppTextField *field)
{
    // The pattern must match the whole text, so "12.5" can be typed while "-3", "1e5" and
    // Arabic-Indic digits cannot. An empty field and "1.2.3" also match, which is why the check at
    // saving is still needed.
    auto *validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field->lineEdit());
    field->lineEdit()->setValidator(validator);
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // numbers read left to right, also in an Arabic form
    field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    // Qt mirrors AlignRight in a right-to-left widget; with the direction set to left-to-right it
    // means the real right edge, in line with the Arabic fields.
    field->lineEdit()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The picture's source: "استوديو الصور" or "كاميرا", as a small sheet.
QDialog *sourceSheet(QWidget *owner)
{
    // Only builds the sheet; the caller shows it and reads its result code.
    auto *sheet = new QDialog(owner);
    sheet->setObjectName(QStringLiteral("image_source_sheet"));
    sheet->setWindowTitle(QStringLiteral("اختر مصدر الصورة"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 16, 20, 16);
    auto *title = new QLabel(QStringLiteral("اختر مصدر الصورة"), sheet);
    title->setFont(AppTheme::fixedFont(16, QFont::Bold));
    column->addWidget(title);
    const auto row = [sheet, column](AppIcon icon, const QString &text, const char *name, int choice) {
        auto *button = new QPushButton(AppIcons::icon(icon, AppColors::ink), text, sheet);
        button->setObjectName(QString::fromLatin1(name));
        button->setFlat(true);
        button->setIconSize(QSize(22, 22));
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: right; padding: 10px; font-size: 15px; }"));
        // done() closes the sheet with the row's choice as its result, which
        // _showImagePickerOptions() compares with the two codes.
        QObject::connect(button, &QPushButton::clicked, sheet, [sheet, choice] { sheet->done(choice); });
        column->addWidget(button);
    };
    row(AppIcon::image, QStringLiteral("استوديو الصور"), "image_source_gallery", galleryChoice);
    row(AppIcon::camera, QStringLiteral("كاميرا"), "image_source_camera", cameraChoice);
    sheet->setMinimumWidth(320);
    return sheet;
}
} // namespace

// Builds the whole form before filling it, and fills it before connecting the fields. Passing a
// product makes this an edit: the fields start with its values and saving sends an update instead
// of an addition.
ProductFormView::ProductFormView(std::optional<ProductRef> product, QWidget *parent)
    : QWidget(parent), m_product(std::move(product))
{
    setObjectName(QStringLiteral("product_form"));
    const QString title = isEditing() ? QStringLiteral("تعديل المنتج") : QStringLiteral("إضافة منتج جديد");
    setWindowTitle(title);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_bloc = new ProductsBloc(sl.get<CategoriesRepository>(), sl.get<ProductsRepository>(), this);
    provideBloc<ProductsBloc>(this, m_bloc);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_appBar = new AppGradientBar(title, true, AppGradientBar::darkGradient(), this);
    root->addWidget(m_appBar);

    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applySlimScrollBars(scroll);
    // Everything the user fills in sits under m_form, so render() can disable it in one call while
    // the title bar, outside it, stays usable.
    m_form = new QWidget;
    scroll->setWidget(m_form);
    root->addWidget(scroll, 1);
    // the form at 60 % while it loads or saves, over its white page
    m_dim = new BusyVeil(scroll->viewport(), Qt::white);
    auto *column = new QVBoxLayout(m_form);

    m_picture = new ProductPictureArea(m_form);
    connect(m_picture, &QAbstractButton::clicked, this, [this] { _showImagePickerOptions(); });
    column->addWidget(m_picture);

    m_name = new AppTextField(QStringLiteral("اسم المنتج *"), QStringLiteral("أدخل اسم المنتج"), nullptr, Qt::ImhNone, 1,
                              m_form);
    m_name->setObjectName(QStringLiteral("product_name"));
    column->addWidget(m_name);

    m_categoryHeader = new QWidget(m_form);
    auto *categoryRow = new QHBoxLayout(m_categoryHeader);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    auto *categoryLabel = new QLabel(QStringLiteral("التصنيف (اختياري)"), m_categoryHeader);
    categoryLabel->setObjectName(QStringLiteral("product_category_label"));
    categoryLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    categoryRow->addWidget(categoryLabel, 1);
    m_addCategory = new QPushButton(AppIcons::icon(AppIcon::add, AppColors::amber.darker(115)),
                                    QStringLiteral("إضافة تصنيف"), m_categoryHeader);
    m_addCategory->setObjectName(QStringLiteral("product_add_category"));
    m_addCategory->setFlat(true);
    m_addCategory->setCursor(Qt::PointingHandCursor);
    connect(m_addCategory, &QPushButton::clicked, this, [this] { _addCategory(); });
    categoryRow->addWidget(m_addCategory);
    column->addWidget(m_categoryHeader);
    m_categoryStack = new QStackedWidget(m_form);
    m_categoriesLoading = new LoadingPlaceholder(QStringLiteral("جاري تحميل التصنيفات..."), AppColors::amber);
    // The field reports a choice by id and chooseCategory() stores it, so m_categoryId remains the
    // one source for what is sent.
    m_categoryField = new CategorySearchField([this](qint64 id) { chooseCategory(id); });
    // Two pages share one place in the form: render() shows the placeholder or the chooser without
    // moving the fields below.
    m_categoryStack->addWidget(m_categoriesLoading);
    m_categoryStack->addWidget(m_categoryField);
    column->addWidget(m_categoryStack);

    auto *prices = new QHBoxLayout;
    m_buyPrice = new AppTextField(QStringLiteral("سعر الشراء *"), QStringLiteral("0"), nullptr, Qt::ImhNone, 1, m_form);
    m_buyPrice->setObjectName(QStringLiteral("product_buy_price"));
    m_sellPrice = new AppTextField(QStringLiteral("سعر البيع *"), QStringLiteral("0"), nullptr, Qt::ImhNone, 1, m_form);
    m_sellPrice->setObjectName(QStringLiteral("product_sell_price"));
    prices->addWidget(m_buyPrice, 1);
    prices->addWidget(m_sellPrice, 1);
    column->addLayout(prices);
    m_quantity = new AppTextField(QStringLiteral("الكمية الحالية *"), QStringLiteral("0"), nullptr, Qt::ImhNone, 1, m_form);
    m_quantity->setObjectName(QStringLiteral("product_quantity"));
    column->addWidget(m_quantity);
    for (AppTextField *field : {m_buyPrice, m_sellPrice, m_quantity})
        makeNumberField(field);

    m_descriptionBox = new QWidget(m_form);
    auto *descriptionColumn = new QVBoxLayout(m_descriptionBox);
    descriptionColumn->setContentsMargins(0, 0, 0, 0);
    auto *descriptionLabel = new QLabel(QStringLiteral("الوصف"), m_descriptionBox);
    descriptionLabel->setObjectName(QStringLiteral("product_description_label"));
    descriptionLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    descriptionColumn->addWidget(descriptionLabel);
    m_description = new QPlainTextEdit(m_descriptionBox);
    m_description->setObjectName(QStringLiteral("product_description"));
    m_description->setPlaceholderText(QStringLiteral("أدخل وصف المنتج..."));
    m_description->setAccessibleName(QStringLiteral("الوصف"));
    m_description->setAccessibleDescription(m_description->placeholderText());  // its placeholder is not read
    // Tab moves on to the next control instead of typing a tab character, so the form can be
    // walked through by keyboard.
    m_description->setTabChangesFocus(true);
    descriptionLabel->setBuddy(m_description);
    descriptionColumn->addWidget(m_description);
    column->addWidget(m_descriptionBox);

    m_save = new AppPrimaryButton(isEditing() ? QStringLiteral("تحديث المنتج") : QStringLiteral("حفظ المنتج"),
                                  [this] { _buildSubmitButtonPressed(); }, false, m_form);
    m_save->setObjectName(QStringLiteral("product_save"));
    column->addWidget(m_save);
    column->addStretch(1);

    if (m_product) {
        const nlohmann::json &map = m_product->map();
        m_name->lineEdit()->setText(ProductMap::textOrEmpty(map, "name"));
        m_buyPrice->lineEdit()->setText(ProductMap::textOrEmpty(map, "buy_price"));
        m_sellPrice->lineEdit()->setText(ProductMap::textOrEmpty(map, "sell_price"));
        m_quantity->lineEdit()->setText(ProductMap::textOrEmpty(map, "quantity"));  // never "stock"
        m_description->setPlainText(ProductMap::textOrEmpty(map, "description"));
        // Taken over before any category is loaded; render() hands it to the chooser together with
        // the list once that arrives.
        m_categoryId = ProductMap::categoryId(map);
        m_picture->showAddress(ProductMap::textOrEmpty(map, "image"));
    }
    // Connected after the fields are filled, so setting the old values does not run
    // updateSaveButton() for each one; the render() call below does it once.
    for (AppTextField *field : {m_name, m_buyPrice, m_sellPrice, m_quantity}) {
        connect(field->lineEdit(), &QLineEdit::textChanged, this, &ProductFormView::updateSaveButton);
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this] {
            // Enter follows the same rule as the button: no save while loading or while a required
            // field is empty.
            if (m_save->isEnabled())
                _buildSubmitButtonPressed();
        });
    }

    // applyScale() uses the widgets without null checks, so the binding waits until all of them
    // exist.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    // Asked without search or stock filter. The form uses only the categories of the answer, not
    // its products.
    m_bloc->add(LoadProducts{});
    // Draws the state as it stands now; the connection below covers the changes after it, and only
    // those reach react().
    render(m_bloc->state());
    connect(m_bloc, &BlocBase::stateChanged, this, [this] {
        render(m_bloc->state());
        react(m_bloc->state());
    });
}

ProductFormView::~ProductFormView()
{
    // Closed here rather than left to the deletion of child objects, which happens after this
    // class's members are gone.
    m_bloc->close();
}

void ProductFormView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_form->layout()->setContentsMargins(s.wi(20), s.hi(16), s.wi(20), s.hi(20));
    static_cast<QVBoxLayout *>(m_form->layout())->setSpacing(s.hi(14));
    // The two captions are not kept as members, so they are found by object name. Renaming one in
    // the constructor without changing it here would leave it unscaled.
    for (QLabel *label : m_form->findChildren<QLabel *>(QString(), Qt::FindChildrenRecursively)) {
        if (label->objectName() == QLatin1String("product_category_label")
            || label->objectName() == QLatin1String("product_description_label"))
            label->setFont(AppTheme::font(12, QFont::Bold));
    }
    m_addCategory->setFont(AppTheme::font(12, QFont::Bold));
    m_addCategory->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(AppColors::amber.darker(115).name()));
    m_description->setFont(AppTheme::font(13));
    // Room for three lines plus padding and border: a line spacing of 20 and a scaled 22 give 82
    // pixels. It measures the widget's font, so the font has to be set first.
    m_description->setFixedHeight(QFontMetrics(m_description->font()).lineSpacing() * 3 + s.hi(22));
    // The first arg() call fills %1 to %3 together and the next two fill %4 and %5. %2 appears
    // twice: the text colour is also the border colour while focused.
    m_description->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                                                " border-radius: %4px; padding: %5px; }"
                                                "QPlainTextEdit:focus { border-color: %2; }")
                                     .arg(AppColors::pageBackground.name(), AppColors::ink.name(), AppColors::hairline.name())
                                     .arg(s.ri(10))
                                     .arg(s.hi(6)));
    m_categoriesLoading->setFixedHeight(std::max(40, s.hi(48)));
}

bool ProductFormView::isLoading() const
{
    const ProductsState &state = m_bloc->state();
    // The initial state counts as loading, so the form is not usable before its first request has
    // been taken up. An error does not count, which gives the fields back for another try.
    return std::holds_alternative<ProductsLoading>(state) || std::holds_alternative<ProductAddLoading>(state)
           || std::holds_alternative<ProductsInitial>(state);
}

bool ProductFormView::isDimmed() const
{
    return m_dim->isVeiled();
}

void ProductFormView::render(const ProductsState &state)
{
    // Only a loaded state carries categories. During a save or after an error the last list is
    // kept, so the chooser does not go empty.
    if (const auto *loaded = std::get_if<ProductsLoaded>(&state))
        m_categories = loaded->categories;
    // isLoading() reads the state holder, not the parameter. The two agree because the callers
    // pass m_bloc->state(); keep it so.
    const bool loading = isLoading();
    m_dim->setVeiled(loading);
    m_form->setEnabled(!loading);
    // while the categories load, a placeholder stands in for the chooser
    const bool categoriesLoading = std::holds_alternative<ProductsLoading>(state)
                                   || std::holds_alternative<ProductsInitial>(state);
    m_categoryStack->setCurrentWidget(categoriesLoading ? static_cast<QWidget *>(m_categoriesLoading) : m_categoryField);
    m_categoryField->setCategories(m_categories, m_categoryId);
    updateSaveButton();
}

void ProductFormView::updateSaveButton()
{
    const bool loading = isLoading();
    m_save->setLoading(loading);
    bool filled = true;
    // Spaces alone count as empty. The category and the description are not looked at, as both may
    // be left out; whether a number is valid is checked on saving.
    for (AppTextField *field : {m_name, m_buyPrice, m_sellPrice, m_quantity})
        filled = filled && !field->text().trimmed().isEmpty();
    m_save->setEnabled(!loading && filled);
}

void ProductFormView::react(const ProductsState &state)
{
    // Adding and updating end in the same success state, so the wording comes from the form's own
    // mode.
    if (std::holds_alternative<ProductAddSuccess>(state)) {
        showAppSnackBar(this, isEditing() ? QStringLiteral("تم تحديث المنتج بنجاح ") : QStringLiteral("تم إضافة المنتج بنجاح "),
                        false);
        // The true is what ProductDetailsView::_edit() waits for before it closes its own page as
        // updated.
        PageRoute::closePage(this, true);
    } else if (const auto *error = std::get_if<ProductsError>(&state)) {
        // The form stays open with everything typed; render() has already enabled it again, as it
        // runs before this.
        showAppSnackBar(this, error->message, true);
    }
}

void ProductFormView::chooseCategory(qint64 id)
{
    m_categoryId = id;
    // Hands the list over again with the new id, so the field shows the choice that will be sent.
    m_categoryField->setCategories(m_categories, m_categoryId);
}

void ProductFormView::_buildSubmitButtonPressed()
{
    // One row per checked field, in the order they stand on screen; that order decides which wrong
    // field gets the focus.
    struct Check
    {
        AppTextField *field;
        QString name;
        bool number;
    };
    const Check checks[] = {{m_name, QStringLiteral("اسم المنتج"), false},
                            {m_buyPrice, QStringLiteral("سعر الشراء"), true},
                            {m_sellPrice, QStringLiteral("سعر البيع"), true},
                            {m_quantity, QStringLiteral("الكمية"), true}};
    bool valid = true;
    AppTextField *firstWrong = nullptr;
    // The loop does not stop at the first mistake, so all wrong fields are marked at once. With
    // the name and the sell price left empty, both show a message and the focus goes to the name.
    for (const Check &check : checks) {
        std::optional<QString> error = Validators::required(check.field->text(), check.name);
        // The number check runs only on a field that passed the first one, so a field shows one
        // message at a time.
        if (!error && check.number)
            error = Validators::positiveNumber(check.field->text());
        // A field without an error gets an empty text, which replaces the message of an earlier
        // attempt.
        check.field->setErrorText(error.value_or(QString()));
        if (error && !firstWrong)
            firstWrong = check.field;
        valid = valid && !error;
    }
    if (!valid) {
        // Never null here: valid turns false only for a field with an error, and the first of
        // those was stored.
        firstWrong->setFocus();
        return;
    }
    // The values are matched to ProductInput by position. Most members are QString, so swapping
    // two of them, such as the buy and sell prices, would still compile; keep this order in step
    // with the struct.
    ProductInput input{m_name->text().trimmed(),
                       m_categoryId,
                       m_buyPrice->text().trimmed(),
                       m_sellPrice->text().trimmed(),
                       m_quantity->text().trimmed(),
                       m_description->toPlainText().trimmed(),
                       m_picked ? std::optional<QString>(m_picked->filePath) : std::nullopt};
    if (m_product) {
        const std::optional<qint64> id = ProductMap::id(m_product->map());
        // The form stays open after sending; react() closes it when the success state arrives.
        m_bloc->add(UpdateProduct{id.value_or(0), std::move(input)});
    } else {
        m_bloc->add(SubmitAddProduct{std::move(input)});
    }
}

QCoro::Task<> ProductFormView::_showImagePickerOptions()
{
    QPointer<ProductFormView> self(this);
    // Looked up before the sheet is built, so no dialog is created when there is nothing to show
    // it.
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // The sheet belongs to the window, not to this form.
    QWidget *owner = window();
    QCoro::Task<int> shown = navigator->showDialog(sourceSheet(owner));
    const int choice = co_await shown;
    // The form may be gone by now, so self is tested first; a sheet closed without a choice ends
    // here too.
    if (!self || (choice != galleryChoice && choice != cameraChoice))
        co_return;
    QCoro::Task<> pick = self->_pickImage(choice == cameraChoice ? ImageSource::camera : ImageSource::gallery);
    co_await pick;
}

QCoro::Task<> ProductFormView::_pickImage(ImageSource source)
{
    QPointer<ProductFormView> self(this);
    // Both results are kept in locals, because the form may have been destroyed during the wait
    // and no member may be touched until self is checked.
    std::optional<PickedImage> picked;
    bool failed = false;
    try {
        QCoro::Task<std::optional<PickedImage>> picking = ImagePicker::pickImage(this, source);
        picked = co_await picking;
    } catch (const std::exception &) {
        // Only noted here; the message needs a living form, which is checked after the block.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // the picture already there stays
        showAppSnackBar(self, pickFailedMessage(), true);
        co_return;
    }
    if (!picked)
        co_return;  // cancelled: nothing changes
    // Replaces an earlier pick and has to come before the next line, which reads the image from
    // the member. The file path stays in it until saving.
    self->m_picked = std::move(picked);
    self->m_picture->showPicked(self->m_picked->image);
}

QCoro::Task<> ProductFormView::_addCategory()
{
    QPointer<ProductFormView> self(this);
    // a page, or over this form when the form is in a dialog (a page under it could not be reached)
    QCoro::Task<QVariant> shown = PageRoute::pushOrStack(this, new CategoryFormView, DialogBox{0.7, 0.9});
    // True means a category was saved, so the list is loaded again to include it. The fields keep
    // their text during the reload and m_categoryId is unchanged: the new category still has to be
    // chosen.
    const QVariant result = co_await shown;
    if (self && result.toBool())
        self->m_bloc->add(LoadProducts{});
}

// Reached by presses on empty parts of the form, or those a child widget ignores and Qt passes up
// to its parent.
void ProductFormView::mousePressEvent(QMouseEvent *event)
{
    // a tap outside the fields takes the keyboard focus away
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}
