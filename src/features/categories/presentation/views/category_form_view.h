#pragma once

#include "features/categories/data/models/category_model.h"
#include "features/categories/presentation/bloc/categories_state.h"

#include <QWidget>

#include <optional>

class AppGradientBar;
class AppPrimaryButton;
class AppTextField;
class CategoriesBloc;
class BusyVeil;

// Creates a category, or renames the one it is given. The save button waits for a name that is
// not blank; while a save runs the form is dimmed and ignores input. A save that succeeds closes
// the form with true; a failure is told and the form stays, with what was typed.
class CategoryFormView : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryFormView(std::optional<CategoryModel> category = std::nullopt, QWidget *parent = nullptr);
    ~CategoryFormView() override;

    bool isEditing() const { return m_category.has_value(); }
    CategoriesBloc *bloc() const { return m_bloc; }
    AppTextField *nameField() const { return m_name; }
    AppPrimaryButton *saveButton() const { return m_save; }
    AppGradientBar *appBar() const { return m_appBar; }
    bool isDimmed() const;

    // Validates and sends the trimmed name.
    void submit();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void render(const CategoriesState &state);
    void react(const CategoriesState &state);
    void applyScale();

    std::optional<CategoryModel> m_category;
    CategoriesBloc *m_bloc;
    AppGradientBar *m_appBar;
    QWidget *m_body;
    BusyVeil *m_dim;
    AppTextField *m_name;
    AppPrimaryButton *m_save;
};
