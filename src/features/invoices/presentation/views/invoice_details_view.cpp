/*
 * Shows one invoice and runs the actions a user can take on it. The constructor builds the lasting
 * frame (title bar, scroll area, pull-to-refresh), while _buildContent replaces the whole page
 * inside it, so what is on screen follows m_currentInvoice. _handleRefresh is the one place that
 * swaps that invoice after construction; it sets m_stale, rebuilds the page and adjusts the menu.
 * Editing and paying are coroutines that end in refreshAfterChange, which leaves a note in
 * m_readAgain when a read is already running. Since the view can be destroyed during a wait, the
 * coroutines check for that before they touch members again.
 */
#include "features/invoices/presentation/views/invoice_details_view.h"

#include "core/di/service_locator.h"
#include "core/pdf/pdf_shared.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/money.h"
#include "core/widgets/account_details_actions.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/design_fonts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/form_page.h"
#include "core/widgets/form_scaffold.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/saved_copy_notice.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/ui_helpers.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/invoices/presentation/views/invoice_editor_route.h"
#include "features/invoices/presentation/widgets/invoice_lines_view.h"
#include "features/invoices/presentation/widgets/invoice_texts.h"
#include "features/invoices/utils/invoice_pdf_helper.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "kit/bloc/request.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/slim_scroll_bar.h"

#include <QAction>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kGreenDeep(0x04, 0x78, 0x57);
constexpr int kPageMaxWidth = 900;  // logical pixels, not scaled: the page form's content on a wide window
const QColor kRedDeep(0xDC, 0x26, 0x26);
QLabel *makeLabel(const QString &text, double size, bool bold, const QColor &color, QWidget *parent)
{
    return designLabel(text, size, bold, color, parent);
}

// Returned as a plain QWidget: the caller gives it a layout, and uses it as the parent of what
// goes inside.
QWidget *card(const QString &name, QWidget *parent)
{
    auto *box = new CardBox(parent);
    box->setObjectName(name);
    return box;
}

// A left-to-right run inside right-to-left text, so "12.50 $" and dates keep their order.
QString ltr(const QString &text)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Both are invisible but stay part
    // of the string, which is why m_totalTexts and m_paymentTexts are filled from the plain value
    // and not from this one.
    return QChar(0x2066) + text + QChar(0x2069);
}

QString twoDecimals(double amount)
{
    // An amount that toCents cannot convert is shown as zero here. The discount card handles its
    // first two rows differently and prints a failure text for them.
    return centsText(toCents(amount).value_or(0));
}

// A button filled in its colour, white text: the toolbar's.
QPushButton *filledButton(const QString &text, AppIcon icon, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(AppIcons::icon(icon, Qt::white), text, parent);
    button->setCursor(Qt::PointingHandCursor);
    setDesignFont(button, 10, true);
    button->setIconSize(QSize(14, 14));
    // The four colours are, in order, normal, hover, keyboard focus and disabled. darker(115)
    // divides the brightness by 1.15, so the hover shade follows whatever colour the caller
    // passes.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 8px; padding: 5px 8px; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:focus { border: 2px solid %3; }"
                                         "QPushButton:disabled { background: %4; }")
                              .arg(color.name(), color.darker(115).name(), AppColors::amber.name(),
                                   AppColors::muted.name()));
    return button;
}

// The date of a payment map: its "date" as text, else its "created_at" up to the "T", else empty.
QString paymentDate(const nlohmann::json &payment)
{
    if (const std::optional<QString> date = jsonTextFormOf(jsonField(payment, "date")))
        return *date;
    if (const std::optional<QString> created = jsonTextFormOf(jsonField(payment, "created_at")))
        return InvoiceTexts::dateOnly(*created);
    return QString();
}

QString paymentAmount(const nlohmann::json &payment)
{
    // A payment without an amount gives an empty text, so its row shows just the " $" that the
    // payments card appends.
    return jsonTextFormOf(jsonField(payment, "amount")).value_or(QString());
}

// The shortest decimal text of a value with at least one decimal: 10 gives "10.0".
QString percentText(double value)
{
    return jsonTextForm(nlohmann::json(value));
}

} // namespace

// The page is built at once from the invoice passed in, so there is something to see before the
// first read answers. The title bar has to exist before _buildContent runs, because that method
// writes the number and date into it. The repository is kept by reference and must outlive the
// view.
InvoiceDetailsView::InvoiceDetailsView(InvoiceModel invoice, bool embedded, std::function<void()> onDeleted,
                                       QWidget *parent)
    : QWidget(parent), m_currentInvoice(std::move(invoice)), m_embedded(embedded), m_onDeleted(std::move(onDeleted)),
      _invoicesRepository(sl.get<InvoicesRepository>())
{
    setObjectName(QStringLiteral("invoice_details_%1").arg(m_currentInvoice.id));
    setWindowTitle(QStringLiteral("تفاصيل الفاتورة"));
    // The background is the palette's, not a style sheet's: a page with a style sheet of its own
    // has every widget in it polished again by the sheet's style each time it moves to a new
    // parent, as it does when it is pushed.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_embedded) {
        _buildAppBar();
        column->addWidget(m_appBar);
    }

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("invoice_details_scroll"));
    m_scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page is stretched to the viewport's width, up to its own maximum. Together with the
    // alignment below this centres it: a viewport 1400 pixels wide leaves 250 on either side of a
    // 900-pixel page.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // a page on a wide window keeps its cards to a readable width, in the middle
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    applySlimScrollBars(m_scroll);
    // The scroll area is created without a parent and is not added to the column itself; it is
    // handed to m_pull, which takes its place in the layout.
    m_pull = new PullToRefresh(m_scroll, this);
    m_pull->setIndicatorColor(accent());
    // the indicator ends when the refresh returns; at once when one was already running
    m_pull->setOnRefresh([this]() -> QCoro::Task<> {
        QCoro::Task<> refresh = _handleRefresh();
        co_await refresh;
    });
    column->addWidget(m_pull, 1);

    _buildContent();
    // The callback reads m_page when it runs instead of capturing the page, since each rebuild
    // deletes the page that was there before.
    ScreenScale::instance().bind(this, [this] {
        if (m_page)
            applyDesignFonts(m_page);
    });
    // every opening reads the invoice once, after the first frame
    QTimer::singleShot(0, this, [this] { _handleRefresh(); });
}

InvoiceDetailsView::~InvoiceDetailsView() = default;

QColor InvoiceDetailsView::accent() const
{
    // Red for a return, green otherwise. The bar, the refresh indicator, the toolbar icon and the
    // pay button take their colour from here.
    return InvoiceTexts::isReturn(m_currentInvoice.type) ? AppColors::red : AppColors::green;
}

QString InvoiceDetailsView::numberText() const
{
    return InvoiceTexts::numberOrId(m_currentInvoice);
}

QString InvoiceDetailsView::dateText() const
{
    return InvoiceTexts::dateOnly(m_currentInvoice.date);
}

QString InvoiceDetailsView::toolbarTitle() const
{
    return QStringLiteral("فاتورة #") + numberText();
}

QStringList InvoiceDetailsView::lineTexts() const
{
    // Without a lines view the invoice has no items, and m_lineTexts then holds the single "no
    // items" text that _buildItemsCard put there.
    if (!m_lines)
        return m_lineTexts;
    // read from the painted lines when asked, not joined for a thousand lines at every build
    QStringList texts;
    texts.reserve(m_lines->count());
    for (int i = 0; i < m_lines->count(); ++i)
        texts << m_lines->rowTexts(i).join(QStringLiteral(" | "));
    return texts;
}
QStringList InvoiceDetailsView::paymentTexts() const { return m_paymentTexts; }
QStringList InvoiceDetailsView::discountTexts() const { return m_discountTexts; }
QStringList InvoiceDetailsView::totalTexts() const { return m_totalTexts; }
QString InvoiceDetailsView::statusText() const { return badgeFor(m_currentInvoice.status).text; }
QColor InvoiceDetailsView::statusInk() const { return badgeFor(m_currentInvoice.status).ink; }
QColor InvoiceDetailsView::statusFill() const { return badgeFor(m_currentInvoice.status).fill; }

InvoiceDetailsView::Badge InvoiceDetailsView::badgeFor(const QString &status)
{
    // Lowering the incoming text makes "Partial" and "PARTIAL" match alike. It also means that a
    // status constant compared here has to be lower case itself, or it could not match.
    const QString lower = status.toLower();
    if (lower == InvoiceModel::statusPartial)
        return {QStringLiteral("جزئي"), InvoiceTexts::amberInk, InvoiceTexts::amberFill};
    if (lower == InvoiceModel::statusUnpaid)
        return {QStringLiteral("غير مدفوع"), AppColors::red, AppColors::redTint};
    return {QStringLiteral("مدفوع"), AppColors::green, AppColors::greenTint};
}

// Called from the constructor for the page form alone. In the embedded form m_appBar, m_menuButton
// and m_menu stay null, so code that uses them elsewhere has to test for that.
void InvoiceDetailsView::_buildAppBar()
{
    const QColor color = accent();
    m_appBar = new AppGradientBar(numberText(), true,
                                  FormScaffold::gradient(color, color == AppColors::red ? kRedDeep : kGreenDeep), this);
    m_appBar->setObjectName(QStringLiteral("invoice_details_bar"));
    m_appBar->setSubtitle(dateText());
    m_menuButton = new IconButton(AppIcon::moreHoriz, Qt::white, m_appBar);
    m_menuButton->setObjectName(QStringLiteral("invoice_details_menu"));
    m_menuButton->setToolTip(QStringLiteral("خيارات"));
    m_menuButton->setAccessibleName(QStringLiteral("خيارات"));
    m_menuButton->setFixedSize(40, 40);
    m_appBar->addActionWidget(m_menuButton);

    AccountDetailsActions::MenuSetup setup;
    // applyStale looks up the edit action by the name "invoice_menu_edit". Changing this prefix
    // without changing that lookup would leave editing enabled in the menu on a stale copy.
    setup.objectPrefix = QStringLiteral("invoice_menu_");
    setup.accent = color;
    setup.editText = QStringLiteral("تعديل الفاتورة");
    setup.shareText = QStringLiteral("مشاركة الفاتورة");
    setup.deleteText = QStringLiteral("حذف الفاتورة");
    // The task returned by each of these coroutines is dropped. A QCoro task starts at once and
    // runs on without its handle, so nothing has to wait for it here.
    setup.onEdit = [this] { editInvoice(); };
    setup.onShare = [this] { shareInvoice(true); };
    setup.onPrint = [this] { printInvoice(true); };
    setup.onDelete = [this] { _confirmDelete(); };
    m_menu = AccountDetailsActions::makeMenu(this, setup);
    connect(m_menuButton, &IconButton::clicked, this, [this] {
        // The point (0, height) is the button's lower left corner, so the menu opens below the
        // button and does not cover it.
        m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    });
}

// Builds a complete new page from m_currentInvoice and swaps it for the old one. The builder
// methods fill the widget pointers and text lists as they go, so these are reset first. Widgets
// that have to survive a refresh belong in the constructor, not here.
void InvoiceDetailsView::_buildContent()
{
    // Read before the swap, so that a refresh does not throw the reader back to the top. On the
    // first build there is no page yet and the position is 0.
    const int scrolled = m_page ? m_scroll->verticalScrollBar()->value() : 0;
    // These point into the page that setWidget is about to delete. Some are not set again by the
    // new build, such as m_pay when nothing remains to be paid, and would otherwise be left
    // dangling.
    m_share = m_print = m_pay = nullptr;
    m_toolbarTitle = m_status = m_staleLabel = nullptr;
    m_lines = nullptr;
    // The builders append to these lists, so without clearing them a refresh would list each row
    // twice. The size of m_totalTexts also numbers the total cards, which therefore start from 0
    // again.
    m_lineTexts.clear();
    m_paymentTexts.clear();
    m_discountTexts.clear();
    m_totalTexts.clear();

    auto *page = new QWidget(m_scroll->viewport());  // styled where it will live, not restyled on moving in
    page->setObjectName(QStringLiteral("invoice_details_page"));
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    const ScreenScale &s = ScreenScale::instance();
    column->setContentsMargins(s.wi(16), s.hi(14), s.wi(16), s.hi(20));
    if (!m_embedded)
        page->setMaximumWidth(kPageMaxWidth);
    column->setSpacing(s.hi(12));
    if (m_embedded)
        column->addWidget(_buildDesktopToolbar(page));
    column->addWidget(_buildCustomerCard(page));
    column->addWidget(_buildItemsCard(page));
    // No card is returned when the invoice's figures show no discount, and the layout then closes
    // up without a gap.
    if (QWidget *discount = _buildDiscountCard(page))
        column->addWidget(discount);
    column->addWidget(_buildSummaryCard(page));
    column->addWidget(_buildPaymentHistoryCard(page));
    // On a stale copy _buildActionButton is not called at all, so m_pay stays null even when an
    // amount remains.
    if (m_stale) {
        // in the pay button's place: why there is neither a payment nor an edit
        m_staleLabel = makeLabel(staleNotice(), 12, true, InvoiceTexts::amberInk, page);
        m_staleLabel->setObjectName(QStringLiteral("invoice_stale_notice"));
        m_staleLabel->setWordWrap(true);
        m_staleLabel->setAlignment(Qt::AlignCenter);
        m_staleLabel->setAutoFillBackground(true);
        QPalette pal = m_staleLabel->palette();
        pal.setColor(QPalette::Window, InvoiceTexts::amberFill);
        m_staleLabel->setPalette(pal);
        m_staleLabel->setContentsMargins(12, 10, 12, 10);
        column->addWidget(m_staleLabel);
    } else if (QPushButton *pay = _buildActionButton(page)) {
        column->addWidget(pay);
    }
    // Takes up the spare height, so on a short invoice the cards keep their natural height at the
    // top.
    column->addStretch(1);

    // Hiding moves the focus out of the old page as taking it out would; setWidget then deletes it
    // where it is, instead of restyling the whole old tree for a parentless life before its deletion.
    if (QWidget *old = m_scroll->widget())
        old->hide();
    m_scroll->setWidget(page);
    m_page = page;
    // A scroll bar clamps the value to its range, so if the new page is shorter the view ends up
    // at its bottom.
    m_scroll->verticalScrollBar()->setValue(scrolled);

    // The bar lies outside the page and is kept across rebuilds, so a number or date changed by
    // the refresh has to be written into it here.
    if (m_appBar) {
        m_appBar->setTitle(numberText());
        m_appBar->setSubtitle(dateText());
    }
}

QWidget *InvoiceDetailsView::_buildDesktopToolbar(QWidget *parent)
{
    auto *bar = card(QStringLiteral("invoice_details_toolbar"), parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    const bool isReturn = InvoiceTexts::isReturn(m_currentInvoice.type);
    auto *icon = new IconView(isReturn ? AppIcon::restore : AppIcon::receipt, accent(), 20, bar);
    icon->setObjectName(QStringLiteral("invoice_toolbar_icon"));
    row->addWidget(icon);
    // the number keeps its own order inside the Arabic title, also when it is cut
    auto *title = new ElidedLabel(QStringLiteral("فاتورة #") + ltr(numberText()), AppColors::ink, bar);
    title->setObjectName(QStringLiteral("invoice_toolbar_title"));
    setDesignFont(title, 12, true);
    m_toolbarTitle = title;
    row->addWidget(title, 1);
    m_share = filledButton(QStringLiteral("مشاركة PDF"), AppIcon::pdf, AppColors::green, bar);
    m_share->setObjectName(QStringLiteral("invoice_share"));
    m_share->setToolTip(QStringLiteral("حفظ الفاتورة على سطح المكتب"));
    // The page can be rebuilt while a print is being prepared, by a refresh that lands in between.
    // The new button must then start disabled and with the "preparing" text; printInvoice restores
    // it later through m_print, which by then points to this new button.
    m_print = filledButton(m_printPreparing ? QStringLiteral("جارٍ التحضير…") : QStringLiteral("طباعة"), AppIcon::print,
                           AppColors::ink, bar);
    m_print->setObjectName(QStringLiteral("invoice_print"));
    m_print->setToolTip(QStringLiteral("معاينة الفاتورة وطباعتها"));
    m_print->setEnabled(!m_printPreparing);
    // The false tells shareInvoice that the request came from this toolbar, which selects the
    // success message that includes the saved path.
    connect(m_share, &QPushButton::clicked, this, [this] { shareInvoice(false); });
    connect(m_print, &QPushButton::clicked, this, [this] { printInvoice(false); });
    row->addWidget(m_share);
    row->addWidget(m_print);
    return bar;
}

QWidget *InvoiceDetailsView::_buildCustomerCard(QWidget *parent)
{
    auto *box = card(QStringLiteral("invoice_person_card"), parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(QStringLiteral("الجهة المستهدفة"), 11, false, AppColors::muted, box));
    auto *name = new ElidedLabel(m_currentInvoice.customerName, AppColors::ink, box);
    name->setObjectName(QStringLiteral("invoice_person"));
    setDesignFont(name, 16, true);
    texts->addWidget(name);
    // The name takes the spare width and is cut when it is too long, so the badge beside it keeps
    // its full size.
    row->addLayout(texts, 1);
    const Badge badge = badgeFor(m_currentInvoice.status);
    auto *status = new StatusBadge(badge.text, badge.ink, badge.fill, box);
    status->setObjectName(QStringLiteral("invoice_status"));
    row->addWidget(status, 0, Qt::AlignVCenter);
    return box;
}

QWidget *InvoiceDetailsView::_buildItemsCard(QWidget *parent)
{
    auto *box = card(QStringLiteral("invoice_items_card"), parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addWidget(makeLabel(QStringLiteral("بنود الفاتورة"), 14, true, AppColors::ink, box));
    // Returning here leaves m_lines null, and lineTexts relies on that to choose between the
    // stored text and the painted rows.
    if (m_currentInvoice.items.empty()) {
        auto *none = makeLabel(QStringLiteral("لا توجد عناصر"), 12, false, AppColors::muted, box);
        none->setObjectName(QStringLiteral("invoice_no_items"));
        column->addWidget(none);
        m_lineTexts << none->text();
        return box;
    }
    m_lines = new InvoiceLinesView(box);
    m_lines->setItems(m_currentInvoice.items);
    column->addWidget(m_lines);
    return box;
}

QWidget *InvoiceDetailsView::_buildDiscountCard(QWidget *parent)
{
    const InvoiceFigures figures = m_currentInvoice.figures();
    if (!figures.showsDiscount)
        return nullptr;
    // A missing value counts as 0, so a percentage discount without one is labelled 0.0%.
    const double value = m_currentInvoice.discountValue.value_or(0.0);
    // checked: lines from a bad reply may not add up within 64 bits
    const std::optional<qint64> gross = figures.subtotalCents;
    const std::optional<qint64> discount = figures.discountCents;
    // Any type other than the percentage one is labelled as a fixed amount. A percentage of 10
    // gives "10.0" between the opening bracket and the "%)".
    const bool percentage = m_currentInvoice.discountType == InvoiceModel::discountPercentage;
    const QString label = percentage ? QStringLiteral("الحسم الممنوح (") + ltr(percentText(value)) + QStringLiteral("%)")
                                     : QStringLiteral("الحسم الممنوح (مبلغ ثابت)");
    // With no amount, the failure text stands alone, without the prefix or the dollar sign, so it
    // cannot be read as a number.
    const auto moneyOrFailure = [](const std::optional<qint64> &cents, const QString &prefix) {
        return cents ? prefix + centsText(*cents) + QStringLiteral(" $") : InvoiceModel::uncountableText();
    };

    auto *box = card(QStringLiteral("invoice_discount_card"), parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    // The label gets the amount wrapped by ltr, while m_discountTexts gets it unwrapped, so that a
    // reader of the list can compare it with ordinary text.
    const auto addRow = [&](const QString &caption, const QString &amount, const QColor &ink, bool bold) {
        auto *row = new QHBoxLayout;
        row->addWidget(makeLabel(caption, 12, bold, ink, box), 1);
        row->addWidget(makeLabel(ltr(amount), 12, true, ink, box));
        column->addLayout(row);
        m_discountTexts << caption + QStringLiteral(" | ") + amount;
    };
    addRow(QStringLiteral("الإجمالي قبل الحسم:"), moneyOrFailure(gross, QString()), AppColors::ink, false);
    addRow(label, moneyOrFailure(discount, QStringLiteral("- ")), AppColors::red, false);
    auto *rule = new QWidget(box);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline.name()));
    column->addWidget(rule);
    // The net is the invoice's own total, not the subtotal less the discount worked out here. It
    // is therefore still shown when the two rows above could not be counted.
    addRow(QStringLiteral("الإجمالي الصافي:"), twoDecimals(m_currentInvoice.total) + QStringLiteral(" $"),
           AppColors::green, true);
    return box;
}

QWidget *InvoiceDetailsView::_buildSummaryRow(QWidget *parent, const QString &label, const QString &value,
                                              const QColor &ink)
{
    // The number is the count of totals added so far, so the size must be read before this row's
    // text is appended below. Net, paid and remaining become invoice_total_0, invoice_total_1 and
    // invoice_total_2, and changing the order of the calls would change those names.
    auto *box = card(QStringLiteral("invoice_total_") + QString::number(m_totalTexts.size()), parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(2);
    auto *caption = makeLabel(label, 10, false, AppColors::muted, box);
    caption->setAlignment(Qt::AlignCenter);
    auto *amount = makeLabel(ltr(value), 15, true, ink, box);
    amount->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    column->addWidget(amount);
    m_totalTexts << label + QStringLiteral(" | ") + value;
    return box;
}

QWidget *InvoiceDetailsView::_buildSummaryCard(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("invoice_totals"));
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // three cards of equal width
    row->addWidget(_buildSummaryRow(holder, QStringLiteral("الصافي النهائي"), twoDecimals(m_currentInvoice.total),
                                    AppColors::ink), 1);
    row->addWidget(_buildSummaryRow(holder, QStringLiteral("المدفوع"), twoDecimals(m_currentInvoice.paid),
                                    AppColors::green), 1);
    row->addWidget(_buildSummaryRow(holder, QStringLiteral("المتبقي"), twoDecimals(m_currentInvoice.remaining),
                                    AppColors::red), 1);
    return holder;
}

QWidget *InvoiceDetailsView::_buildPaymentHistoryCard(QWidget *parent)
{
    auto *box = card(QStringLiteral("invoice_payments_card"), parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addWidget(makeLabel(QStringLiteral("سجل الدفعات"), 14, true, AppColors::ink, box));
    if (m_currentInvoice.payments.empty()) {
        auto *none = makeLabel(QStringLiteral("ℹ️ لا توجد دفعات"), 12, false, AppColors::muted, box);
        none->setObjectName(QStringLiteral("invoice_no_payments"));
        column->addWidget(none);
        m_paymentTexts << none->text();
        return box;
    }
    for (const nlohmann::json &payment : m_currentInvoice.payments) {
        const QString date = paymentDate(payment);
        const QString amount = paymentAmount(payment) + QStringLiteral(" $");
        // The id goes into the row's object name: id "7" with amount "50" gives "payment_7_50".
        // Without an id the date takes its place, so two payments of the same amount and date
        // would share a name.
        const std::optional<QString> id = jsonTextFormOf(jsonField(payment, "id"));
        auto *line = new QWidget(box);
        line->setObjectName(QStringLiteral("payment_") + id.value_or(date) + QStringLiteral("_") + paymentAmount(payment));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        // the date at the start, the amount at the other end (a label aligns by its text's own
        // direction otherwise, and a date is left to right)
        auto *dateLabel = makeLabel(ltr(date), 12, false, AppColors::muted, line);
        // AlignAbsolute keeps Qt from mirroring left and right in a right-to-left layout. The side
        // is therefore chosen by hand: the right edge for Arabic, the left edge otherwise.
        dateLabel->setAlignment(Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                                | Qt::AlignVCenter);
        row->addWidget(dateLabel, 1);
        row->addWidget(makeLabel(ltr(amount), 12, true, AppColors::green, line));
        line->setAccessibleName(date + QStringLiteral("، ") + amount);
        column->addWidget(line);
        m_paymentTexts << date + QStringLiteral(" | ") + amount;
    }
    return box;
}

QPushButton *InvoiceDetailsView::_buildActionButton(QWidget *parent)
{
    // The check is made in cents and not on the raw double. Zero, a negative remainder (overpaid)
    // and a value that toCents cannot convert all give no button.
    if (!(toCents(m_currentInvoice.remaining).value_or(0) > 0))
        return nullptr;
    const QColor color = accent();
    m_pay = new QPushButton(QStringLiteral("+ تسجيل دفعة"), parent);
    m_pay->setObjectName(QStringLiteral("invoice_pay"));
    m_pay->setCursor(Qt::PointingHandCursor);
    m_pay->setFixedHeight(48);
    setDesignFont(m_pay, 14, true);
    m_pay->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; }"
                                        "QPushButton:hover { background: %2; }"
                                        "QPushButton:focus { border: 2px solid %3; }")
                             .arg(color.name(), color.darker(112).name(), AppColors::ink.name()));
    connect(m_pay, &QPushButton::clicked, this, [this] { recordPayment(); });
    return m_pay;
}

void InvoiceDetailsView::_showSnackBar(const QString &message, bool isError)
{
    // (the callers have checked that the view is still there)
    showAppSnackBar(this, message, isError);
}

QString InvoiceDetailsView::staleNotice()
{
    return SavedCopyNotice::textFor(QStringLiteral("الفاتورة")) + QStringLiteral("، والتعديل والدفع متاحان بعد التحديث");
}

// Switches just the edit entry; sharing, printing and deleting stay available on a stale copy.
// Without a menu there is nothing to switch, and editInvoice checks m_stale itself, so the rule
// does not depend on the menu.
void InvoiceDetailsView::applyStale()
{
    if (m_menu) {
        if (QAction *edit = m_menu->findChild<QAction *>(QStringLiteral("invoice_menu_edit")))
            edit->setEnabled(!m_stale);
    }
}

QCoro::Task<> InvoiceDetailsView::_handleRefresh()
{
    // A second call while a read runs returns at once, without reading and without emitting
    // refreshed. A caller that has just changed the invoice must go through refreshAfterChange
    // instead, or the older answer would stand.
    if (_isRefreshing)
        co_return;
    _isRefreshing = true;
    const qint64 id = m_currentInvoice.id;
    for (;;) {
        // Cleared before each pass, so when the read returns the flag tells of changes made during
        // that very read.
        m_readAgain = false;
        // If the view is destroyed during this wait the reply is gone, and not even _isRefreshing
        // may be touched any more.
        auto reply = co_await request(this, _invoicesRepository.readInvoiceDetails(id));
        if (reply.gone())
            co_return;
        // a change made while this read ran: its answer is older than the books, read again
        if (m_readAgain)
            continue;
        // Reset after the decision to read again, not before it. The view thus counts as
        // refreshing through the repeated reads, and no second loop can start beside this one.
        _isRefreshing = false;
        ++m_refreshesDone;
        // Remembered so that the stale notice pops up when the copy turns stale, not at each
        // further failure. Two failed pulls in a row on an invoice with lines show it once; the
        // label on the page stays in both cases.
        const bool wasStale = m_stale;
        // An answer from the cache is a success to the repository but not a fresh copy, so it
        // takes the other branch.
        if (reply.succeeded() && !reply.value().fromCache) {
            m_stale = false;
            m_currentInvoice = reply.take().invoice;
            _buildContent();
        } else {
            m_stale = true;
            // the cached copy only stands in for lines the page could not show otherwise: it never
            // replaces a copy that may be fresher (the list's, or one read before)
            if (reply.succeeded() && m_currentInvoice.items.empty())
                m_currentInvoice = reply.take().invoice;
            // Needed even when the invoice itself did not change: the pay button has to give way
            // to the stale notice.
            _buildContent();
            if (reply.failed() && m_currentInvoice.items.empty())
                _showSnackBar(QStringLiteral("لا يوجد اتصال بالإنترنت لجلب البنود"), true);
            else if (!wasStale)
                _showSnackBar(staleNotice(), true);
        }
        applyStale();
        break;
    }
    // Emitted once per completed refresh, fresh or not. No member is used after it, so a slot may
    // delete the view.
    Q_EMIT refreshed();
}

QCoro::Task<> InvoiceDetailsView::refreshAfterChange()
{
    // Say a payment is recorded while the opening read still runs: the flag makes that read drop
    // its answer and ask again. This task then finishes before the new data has arrived, so a
    // caller that needs the data should wait for refreshed.
    if (_isRefreshing) {
        m_readAgain = true;
        co_return;
    }
    QCoro::Task<> refresh = _handleRefresh();
    co_await refresh;
}

QCoro::Task<> InvoiceDetailsView::editInvoice()
{
    // m_editing covers the wait while the editor opens as well as the time it is shown, so a
    // second press cannot open another one.
    if (m_stale || m_editing)
        co_return;
    m_editing = true;
    QPointer<InvoiceDetailsView> self(this);
    // the editor works on the invoice as the back end holds it now, not on the copy shown
    QCoro::Task<std::optional<bool>> editing = editInvoiceAfresh(QPointer<QWidget>(this), m_currentInvoice.id, false);
    // There are three outcomes: no value when the editor did not open, false when it opened but
    // did not save, and true when it saved. The last two both lead to a refresh; only true is
    // announced.
    const std::optional<bool> saved = co_await editing;
    if (!self)
        co_return;
    self->m_editing = false;
    if (!saved)
        co_return;  // not opened: nothing changed
    if (*saved)
        Q_EMIT self->invoiceEdited();
    // A slot connected to invoiceEdited may have destroyed the view, so the earlier check no
    // longer holds.
    if (!self)
        co_return;
    // whatever the editor returns
    QCoro::Task<> refresh = self->refreshAfterChange();
    co_await refresh;
}

QCoro::Task<> InvoiceDetailsView::shareInvoice(bool fromMenu)
{
    QPointer<InvoiceDetailsView> self(this);
    QCoro::Task<QString> saving = InvoicePdfHelper::sharePdfDirectly(m_currentInvoice);
    auto reply = co_await request(this, std::move(saving));
    if (reply.gone() || !self)
        co_return;
    // An empty path counts as a failure even if no error was reported, since there is no file to
    // name in the success message.
    if (reply.failed() || reply.value().isEmpty())
        _showSnackBar(PdfShared::withSaveFailureReason(QStringLiteral("تعذّرت مشاركة الفاتورة"), reply.error()), true);
    else if (fromMenu)
        _showSnackBar(QStringLiteral("تم حفظ الملف على سطح المكتب"), false);
    else
        _showSnackBar(QStringLiteral("تم حفظ الملف على سطح المكتب: ") + reply.value(), false);
}

QCoro::Task<> InvoiceDetailsView::printInvoice(bool fromMenu)
{
    if (m_printPreparing)
        co_return;  // one preview at a time
    // Takes a QPointer and captures nothing, so a copy can be handed to the PDF helper and run
    // after the view is gone. The flag is set even without a button, because in the page form
    // m_print is null and the flag alone blocks a second print.
    const auto setPreparing = [](QPointer<InvoiceDetailsView> view, bool preparing) {
        if (!view)
            return;
        view->m_printPreparing = preparing;
        if (view->m_print) {
            view->m_print->setText(preparing ? QStringLiteral("جارٍ التحضير…") : QStringLiteral("طباعة"));
            view->m_print->setEnabled(!preparing);
        }
    };
    QPointer<InvoiceDetailsView> self(this);
    setPreparing(self, true);
    // The callback lets the helper end the "preparing" state before the whole task is done, which
    // frees the button at that moment.
    QCoro::Task<void> printing =
        InvoicePdfHelper::previewAndPrintPdf(m_currentInvoice, QPointer<QWidget>(this), [self, setPreparing] { setPreparing(self, false); });
    auto reply = co_await request(this, std::move(printing));
    if (reply.gone() || !self)
        co_return;
    // Covers a print that ended without the callback having run. The button would otherwise stay
    // disabled, and the check at the top would refuse further prints.
    setPreparing(self, false);
    if (reply.failed())
        _showSnackBar(fromMenu ? QStringLiteral("تعذّرت طباعة الفاتورة، تأكد من اتصالك بالإنترنت")
                               : QStringLiteral("تعذّرت طباعة الفاتورة"),
                      true);
}

QCoro::Task<> InvoiceDetailsView::recordPayment()
{
    // The pay button is absent on a stale copy, but this method is public and can be called
    // without it, so the rule is enforced here too.
    if (m_stale)
        co_return;
    QPointer<InvoiceDetailsView> self(this);
    auto *form = new PaymentFormView(m_currentInvoice.id);
    bool paid = false;
    // Inside the side panel the form opens as a dialog over it; the page form pushes it as a
    // further page. Both give true when a payment was recorded.
    if (m_embedded) {
        QCoro::Task<bool> shown = showFormDialog(this, form, 0.7, 0.9);
        paid = co_await shown;
    } else {
        QCoro::Task<bool> shown = pushFormPage(this, form);
        paid = co_await shown;
    }
    if (!self || !paid)
        co_return;
    Q_EMIT self->paymentRecorded();
    // The signal's receivers may have closed or replaced this view, so it is checked again before
    // the refresh.
    if (!self)
        co_return;
    QCoro::Task<> refresh = self->refreshAfterChange();
    co_await refresh;
}

QCoro::Task<> InvoiceDetailsView::_confirmDelete()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto *dialog = new ConfirmDialog(QStringLiteral("تأكيد الحذف"),
                                     QStringLiteral("هل تريد حذف هذه الفاتورة؟ يمكن استعادتها من سلة المهملات"),
                                     QStringLiteral("تأكيد الحذف"), AppColors::red);
    dialog->setObjectName(QStringLiteral("invoice_delete_dialog"));
    // the dialog stays open while the deletion runs; the deletion tells its own outcome
    QObject::disconnect(dialog->confirmButton(), &QPushButton::clicked, dialog, nullptr);
    // With the view as context, the connection ends when the view is destroyed. The dialog is held
    // by a QPointer, because it can be closed independently.
    connect(dialog->confirmButton(), &QPushButton::clicked, this, [this, asking = QPointer<ConfirmDialog>(dialog)] {
        if (!asking || asking->isBusy())
            return;
        // the deletion shows that it runs, and takes no second press
        asking->setBusy(true);
        deleteConfirmed(asking);
    });
    // The dialog's result is ignored: deleteConfirmed closes it and reports the outcome, and a
    // cancelled dialog needs no further work.
    QCoro::Task<int> asked = navigator->showDialog(dialog);
    co_await asked;
}

QCoro::Task<> InvoiceDetailsView::deleteConfirmed(QPointer<ConfirmDialog> dialog)
{
    auto reply = co_await request(this, _invoicesRepository.deleteInvoice(m_currentInvoice.id));
    if (reply.gone())
        co_return;
    // The dialog may already be gone if it was dismissed while the deletion ran; the deletion is
    // still carried through to its end. Closing it also finishes the wait in _confirmDelete.
    if (dialog)
        dialog->done(reply.succeeded() ? QDialog::Accepted : QDialog::Rejected);
    if (reply.failed()) {
        _showSnackBar(QStringLiteral("تأكد من اتصالك بالإنترنت لحذف الفاتورة"), true);
        co_return;
    }
    // Taken before m_onDeleted is called, because that callback may destroy this view. From then
    // on only these local pointers can be relied on.
    QPointer<InvoiceDetailsView> self(this);
    // the notice goes to the window, which outlives this page
    QPointer<QWidget> window = this->window();
    if (m_onDeleted)
        m_onDeleted();
    // Only the page form closes itself, with true as its result. In the side panel, what happens
    // to the view is left to m_onDeleted.
    if (self && !m_embedded)
        closeForm(this, true);
    showAppSnackBar(window, QStringLiteral("تم حذف الفاتورة بنجاح"), false);
}
