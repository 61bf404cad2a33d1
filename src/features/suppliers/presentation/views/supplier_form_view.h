#pragma once

#include "core/widgets/form_scaffold.h"
#include "features/suppliers/data/models/supplier_model.h"

#include <optional>

class AppPrimaryButton;
class AppTextField;
class IconButton;
class SuppliersBloc;
class QLineEdit;

// Adds a supplier, or edits or deletes the one it is given: the company's name, the
// representative's name, phone and address. The balance is no field: a new supplier starts at 0
// and an edit sends the balance of the record the form was opened with, unchanged (openers hand
// it the freshest record they have). Closes with true once the back end has accepted a save or a
// delete; while a delete runs, further saves and deletes are ignored.
class SupplierFormView : public FormScaffold
{
    Q_OBJECT
public:
    explicit SupplierFormView(std::optional<SupplierModel> supplier = std::nullopt, QWidget *parent = nullptr);

    bool isEditMode() const { return m_supplier.has_value(); }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *contactNameField() const { return m_contactName; }
    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *addressField() const { return m_address; }
    AppTextField *nameTextField() const { return m_nameField; }
    AppTextField *phoneTextField() const { return m_phoneField; }
    AppPrimaryButton *saveButton() const { return m_save; }
    IconButton *deleteButton() const { return m_delete; }
    SuppliersBloc *bloc() const { return m_bloc; }
    bool isDeleting() const { return m_deleting; }

    // Asks for confirmation, then deletes (edit mode only; ignored while a delete runs).
    void confirmDelete();

private:
    void render();
    void save();

    std::optional<SupplierModel> m_supplier;
    double m_balance = 0.0;
    bool m_deleting = false;
    bool m_deleteAnswered = false;  // a state arrived for the delete that runs
    bool m_asking = false;
    SuppliersBloc *m_bloc;
    QLineEdit *m_name;
    QLineEdit *m_contactName;
    QLineEdit *m_phone;
    QLineEdit *m_address;
    AppTextField *m_nameField;
    AppTextField *m_phoneField;
    AppPrimaryButton *m_save;
    IconButton *m_delete = nullptr;
};
