#pragma once

#include "core/widgets/image_picker.h"
#include "features/categories/data/models/category_model.h"
#include "features/products/presentation/bloc/products_state.h"

#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class AppGradientBar;
class AppPrimaryButton;
class AppTextField;
class CategorySearchField;
class LoadingPlaceholder;
class ProductPictureArea;
class ProductsBloc;
class BusyVeil;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// Creates a product, or edits the one it is given: name, optional category, buy and sell price,
// quantity, description and an optional picture from a file or the camera. Its own state
// holder loads the categories for the chooser; the save button waits until the four required
// fields hold something. A saved product closes the form with true.
class ProductFormView : public QWidget
{
    Q_OBJECT
public:
    explicit ProductFormView(std::optional<ProductRef> product = std::nullopt, QWidget *parent = nullptr);
    ~ProductFormView() override;

    bool isEditing() const { return m_product.has_value(); }
    ProductsBloc *bloc() const { return m_bloc; }
    AppTextField *nameField() const { return m_name; }
    AppTextField *buyPriceField() const { return m_buyPrice; }
    AppTextField *sellPriceField() const { return m_sellPrice; }
    AppTextField *quantityField() const { return m_quantity; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    CategorySearchField *categoryField() const { return m_categoryField; }
    LoadingPlaceholder *categoriesPlaceholder() const { return m_categoriesLoading; }
    QPushButton *addCategoryLink() const { return m_addCategory; }
    AppPrimaryButton *saveButton() const { return m_save; }
    ProductPictureArea *pictureArea() const { return m_picture; }
    std::optional<qint64> chosenCategoryId() const { return m_categoryId; }
    const std::optional<PickedImage> &pickedImage() const { return m_picked; }
    bool isDimmed() const;

    void chooseCategory(qint64 id);
    // Validates and sends; nothing when a field is refused.
    void _buildSubmitButtonPressed();
    QCoro::Task<> _showImagePickerOptions();
    QCoro::Task<> _pickImage(ImageSource source);
    QCoro::Task<> _addCategory();

    // What a failed pick says.
    static QString pickFailedMessage() { return QStringLiteral("حدث خطأ أثناء التقاط الصورة أو الوصول للاستوديو"); }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void render(const ProductsState &state);
    void react(const ProductsState &state);
    void updateSaveButton();
    bool isLoading() const;
    void applyScale();

    std::optional<ProductRef> m_product;
    ProductsBloc *m_bloc;
    AppGradientBar *m_appBar;
    QWidget *m_form;
    BusyVeil *m_dim;
    ProductPictureArea *m_picture;
    AppTextField *m_name;
    QWidget *m_categoryHeader;
    QPushButton *m_addCategory;
    QStackedWidget *m_categoryStack;
    LoadingPlaceholder *m_categoriesLoading;
    CategorySearchField *m_categoryField;
    AppTextField *m_buyPrice;
    AppTextField *m_sellPrice;
    AppTextField *m_quantity;
    QWidget *m_descriptionBox;
    QPlainTextEdit *m_description;
    AppPrimaryButton *m_save;
    std::optional<qint64> m_categoryId;
    std::optional<PickedImage> m_picked;
    // the last categories loaded: the chooser keeps them while a save runs and after it failed
    std::vector<CategoryModel> m_categories;
};
