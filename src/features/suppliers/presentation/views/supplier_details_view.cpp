#include "features/suppliers/presentation/views/supplier_details_view.h"

#include "core/widgets/account_details_card.h"
#include "core/widgets/account_tile.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/form_scaffold.h"

#include <QVBoxLayout>

SupplierDetailsView::SupplierDetailsView(SupplierModel supplier, bool embedded, std::function<void()> onDeleted,
                                         QWidget *parent)
    : QWidget(parent), m_supplier(std::move(supplier)), m_embedded(embedded), m_onDeleted(std::move(onDeleted))
{
    setObjectName(QStringLiteral("supplier_details_%1").arg(m_supplier.id));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!embedded)
        column->addWidget(new AppGradientBar(QStringLiteral("تفاصيل المورد"), true,
                                             FormScaffold::gradient(QColor(0x7C, 0x3A, 0xED), QColor(0x5B, 0x21, 0xB6)),
                                             this));
    const double balance = m_supplier.balance;
    AccountDetailsCard::Content content;
    content.name = m_supplier.name;
    content.avatarText = m_supplier.name.isEmpty() ? QStringLiteral("؟") : m_supplier.name.left(1);
    content.avatarFill = QColor(0xED, 0xE9, 0xFE);
    content.avatarInk = QColor(0x7C, 0x3A, 0xED);
    content.rows = {{QStringLiteral("المندوب"), m_supplier.contactName.value_or(QStringLiteral("—"))},
                    {QStringLiteral("رقم الهاتف"), m_supplier.phone.value_or(QStringLiteral("بدون رقم"))},
                    {QStringLiteral("العنوان"), m_supplier.address.value_or(QStringLiteral("—"))}};
    content.figureLabel = balance < 0 ? QStringLiteral("مطلوب منا") : balance > 0 ? QStringLiteral("لنا رصيد")
                                                                                  : QStringLiteral("خالص");
    content.figure = AccountTile::wholeAmount(balance);
    content.figureColor = balance < 0 ? AppColors::red : AppColors::green;
    content.note = QStringLiteral("سجل الفواتير وكشف الحساب يظهران هنا قريباً.");
    column->addWidget(new AccountDetailsCard(content, this), 1);
}
