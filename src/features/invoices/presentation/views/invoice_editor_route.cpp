#include "features/invoices/presentation/views/invoice_editor_route.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/form_page.h"
#include "core/widgets/form_scaffold.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Until the editor is here: a titled page that closes without a result.
QWidget *editorPlaceholder(const std::optional<InvoiceModel> &invoice, const QString &type)
{
    const bool isReturn = type.contains(QLatin1String("return"));
    const QColor accent = isReturn ? AppColors::red : AppColors::green;
    const QString title = invoice ? QStringLiteral("تعديل الفاتورة") : isReturn ? QStringLiteral("مرتجع جديد")
                                                                                : QStringLiteral("فاتورة جديدة");
    auto *page = new FormScaffold(title, FormScaffold::gradient(accent, accent.darker(120)));
    page->setObjectName(QStringLiteral("invoice_editor_placeholder"));
    page->setWindowTitle(title);
    page->setProperty("invoiceType", type);
    auto *text = new QLabel(QStringLiteral("محرر الفواتير قيد الإعداد"), page->bodyWidget());
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(AppTheme::font(14));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    page->body()->addWidget(text);
    page->body()->addStretch(1);
    return page;
}

} // namespace

QCoro::Task<bool> openInvoiceEditor(QWidget *context, std::optional<InvoiceModel> invoice, QString type, bool inDialog)
{
    QWidget *editor = editorPlaceholder(invoice, type);
    if (inDialog) {
        QCoro::Task<bool> shown = showFormDialog(context, editor, 0.7, 0.9);
        const bool saved = co_await shown;
        co_return saved;
    }
    QCoro::Task<bool> shown = pushFormPage(context, editor);
    const bool saved = co_await shown;
    co_return saved;
}
