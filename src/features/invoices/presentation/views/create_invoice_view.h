#pragma once

#include "core/widgets/form_scaffold.h"
#include "features/invoices/data/models/invoice_model.h"
#include "features/invoices/presentation/bloc/invoice_draft.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>
#include <unordered_map>

class AppPrimaryButton;
class CurrencyToggle;
class CustomersBloc;
class InvoiceCartItemWidget;
class InvoiceDiscountSection;
class InvoicePersonDropdown;
class InvoicesBloc;
class ProductsBloc;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SuppliersBloc;
class SypInputRow;

// The one screen on which an invoice of any type is written or changed: the person, the cart
// (filled through the product picker, held to the stock on a sale), the discount of a sale, the
// paid amount in dollars or in Syrian pounds at a rate, and the save. The rules are the draft's
// (InvoiceDraft); this screen shows it and turns the user's actions into its operations. It has
// its own invoices, products, customers and suppliers state holders and closes with true after a
// save; its back arrow closes it without a result.
//
// The invoice screens open it through openInvoiceEditor (invoice_editor_route.h).
class CreateInvoiceView : public FormScaffold
{
    Q_OBJECT
public:
    explicit CreateInvoiceView(std::optional<InvoiceModel> invoice, QString type, QWidget *parent = nullptr);
    ~CreateInvoiceView() override;

    const InvoiceDraft &draft() const { return m_draft; }
    QColor primaryColor() const;
    QColor lightPrimaryColor() const;
    static QString titleFor(const QString &type, bool editing);

    InvoicesBloc *invoicesBloc() const { return m_invoicesBloc; }
    ProductsBloc *productsBloc() const { return m_productsBloc; }
    CustomersBloc *customersBloc() const { return m_customersBloc; }
    SuppliersBloc *suppliersBloc() const { return m_suppliersBloc; }
    InvoicePersonDropdown *personDropdown() const { return m_person; }
    InvoiceDiscountSection *discountSection() const { return m_discount; }
    InvoiceCartItemWidget *cartRow(quint64 key) const;
    QList<InvoiceCartItemWidget *> cartRows() const;
    QLabel *emptyCartLabel() const { return m_emptyCart; }
    QPushButton *addProductsButton() const { return m_addProducts; }
    QLabel *totalLabel() const { return m_total; }
    CurrencyToggle *currencyToggle() const { return m_toggle; }
    SypInputRow *sypInputRow() const { return m_sypRow; }
    QLineEdit *poundsField() const { return m_pounds; }
    QLineEdit *rateField() const { return m_rate; }
    QLineEdit *paidField() const { return m_paid; }
    QLineEdit *discountField() const { return m_discountField; }
    AppPrimaryButton *saveButton() const { return m_save; }
    bool isSaving() const { return m_isSaving; }

    // The operations the screen's parts call.
    void addItemsToCart(const std::vector<nlohmann::json> &products);
    void choosePerson(qint64 id, const QString &name);
    void setQuantity(quint64 key, qint64 quantity);
    void setPrice(quint64 key, double price);
    void removeItem(quint64 key);
    void setDiscountType(const QString &kind);
    void setUsd(bool isUsd);
    void openProductPicker();
    void save();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addRow(const CartEntry &entry);
    void refreshRow(quint64 key);
    void refreshProductRows(qint64 productId);
    // Shows the totals again; `announce` repeats the refusal of a percent above 100.
    void refreshTotals(bool announce = true);
    void render();
    void applyScale();
    void applyPaidRowStyle();
    QWidget *box(const QString &name);

    InvoiceDraft m_draft;
    bool m_isSaving = false;
    bool m_focusedOnce = false;
    QPointer<QWidget> m_focusOnShow;
    QPointer<QWidget> m_escapeWatched;  // the dialog frame the editor is shown in  // the control to take the keyboard when a page over the editor closes

    InvoicesBloc *m_invoicesBloc;
    ProductsBloc *m_productsBloc;
    CustomersBloc *m_customersBloc;
    SuppliersBloc *m_suppliersBloc;

    InvoicePersonDropdown *m_person;
    QWidget *m_cartBox;
    QLabel *m_cartHeading;
    QLabel *m_emptyCart;
    QVBoxLayout *m_rows;
    QPushButton *m_addProducts;
    std::unordered_map<quint64, InvoiceCartItemWidget *> m_rowByKey;
    QPointer<QWidget> m_lastRowControl;  // the last line's last control, for the Tab order
    InvoiceDiscountSection *m_discount = nullptr;
    QLineEdit *m_discountField;
    QWidget *m_summary;
    QLabel *m_totalCaption;
    QLabel *m_total;
    QWidget *m_paymentBox;
    QLabel *m_paymentHeading;
    CurrencyToggle *m_toggle;
    QLineEdit *m_pounds;
    QLineEdit *m_rate;
    SypInputRow *m_sypRow;
    QWidget *m_paidRow;
    QLabel *m_paidCaption;
    QLineEdit *m_paid;
    QLabel *m_paidSuffix;
    AppPrimaryButton *m_save;
    QList<QWidget *> m_boxes;
};
