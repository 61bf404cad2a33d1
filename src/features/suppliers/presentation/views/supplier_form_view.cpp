/*
 * Lets the user fill in a supplier and turns the input into create, update or delete events for a
 * bloc of its own. Typing and state changes both lead to render, which decides whether saving is
 * possible; save checks again, validates and adds the event. The listener reports the outcome and
 * closes the form on success. Deleting has no loading state, so three flags stand in for it:
 * m_asking while the question is open, m_deleting while the request runs, and m_deleteAnswered
 * once a state has come for it.
 */
#include "features/suppliers/presentation/views/supplier_form_view.h"

#include "core/di/service_locator.h"
#include "core/utils/validators.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/form_page.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/input_filter.h"
#include "core/widgets/ui_helpers.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/screen_scale.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QColor kPurple(0x7C, 0x3A, 0xED);
const QColor kPurpleDeep(0x5B, 0x21, 0xB6);
} // namespace

// The base class is built before m_supplier, so the title can still test the parameter; from then
// on it is moved from, and the body must read m_supplier.
SupplierFormView::SupplierFormView(std::optional<SupplierModel> supplier, QWidget *parent)
    : FormScaffold(supplier ? QStringLiteral("تعديل المورد") : QStringLiteral("إضافة مورد جديد"),
                   FormScaffold::gradient(kPurple, kPurpleDeep), parent),
      m_supplier(std::move(supplier))
{
    setObjectName(QStringLiteral("supplier_form"));
    m_bloc = new SuppliersBloc(sl.get<SuppliersRepository>(), this);
    provideBloc<SuppliersBloc>(this, m_bloc);

    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("supplier_form_name"));
    m_contactName = new QLineEdit;
    m_contactName->setObjectName(QStringLiteral("supplier_form_contact"));
    m_phone = new QLineEdit;
    m_phone->setObjectName(QStringLiteral("supplier_form_phone"));
    m_address = new QLineEdit;
    m_address->setObjectName(QStringLiteral("supplier_form_address"));
    if (m_supplier) {
        m_name->setText(m_supplier->name);
        m_contactName->setText(m_supplier->contactName.value_or(QString()));
        m_phone->setText(m_supplier->phone.value_or(QString()));
        m_address->setText(m_supplier->address.value_or(QString()));
        // Not editable here: it only travels in the UpdateSupplier event.
        m_balance = m_supplier->balance;
    }
    m_nameField = new AppTextField(QStringLiteral("اسم الشركة / المورد *"), QStringLiteral("مثال: شركة النجوم "), m_name);
    auto *contactField = new AppTextField(QStringLiteral("اسم المندوب "), QStringLiteral("مثال: أبو محمد"), m_contactName);
    m_phoneField = new AppTextField(QStringLiteral("رقم الهاتف "), QStringLiteral("مثال: 0944123456"), m_phone,
                                    Qt::ImhDialableCharactersOnly);
    auto *addressField = new AppTextField(QStringLiteral("العنوان"), QStringLiteral("دمشق، الميدان"), m_address);
    // The dialable-characters hint addresses on-screen keyboards; this filter is what limits the
    // text to the digits 0 to 9.
    keepOnlyCharacters(m_phone, isAsciiDigit);
    m_phone->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute keeps the number at the right edge whatever the layout direction; without it
    // Qt would swap left and right in a right-to-left layout.
    m_phone->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);

    // m_delete stays null when a supplier is being added, so deleteButton() can return null.
    if (isEditMode()) {
        m_delete = new IconButton(AppIcon::deleteOutline, Qt::white, bar());
        m_delete->setObjectName(QStringLiteral("supplier_form_delete"));
        m_delete->setToolTip(QStringLiteral("حذف المورد"));
        m_delete->setAccessibleName(QStringLiteral("حذف المورد"));
        ScreenScale::instance().bind(m_delete, [this] {
            // One scaled width serves for both sides, which keeps the button square.
            const int side = ScreenScale::instance().wi(36);
            m_delete->setFixedSize(side, side);
        });
        connect(m_delete, &QAbstractButton::clicked, this, &SupplierFormView::confirmDelete);
        bar()->addActionWidget(m_delete);
    }

    m_save = new AppPrimaryButton(isEditMode() ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ المورد"),
                                  [this] { save(); });
    m_save->setObjectName(QStringLiteral("supplier_form_save"));
    m_save->setFillColor(kPurple);
    for (QWidget *w : std::initializer_list<QWidget *>{m_nameField, contactField, m_phoneField, addressField})
        body()->addWidget(w);
    body()->addSpacing(8);
    body()->addWidget(m_save);
    body()->addStretch(1);
    // Return in any of the four fields saves, but only while the button itself could be pressed.
    for (QLineEdit *field : {m_name, m_contactName, m_phone, m_address})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (m_save->isEnabled())
                save();
        });

    connect(m_name, &QLineEdit::textChanged, this, [this] { render(); });
    // Example: a first delete fails and its error is published, so the listener shows it and sets
    // m_deleteAnswered. A second delete fails with the same text: no state comes, the flag is
    // still false, and the message is shown from here.
    connect(m_bloc, &SuppliersBloc::deleteFinished, this, [this](bool succeeded) {
        // the same error as the one on show is published no more: say it again all the same
        if (!succeeded && !m_deleteAnswered)
            if (const auto *error = std::get_if<SuppliersError>(&m_bloc->state()))
                showAppSnackBar(this, error->message, true);
        // Cleared after success and failure alike; after a failure this makes save and delete
        // available again.
        m_deleting = false;
    });
    listenTo(m_bloc, this, [this](const SuppliersState &state) {
        // save() does nothing while a delete runs, so a state that arrives then is taken as the
        // delete's answer. At other times this resets the flag to false.
        m_deleteAnswered = m_deleting;
        render();
        if (const auto *success = std::get_if<SupplierActionSuccess>(&state)) {
            showAppSnackBar(this, success->message);
            closeForm(this, true);
        } else if (const auto *error = std::get_if<SuppliersError>(&state)) {
            showAppSnackBar(this, error->message, true);
        }
    });
    // Sets the button for the starting text: disabled for a new supplier, whose name is still
    // empty.
    render();
}

// Only saving publishes SuppliersLoading here, so a running delete does not make the form busy. A
// name of spaces alone trims to nothing and keeps the button disabled.
void SupplierFormView::render()
{
    const bool loading = std::holds_alternative<SuppliersLoading>(m_bloc->state());
    setBusy(loading);
    m_save->setLoading(loading);
    m_save->setEnabled(!loading && !m_name->text().trimmed().isEmpty());
}

void SupplierFormView::save()
{
    // Tested here as well as on the button, because render does not look at m_deleting: during a
    // delete the button can still be enabled.
    if (m_deleting || std::holds_alternative<SuppliersLoading>(m_bloc->state()) || m_name->text().trimmed().isEmpty())
        return;
    const auto nameError = Validators::required(m_name->text(), QStringLiteral("اسم الشركة"));
    const auto phoneError = Validators::phone(m_phone->text());
    // Both fields are set before the return, so two mistakes show together and a corrected field
    // loses its old message.
    m_nameField->setErrorText(nameError.value_or(QString()));
    m_phoneField->setErrorText(phoneError.value_or(QString()));
    if (nameError || phoneError)
        return;
    const QString name = m_name->text().trimmed();
    const QString phone = m_phone->text().trimmed();
    const QString contact = m_contactName->text().trimmed();
    const QString address = m_address->text().trimmed();
    // The mode decides the event: an edit keeps the record's id, while a new supplier has none yet
    // and starts at a balance of 0.
    if (m_supplier)
        m_bloc->add(UpdateSupplier{m_supplier->id, name, phone, contact, address, m_balance});
    else
        m_bloc->add(CreateSupplier{name, phone, contact, address, 0.0});
}

void SupplierFormView::confirmDelete()
{
    // m_asking blocks a second question, since showDialogFrom returns before the user has
    // answered; the loading test keeps a delete from starting during a save.
    if (!m_supplier || m_deleting || m_asking || std::holds_alternative<SuppliersLoading>(m_bloc->state()))
        return;
    m_asking = true;
    auto *dialog = new ConfirmDialog(QStringLiteral("حذف المورد"), QStringLiteral("هل أنت متأكد من حذف المورد؟ ستُفقد بياناته."),
                                     QStringLiteral("حذف"), AppColors::red);
    dialog->setObjectName(QStringLiteral("supplier_delete_dialog"));
    QPointer<SupplierFormView> self(this);
    // Copied now, so the callback needs nothing from the form to know which supplier the question
    // was about.
    const qint64 id = m_supplier->id;
    // Runs when the dialog has closed, by which time the form may have been destroyed.
    showDialogFrom(this, dialog).then([self, id](int result) {
        if (!self)
            return;
        // Reset for every answer; otherwise one refusal would block the question for as long as
        // the form lives.
        self->m_asking = false;
        if (result != QDialog::Accepted || self->m_deleting)
            return;
        // no loading state: the form stays as it is until the outcome arrives
        self->m_deleting = true;
        // Both flags must be set before the event is added: the listener copies m_deleting into
        // m_deleteAnswered, and a state that came earlier would not count as the answer.
        self->m_deleteAnswered = false;
        self->m_bloc->add(DeleteSupplier{id});
    });
}
