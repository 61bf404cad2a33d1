#pragma once

#include "core/widgets/form_scaffold.h"
#include "features/customers/data/models/customer_model.h"

#include <optional>

class AppPrimaryButton;
class AppTextField;
class CustomersBloc;
class QLineEdit;

// Adds a customer, or edits the one it is given: name, phone and address. It has a state holder
// of its own, sends one add or update, and closes with true once the back end has accepted it
// (the back arrow closes it without a result). Shown as a page, or in a dialog on desktop.
class CustomerFormView : public FormScaffold
{
    Q_OBJECT
public:
    explicit CustomerFormView(std::optional<CustomerModel> customer = std::nullopt, QWidget *parent = nullptr);

    bool isEdit() const { return m_customer.has_value(); }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *addressField() const { return m_address; }
    AppTextField *nameTextField() const { return m_nameField; }
    AppTextField *phoneTextField() const { return m_phoneField; }
    AppPrimaryButton *saveButton() const { return m_save; }
    CustomersBloc *bloc() const { return m_bloc; }

private:
    void render();
    void save();

    std::optional<CustomerModel> m_customer;
    CustomersBloc *m_bloc;
    QLineEdit *m_name;
    QLineEdit *m_phone;
    QLineEdit *m_address;
    AppTextField *m_nameField;
    AppTextField *m_phoneField;
    AppPrimaryButton *m_save;
};
