/*
 * Builds the three-field customer form and runs it against a CustomersBloc created for this form.
 * Typing in the name field and every new bloc state lead to render(), which works out the button
 * and busy state afresh. save() checks the fields and adds one event to the bloc; the listener set
 * up in the constructor turns the resulting state into a snack bar and, on success, closes the
 * form.
 */
#include "features/customers/presentation/views/customer_form_view.h"

#include "core/di/service_locator.h"
#include "core/utils/validators.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/form_page.h"
#include "core/widgets/input_filter.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "kit/ui/bloc_provider.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QColor kBlueDeep(0x1E, 0x40, 0xAF);
} // namespace

// The base class is initialised before m_customer, so the title still reads `customer` before it
// is moved from.
CustomerFormView::CustomerFormView(std::optional<CustomerModel> customer, QWidget *parent)
    : FormScaffold(customer ? QStringLiteral("تعديل بيانات الزبون") : QStringLiteral("إضافة زبون جديد"),
                   FormScaffold::gradient(AppColors::blue, kBlueDeep), parent),
      m_customer(std::move(customer))
{
    setObjectName(QStringLiteral("customer_form"));
    m_bloc = new CustomersBloc(sl.get<CustomersRepository>(), this);
    provideBloc<CustomersBloc>(this, m_bloc);

    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("customer_form_name"));
    m_phone = new QLineEdit;
    m_phone->setObjectName(QStringLiteral("customer_form_phone"));
    m_address = new QLineEdit;
    m_address->setObjectName(QStringLiteral("customer_form_address"));
    // A missing phone or address is shown as an empty field, and save() sends it back as an empty
    // string.
    if (m_customer) {
        m_name->setText(m_customer->name);
        m_phone->setText(m_customer->phone.value_or(QString()));
        m_address->setText(m_customer->address.value_or(QString()));
    }
    m_nameField = new AppTextField(QStringLiteral("الاسم الكامل *"), QStringLiteral("مثال: محمد "), m_name);
    m_phoneField = new AppTextField(QStringLiteral("رقم الهاتف "), QStringLiteral("مثال: 0933123456"), m_phone,
                                    Qt::ImhDialableCharactersOnly);
    auto *addressField = new AppTextField(QStringLiteral("العنوان"), QStringLiteral("مثال: شارع الثورة، دمشق"), m_address);
    // digits only, written left to right
    keepOnlyCharacters(m_phone, isAsciiDigit);
    m_phone->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute pins the number to the physical right edge. Without it Qt treats AlignRight as
    // the trailing edge, which swaps sides in a right-to-left layout.
    m_phone->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);

    m_save = new AppPrimaryButton(isEdit() ? QStringLiteral("تحديث البيانات") : QStringLiteral("حفظ الزبون"),
                                  [this] { save(); });
    m_save->setObjectName(QStringLiteral("customer_form_save"));
    m_save->setFillColor(AppColors::blue);
    for (QWidget *w : std::initializer_list<QWidget *>{m_nameField, m_phoneField, addressField})
        body()->addWidget(w);
    body()->addSpacing(8);
    body()->addWidget(m_save);
    body()->addStretch(1);
    // Enter in any field saves, as the button would
    for (QLineEdit *field : {m_name, m_phone, m_address})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            // returnPressed comes from the field and knows nothing of the button, so its enabled
            // state is checked here.
            if (m_save->isEnabled())
                save();
        });

    // Connected only after the stored name is filled in and m_save exists, since render() uses the
    // button. The call at the end of the constructor sets the first enabled state.
    connect(m_name, &QLineEdit::textChanged, this, [this] { render(); });
    listenTo(m_bloc, this, [this](const CustomersState &state) {
        render();
        if (std::holds_alternative<CustomerActionSuccess>(state)) {
            showAppSnackBar(this, isEdit() ? QStringLiteral("تم تحديث البيانات بنجاح ")
                                           : QStringLiteral("تمت إضافة الزبون بنجاح "));
            // The true given here is what the awaiting opener receives as "saved" and uses to
            // decide on a reload. The failure branches leave the form open with the typed text, so
            // the user can try again.
            closeForm(this, true);
        } else if (const auto *failure = std::get_if<CustomerActionFailure>(&state)) {
            showAppSnackBar(this, failure->message, true);
        } else if (const auto *error = std::get_if<CustomersError>(&state)) {
            showAppSnackBar(this, error->message, true);
        }
    });
    render();
}

// Keeps no flag of its own: the result follows from the bloc's state and the name text. A name of
// three spaces trims to empty, so the button stays disabled.
void CustomerFormView::render()
{
    const bool loading = std::holds_alternative<CustomersLoading>(m_bloc->state());
    setBusy(loading);
    m_save->setLoading(loading);
    m_save->setEnabled(!loading && !m_name->text().trimmed().isEmpty());
}

void CustomerFormView::save()
{
    // Repeats the conditions of render(), so a second call while a request is running adds no
    // second event.
    if (std::holds_alternative<CustomersLoading>(m_bloc->state()) || m_name->text().trimmed().isEmpty())
        return;
    // Both checks run before either result is acted on, so a bad name and a bad phone are marked
    // together. An empty error text clears the mark left by an earlier attempt.
    const auto nameError = Validators::required(m_name->text(), QStringLiteral("الاسم"));
    const auto phoneError = Validators::phone(m_phone->text());
    m_nameField->setErrorText(nameError.value_or(QString()));
    m_phoneField->setErrorText(phoneError.value_or(QString()));
    if (nameError || phoneError)
        return;
    const QString name = m_name->text().trimmed();
    const QString phone = m_phone->text().trimmed();
    const QString address = m_address->text().trimmed();
    if (m_customer)
        m_bloc->add(UpdateCustomer{m_customer->id, name, phone, address});
    else
        m_bloc->add(AddCustomer{name, phone, address});
}
