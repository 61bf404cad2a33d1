#include "features/customers/presentation/views/customer_details_view.h"

#include "core/utils/json_text.h"
#include "core/widgets/account_details_card.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/form_scaffold.h"

#include <QVBoxLayout>

CustomerDetailsView::CustomerDetailsView(CustomerModel customer, bool embedded, std::function<void()> onDeleted,
                                         QWidget *parent)
    : QWidget(parent), m_customer(std::move(customer)), m_embedded(embedded), m_onDeleted(std::move(onDeleted))
{
    setObjectName(QStringLiteral("customer_details_%1").arg(m_customer.id));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!embedded)
        column->addWidget(new AppGradientBar(QStringLiteral("تفاصيل الزبون"), true,
                                             FormScaffold::gradient(AppColors::blue, QColor(0x1E, 0x40, 0xAF)), this));
    const bool debtor = m_customer.debt > 0;
    AccountDetailsCard::Content content;
    content.name = m_customer.name;
    content.avatarText = m_customer.name.isEmpty() ? QStringLiteral("؟") : m_customer.name.left(1);
    content.avatarFill = QColor(0xDB, 0xEA, 0xFE);
    content.avatarInk = QColor(0x1E, 0x40, 0xAF);
    content.rows = {{QStringLiteral("رقم الهاتف"), m_customer.phone.value_or(QStringLiteral("لا يوجد رقم"))},
                    {QStringLiteral("العنوان"), m_customer.address.value_or(QStringLiteral("—"))}};
    content.figureLabel = debtor ? QStringLiteral("عليه دين") : QStringLiteral("الرصيد");
    content.figure = QStringLiteral("$ ") + jsonTextForm(nlohmann::json(m_customer.debt));
    content.figureColor = debtor ? AppColors::red : AppColors::green;
    content.note = QStringLiteral("سجل الفواتير وكشف الحساب يظهران هنا قريباً.");
    column->addWidget(new AccountDetailsCard(content, this), 1);
}
