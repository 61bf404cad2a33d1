/*
 * Shows invoices in a filterable, paged list, which becomes a grid with a details panel on
 * desktop. User actions turn into events on the bloc, and its states come back through one
 * listener that redraws the content and then raises snack bars. The list's callbacks index into
 * m_shown, the view's copy of the loaded invoices, so that copy is replaced before the list hears
 * its new count. m_desktop and _selectedInvoice decide the layout, the marked card and the open
 * panel. Editors, forms and dialogs are awaited in coroutines that can outlive the view, so they
 * check a QPointer before touching it again.
 */
#include "features/invoices/presentation/views/invoice_list_view.h"

#include "core/di/service_locator.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/account_details_actions.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/form_page.h"
#include "core/widgets/list_content_area.h"
#include "core/widgets/pagination_loader.h"
#include "core/widgets/responsive_layout.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/page_route.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/invoices/presentation/bloc/invoice_bloc.h"
#include "features/invoices/presentation/views/invoice_details_view.h"
#include "features/invoices/presentation/views/invoice_editor_route.h"
#include "features/invoices/presentation/widgets/invoice_list_item.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/check_tap.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/side_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

const QColor kGreenDeep(0x04, 0x78, 0x57);
const QColor kChipNeutral(0xF0, 0xF1, 0xF5);

// The full-width green band of the header.
class HeaderBand : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The gradient is built at each paint from the current width, so its two end colours stay
        // at the band's edges after a resize.
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, kGreenDeep);
        g.setColorAt(1, AppColors::green);
        p.fillRect(rect(), g);
    }
};

// One filter chip. The label is UTF-8 text for the user; the status is the Latin-1 key that goes
// into the filter event and the button's object name.
struct ChipSpec
{
    const char *label;
    const char *status;
    QColor colour;
};

// The order matters: _buildFilterChips makes one button per entry in this order, and styleChips
// takes the colour of button i from entry i. A chip added here needs no other registration.
const ChipSpec kChips[] = {
    {"الكل", "all", AppColors::ink},
    {"مدفوع", "paid", AppColors::green},
    {"جزئي", "partial", QColor(0xD9, 0x77, 0x06)},
    {"غير مدفوع", "unpaid", AppColors::red},
};

} // namespace

InvoiceListView::InvoiceListView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("invoices_view"));
    setWindowTitle(QStringLiteral("الفواتير"));
    // A child widget paints the Window colour of its palette only with this switched on; without
    // it the page colour set below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    _bloc = new InvoicesBloc(sl.get<InvoicesRepository>(), this);
    provideBloc<InvoicesBloc>(this, _bloc);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("invoices_column"));
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addWidget(main, 1);

    _buildHeader();
    column->addWidget(m_header);
    _buildFilterChips();
    column->addWidget(m_chipScroll);
    _buildActionRow();
    column->addWidget(m_actionRow);

    m_content = new ListContentArea(AppColors::green, main);
    m_content->setObjectName(QStringLiteral("invoices_content"));
    LazyListView *rows = m_content->list();
    rows->setObjectName(QStringLiteral("invoices_list"));
    rows->setAccessibleName(QStringLiteral("الفواتير"));
    rows->setRowFactory(
        [this]() -> QWidget * {
            // The style follows the layout at the time the card is made; the binder below sets it
            // again, since a card can outlast a layout change.
            auto *item = new InvoiceListItem(m_desktop ? InvoiceListItem::Style::grid : InvoiceListItem::Style::row);
            // The card's index is asked for at the click, not captured here, because the same
            // widget may be bound to another row by then.
            connect(item, &InvoiceListItem::clicked, this, [this, item] { onItemClicked(list()->indexOfWidget(item)); });
            return item;
        },
        [this](QWidget *widget, int index) {
            auto *item = static_cast<InvoiceListItem *>(widget);
            // `at` throws for an index past the end, so the list's count must not exceed
            // m_shown.size() whenever cards can be bound.
            const InvoiceModel &invoice = m_shown.at(std::size_t(index));
            item->setStyle(m_desktop ? InvoiceListItem::Style::grid : InvoiceListItem::Style::row);
            item->setInvoice(invoice, _selectedInvoice && _selectedInvoice->id == invoice.id);
        });
    // The key comes from the invoice's id, not its position: invoice 42 is "invoice_42" in
    // whichever row it stands.
    rows->setKeyFunction([this](int index) { return QStringLiteral("invoice_%1").arg(m_shown.at(std::size_t(index)).id); });
    rows->setFooter(new PaginationLoader(AppColors::green));
    connect(rows, &LazyListView::nearEnd, this, &InvoiceListView::_onScroll);
    connect(m_content, &ListContentArea::refreshRequested, this, [this] { _bloc->add(LoadInvoices{}); });
    connect(m_content, &ListContentArea::retryRequested, this, [this] { _bloc->add(LoadInvoices{}); });
    column->addWidget(m_content, 1);

    _buildInvoiceSidePanel();
    row->addWidget(m_panel);

    // narrow windows: three buttons in a column at the bottom end corner
    m_addButton = new FloatingActionButton(AppIcon::add, AppColors::green, QStringLiteral("فاتورة جديدة"), this);
    m_addButton->setObjectName(QStringLiteral("invoice_add_btn"));
    m_returnButton = new FloatingActionButton(AppIcon::restore, AppColors::red, QStringLiteral("مرتجع جديد"), this);
    m_returnButton->setObjectName(QStringLiteral("return_add_btn"));
    m_returnButton->setDiameter(40);
    // The two small buttons are 40 across and their lifts of 66 and 118 are 52 apart, which leaves
    // a gap of 12 between them.
    m_returnButton->setLift(66);
    m_bulkButton = new FloatingActionButton(AppIcon::payments, AppColors::amber, QStringLiteral("دفعة على حساب"), this);
    m_bulkButton->setObjectName(QStringLiteral("bulk_payment_btn"));
    m_bulkButton->setDiameter(40);
    m_bulkButton->setLift(118);
    connect(m_addButton, &QAbstractButton::clicked, this, [this] { openNewInvoice(false); });
    connect(m_returnButton, &QAbstractButton::clicked, this, [this] { openNewInvoice(true); });
    connect(m_bulkButton, &QAbstractButton::clicked, this, [this] { openBulkPayment(); });

    // applyScale reaches into the header, chips, action row and list, so the binding comes after
    // all of them have been built.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    _bloc->add(LoadInvoices{});
    // The state at this moment is drawn directly. react is not run for it, so this first draw
    // raises no snack bar.
    _buildInvoiceListContent(_bloc->state());
    listenTo(_bloc, this, [this](const InvoicesState &state) {
        _buildInvoiceListContent(state);
        react(state);
    });
}

InvoiceListView::~InvoiceListView()
{
    // The bloc is closed in the destructor's body, while the view's own members still exist.
    _bloc->close();
}

LazyListView *InvoiceListView::list() const
{
    return m_content->list();
}

// Gives nullptr while the frame has no body, or one that is not an InvoiceDetailsView, because
// qobject_cast yields null in both cases.
InvoiceDetailsView *InvoiceListView::panelDetails() const
{
    return qobject_cast<InvoiceDetailsView *>(m_panelFrame->body());
}

// Finds a chip by its status key, not by the label on it; an unknown key gives nullptr.
QPushButton *InvoiceListView::chip(const QString &status) const
{
    for (const auto &[value, button] : m_chipButtons)
        if (value == status)
            return button;
    return nullptr;
}

// The keys are the names handed to _desktopActionBtn: "invoice", "return" and "payment". Anything
// else gives nullptr.
QPushButton *InvoiceListView::actionButton(const QString &which) const
{
    for (const auto &[value, button] : m_actionButtons)
        if (value == which)
            return button;
    return nullptr;
}

// Compares `tag` with the object names set in the constructor, such as "invoice_add_btn"; nullptr
// when none of the three matches.
FloatingActionButton *InvoiceListView::floatingButton(const QString &tag) const
{
    for (FloatingActionButton *button : {m_bulkButton, m_returnButton, m_addButton})
        if (button->objectName() == tag)
            return button;
    return nullptr;
}

// Creates the header's widgets and connections. Fonts, margins and scaled style sheets are left to
// applyScale and styleToggle, which run again when the scale or layout changes.
void InvoiceListView::_buildHeader()
{
    m_header = new HeaderBand(this);
    m_header->setObjectName(QStringLiteral("invoices_header"));
    auto *column = new QVBoxLayout(m_header);
    auto *top = new QHBoxLayout;
    m_title = new QLabel(QStringLiteral("الفواتير"), m_header);
    m_title->setObjectName(QStringLiteral("invoices_title"));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    top->addWidget(m_title, 1);
    m_newPill = new QPushButton(QStringLiteral("+ جديد"), m_header);
    m_newPill->setObjectName(QStringLiteral("invoice_new_pill"));
    m_newPill->setAccessibleName(QStringLiteral("فاتورة جديدة"));
    m_newPill->setCursor(Qt::PointingHandCursor);
    // the pills are Tab stops a click does not focus: a ring shows only where the keyboard is
    m_newPill->setFocusPolicy(Qt::TabFocus);
    connect(m_newPill, &QPushButton::clicked, this, [this] { openNewInvoice(false); });
    top->addWidget(m_newPill);
    column->addLayout(top);

    m_toggle = new QWidget(m_header);
    m_toggle->setObjectName(QStringLiteral("invoice_type_toggle"));
    // Lets the style sheet that applyScale sets paint the rounded, translucent background of this
    // plain widget.
    m_toggle->setAttribute(Qt::WA_StyledBackground);
    auto *halves = new QHBoxLayout(m_toggle);
    halves->setContentsMargins(4, 4, 4, 4);
    halves->setSpacing(4);
    m_saleToggle = new QPushButton(QStringLiteral("مبيعات"), m_toggle);
    m_saleToggle->setObjectName(QStringLiteral("invoice_toggle_sale"));
    m_purchaseToggle = new QPushButton(QStringLiteral("مشتريات"), m_toggle);
    m_purchaseToggle->setObjectName(QStringLiteral("invoice_toggle_purchase"));
    for (QPushButton *half : {m_saleToggle, m_purchaseToggle}) {
        half->setCursor(Qt::PointingHandCursor);
        half->setFocusPolicy(Qt::TabFocus);
        half->setCheckable(true);
        halves->addWidget(half, 1);
    }
    // A checkable button flips itself when clicked, so tapping the selected half would leave it
    // unchecked. The handler ends in styleToggle, which sets both halves from _isSale again.
    onCheckTap(m_saleToggle, this, [this] { _toggleBtn(true); });
    onCheckTap(m_purchaseToggle, this, [this] { _toggleBtn(false); });
    column->addWidget(m_toggle);
}

void InvoiceListView::_buildFilterChips()
{
    m_chipScroll = new QScrollArea(this);
    m_chipScroll->setObjectName(QStringLiteral("invoice_chip_scroll"));
    m_chipScroll->setFocusPolicy(Qt::NoFocus);  // the chips are the stops
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chip row fills the viewport when there is room; in a window narrower than its minimum
    // size it keeps that size and scrolls sideways, with no bar showing.
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->viewport()->setAutoFillBackground(false);
    m_chips = new QWidget;
    m_chips->setObjectName(QStringLiteral("invoice_chips"));
    m_chips->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(m_chips);
    for (const ChipSpec &spec : kChips) {
        const QString status = QString::fromLatin1(spec.status);
        auto *button = new QPushButton(QString::fromUtf8(spec.label), m_chips);
        button->setObjectName(QStringLiteral("invoice_chip_") + status);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        button->setCheckable(true);
        // `status` is captured by value because the handler runs long after this turn of the loop
        // has ended.
        onCheckTap(button, this, [this, status] { _chip(status); });
        row->addWidget(button);
        m_chipButtons.emplace_back(status, button);
    }
    row->addStretch(1);
    m_chipScroll->setWidget(m_chips);
}

// Makes one pill of the desktop action row. Its colour is kept as a property and the button is
// registered under `name`, so that applyScale can style the pills in one loop and actionButton can
// find them. m_actionRow must exist already, being the parent.
QPushButton *InvoiceListView::_desktopActionBtn(const QColor &colour, const QString &label, const QString &name)
{
    auto *button = new QPushButton(label, m_actionRow);
    button->setObjectName(QStringLiteral("invoice_action_") + name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setProperty("pillColour", colour);
    m_actionButtons.emplace_back(name, button);
    return button;
}

void InvoiceListView::_buildActionRow()
{
    m_actionRow = new QWidget(this);
    m_actionRow->setObjectName(QStringLiteral("invoice_action_row"));
    auto *row = new QHBoxLayout(m_actionRow);
    // The stretch comes before the buttons, so they sit together at the trailing edge of the row.
    row->addStretch(1);
    QPushButton *invoice = _desktopActionBtn(AppColors::green, QStringLiteral("فاتورة"), QStringLiteral("invoice"));
    invoice->setIcon(AppIcons::icon(AppIcon::add, Qt::white));
    QPushButton *ret = _desktopActionBtn(AppColors::red, QStringLiteral("مرتجع"), QStringLiteral("return"));
    ret->setIcon(AppIcons::icon(AppIcon::restore, Qt::white));
    QPushButton *payment = _desktopActionBtn(AppColors::amber, QStringLiteral("دفعة"), QStringLiteral("payment"));
    payment->setIcon(AppIcons::icon(AppIcon::payments, Qt::white));
    invoice->setAccessibleName(QStringLiteral("فاتورة جديدة"));
    ret->setAccessibleName(QStringLiteral("مرتجع جديد"));
    payment->setAccessibleName(QStringLiteral("دفعة على حساب"));
    connect(invoice, &QPushButton::clicked, this, [this] { openNewInvoice(false); });
    connect(ret, &QPushButton::clicked, this, [this] { openNewInvoice(true); });
    connect(payment, &QPushButton::clicked, this, [this] { openBulkPayment(); });
    for (QPushButton *button : {invoice, ret, payment})
        row->addWidget(button);
}

// The frame is built once and stays; selectInvoice swaps the details view inside it.
void InvoiceListView::_buildInvoiceSidePanel()
{
    m_panel = new SidePanel(SidePanel::defaultWidth, this);
    m_panel->setObjectName(QStringLiteral("invoices_side_panel"));
    m_panelFrame = new DetailsPanelFrame(QStringLiteral("تفاصيل الفاتورة"));
    m_panelFrame->setObjectName(QStringLiteral("invoice_panel_frame"));
    m_panel->setContent(m_panelFrame);
    // Clearing the selection is what closes the panel: selectInvoice(nullopt) shuts it and unmarks
    // the card, so the two cannot disagree.
    connect(m_panelFrame, &DetailsPanelFrame::closeRequested, this, [this] { selectInvoice(std::nullopt); });
    connect(m_panelFrame, &DetailsPanelFrame::editRequested, this, [this] { editSelected(); });
    connect(m_panelFrame, &DetailsPanelFrame::deleteRequested, this, [this] { deleteSelected(); });
}

// Sets the sizes, fonts and style sheets that follow the screen scale. It is also called by
// applyLayoutClass, because the list's spacing and margins depend on m_desktop. Values are set
// from scratch, not added to the last ones, so repeated calls do not build up.
void InvoiceListView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    const int pad = s.wi(16);
    m_header->layout()->setContentsMargins(pad, s.hi(12), pad, s.hi(14));
    static_cast<QVBoxLayout *>(m_header->layout())->setSpacing(s.hi(10));
    m_title->setFont(AppTheme::font(20, QFont::Bold));
    m_newPill->setFont(AppTheme::font(12, QFont::Bold));
    // The 2px border is there in transparent from the start, so focus merely colours it and the
    // pill keeps its size.
    m_newPill->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 2px solid transparent;"
                                            " border-radius: %2px; padding: %3px %4px; }"
                                            "QPushButton:focus { border: 2px solid %5; }")
                                 .arg(AppColors::green.name())
                                 .arg(s.ri(16))
                                 .arg(s.hi(5))
                                 .arg(s.wi(14))
                                 .arg(AppColors::amber.name()));
    m_toggle->setStyleSheet(QStringLiteral("#invoice_type_toggle { background: rgba(255, 255, 255, 46); border-radius: %1px; }")
                                .arg(s.ri(14)));
    m_chips->layout()->setContentsMargins(pad, s.hi(10), pad, s.hi(6));
    static_cast<QHBoxLayout *>(m_chips->layout())->setSpacing(s.wi(8));
    m_actionRow->layout()->setContentsMargins(pad, s.hi(4), pad, s.hi(4));
    static_cast<QHBoxLayout *>(m_actionRow->layout())->setSpacing(s.wi(8));
    for (const auto &[name, button] : m_actionButtons) {
        // The colour comes back from the property set in _desktopActionBtn. The hover shade uses
        // darker(112), which divides the colour's brightness by 1.12.
        const QColor colour = button->property("pillColour").value<QColor>();
        button->setFont(AppTheme::font(12, QFont::Bold));
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: 2px solid transparent;"
                                             " border-radius: %2px; padding: %3px %4px; }"
                                             "QPushButton:hover { background: %5; }"
                                             "QPushButton:focus { border: 2px solid %6; }")
                                  .arg(colour.name())
                                  .arg(s.ri(16))
                                  .arg(s.hi(6))
                                  .arg(s.wi(16))
                                  .arg(colour.darker(112).name(), AppColors::ink.name()));
    }
    LazyListView *rows = list();
    // The bottom margin set below differs by layout: at a scale of 1 it is 16 on desktop and 16 +
    // 180 = 196 in a narrow window.
    rows->setSpacing(m_desktop ? s.wi(12) : s.hi(10));
    // the list stays clear of the floating buttons
    rows->setContentMargins(m_desktop ? QMargins(pad, s.hi(8), pad, s.hi(16))
                                      : QMargins(pad, s.hi(8), pad, s.hi(16) + s.hi(180)));
    // The row height is read again on each call, so list mode follows a scale change. The grid's
    // mode is set in applyLayoutClass instead.
    if (!m_desktop)
        rows->setListMode(InvoiceListItem::rowHeight());
    styleToggle();
    // The chips are styled before the height is set below, because their fonts and padding change
    // the size hint it reads. At a scale of 1 the floor is 10 + 6 + 36 = 52; a larger hint wins.
    styleChips();
    // the row is as tall as its chips at this scale (their focus ring included), never cut
    m_chipScroll->setFixedHeight(std::max(s.hi(10) + s.hi(6) + std::max(30, s.hi(36)), m_chips->sizeHint().height()));
}

void InvoiceListView::styleToggle()
{
    const ScreenScale &s = ScreenScale::instance();
    for (QPushButton *half : {m_saleToggle, m_purchaseToggle}) {
        // True for the half that matches _isSale. With _isSale false, the sale half gives true ==
        // false, so it is off, and the purchase half gives false == false, so it is on.
        const bool selected = (half == m_saleToggle) == _isSale;
        setCheckedQuietly(half, selected);
        half->setFont(AppTheme::font(13, QFont::Bold));
        half->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid transparent;"
                                           " border-radius: %3px; padding: %4px 0; }"
                                           "QPushButton:focus { border: 2px solid %5; }")
                                .arg(selected ? QStringLiteral("white") : QStringLiteral("transparent"),
                                     selected ? AppColors::green.name() : QStringLiteral("white"))
                                .arg(s.ri(11))
                                .arg(s.hi(7))
                                .arg(AppColors::amber.name()));
    }
}

// Restyles all chips from _selectedStatus, so callers set that field first. The selected chip is
// filled with its own colour under white text; the others show that colour as text on the neutral
// fill.
void InvoiceListView::styleChips()
{
    const ScreenScale &s = ScreenScale::instance();
    for (std::size_t i = 0; i < m_chipButtons.size(); ++i) {
        QPushButton *button = m_chipButtons[i].second;
        // Button and entry are paired by index alone: index 2 is "partial" in both m_chipButtons
        // and kChips.
        const QColor colour = kChips[i].colour;
        const bool selected = m_chipButtons[i].first == _selectedStatus;
        setCheckedQuietly(button, selected);
        button->setFont(AppTheme::font(12, QFont::Bold));
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid transparent;"
                                             " border-radius: %3px; padding: %4px %5px; }"
                                             "QPushButton:focus { border: 2px solid %6; }")
                                  .arg(selected ? colour.name() : kChipNeutral.name(),
                                       selected ? QStringLiteral("white") : colour.name())
                                  .arg(s.ri(16))
                                  .arg(s.hi(5))
                                  .arg(s.wi(16))
                                  .arg(AppColors::amber.name()));
    }
}

// Both showing and resizing lead to applyLayoutClass, which returns at once while the layout class
// stays the same, so a stream of resize events costs little.
void InvoiceListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyLayoutClass();
}

void InvoiceListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayoutClass();
}

void InvoiceListView::applyLayoutClass()
{
    const bool desktop = ResponsiveLayout::isDesktop(this);
    // m_layoutKnown lets the first call through even if the class equals the value m_desktop
    // already has; otherwise the buttons, action row and panel would not get their first
    // visibility.
    if (m_layoutKnown && desktop == m_desktop)
        return;
    m_layoutKnown = true;
    // Set before the calls below: applyScale and the row binder both read m_desktop and would
    // otherwise work for the old layout.
    m_desktop = desktop;
    // on desktop the header keeps the toggle only, and the actions move to their row
    m_title->setVisible(!desktop);
    m_newPill->setVisible(!desktop);
    m_actionRow->setVisible(desktop);
    for (FloatingActionButton *button : {m_bulkButton, m_returnButton, m_addButton}) {
        button->setVisible(!desktop);
        // The buttons float over the list as siblings of the main column, so they are raised to be
        // drawn above it.
        button->raise();
    }
    LazyListView *rows = list();
    if (desktop)
        rows->setGridMode([](int width) { return ResponsiveLayout::gridColumnsForWidth(width); }, 2.0);
    // In a narrow window this is also what puts the list back into list mode, the counterpart of
    // setGridMode above.
    applyScale();
    // the panel belongs to the desktop layout; the selection stays for when it comes back
    m_panel->setVisible(desktop);
    m_panel->setOpen(desktop && _selectedInvoice.has_value(), false);
    // The count stays the same; the reset makes the list bind its cards again, which gives them
    // the style of the new layout.
    rows->reset(rows->count());
}

// Turns a bloc state into what the content area shows. m_shownPage is the last page the cards
// stand for, and 0 means there is nothing to append to: the states without rows set it to 0, so
// the next loaded state binds its cards afresh.
void InvoiceListView::_buildInvoiceListContent(const InvoicesState &state)
{
    if (std::holds_alternative<InvoicesLoading>(state)) {
        // m_shown is left as it is here, because the list keeps its old count while loading and
        // its callbacks still index into that copy.
        m_shownPage = 0;
        m_content->showLoading();
        return;
    }
    if (const auto *error = std::get_if<InvoicesError>(&state)) {
        m_shownPage = 0;
        m_content->showError(error->message);
        return;
    }
    const auto *loaded = std::get_if<InvoicesLoaded>(&state);
    // InvoiceActionSuccess also ends here: react shows its message, while the content area shows
    // nothing until another state arrives.
    if (!loaded) {
        m_shownPage = 0;
        m_content->showNothing();
        return;
    }
    LazyListView *rows = list();
    if (loaded->invoices.empty()) {
        m_shown.clear();
        m_shownPage = 0;
        // The list's count drops to 0 together with m_shown, so no row is left pointing at an
        // invoice that has gone.
        rows->reset(0);
        m_content->showEmpty(QStringLiteral("لا توجد فواتير"), AppIcon::receipt);
        return;
    }
    // Read before showList below can change it. With 20 cards of page 1 on show, a state with page
    // 2 and 35 invoices is an append; page 1 with 12 invoices is a reset.
    const bool onShow = m_content->shown() == ListContentArea::Shown::list;
    // a next page only appends: the cards on show keep their bindings
    const bool appended = onShow && m_shownPage > 0 && loaded->currentPage > m_shownPage
                          && loaded->invoices.size() > m_shown.size() && rows->count() == int(m_shown.size());
    // While a next page is being fetched, a state can differ in isLoadingMore alone. Page and
    // length then match, so the cards stay bound and just the loader row changes.
    const bool unchanged = onShow && m_shownPage > 0 && loaded->currentPage == m_shownPage
                           && loaded->invoices.size() == m_shown.size() && rows->count() == int(m_shown.size());
    // Replaced after the comparisons above, which need the old length, and before setCount or
    // reset, after which the list may ask for rows of the new data.
    m_shown = loaded->invoices;
    m_shownPage = loaded->currentPage;
    if (appended) {
        rows->setCount(int(m_shown.size()));
    } else if (!unchanged) {
        rows->reset(int(m_shown.size()));
        // The list asks for more by itself only when its count changed: another filter's first
        // page as long as the last one, in a window it does not fill, would never get its next.
        QTimer::singleShot(0, this, [this] {
            // A maximum of 0 means that every row fits, so no scrolling can ask for more. The zero
            // timer puts this check off until control is back in the event loop, and is dropped if
            // the view is destroyed first.
            if (list()->verticalScrollBar()->maximum() == 0)
                _onScroll();
        });
    }
    // the loader row only while a next page is fetched
    rows->setFooterVisible(loaded->isLoadingMore);
    m_content->showList();
}

// Handles what a state says beyond the list's content. The saved-copy notice is updated on loaded
// states alone, so loading, success and error states leave it as it was.
void InvoiceListView::react(const InvoicesState &state)
{
    if (const auto *loaded = std::get_if<InvoicesLoaded>(&state))
        m_savedCopy.update(this, loaded->fromCache);
    if (const auto *success = std::get_if<InvoiceActionSuccess>(&state))
        showAppSnackBar(this, success->message, false);
    else if (const auto *error = std::get_if<InvoicesError>(&state))
        showAppSnackBar(this, error->message, true);
}

// Reached from the list's nearEnd signal and from the deferred check after a reset. hasMore stops
// it at the last page, and isLoadingMore keeps a repeated signal from asking for the same page
// twice.
void InvoiceListView::_onScroll()
{
    const auto *loaded = std::get_if<InvoicesLoaded>(&_bloc->state());
    if (loaded && loaded->hasMore && !loaded->isLoadingMore)
        _bloc->add(LoadMoreInvoices{});
}

// Switching the type drops the status filter: from paid sales, a tap on purchases asks for
// purchases of any status. The fields are set first because both styling calls read them.
void InvoiceListView::_toggleBtn(bool isSale)
{
    _isSale = isSale;
    _selectedStatus = InvoiceModel::filterAll;
    styleToggle();
    styleChips();
    _bloc->add(FilterInvoices{isSale, InvoiceModel::filterAll});
}

// Changes the status and keeps the type the toggle stands at. A tap on the chip already selected
// sends the filter again.
void InvoiceListView::_chip(const QString &status)
{
    _selectedStatus = status;
    styleChips();
    _bloc->add(FilterInvoices{_isSale, status});
}

// Marks cards that have a widget now; a card that scrolls in later gets its mark from the row
// binder. Comparing the card's own invoice avoids any need for its index.
void InvoiceListView::restyleVisibleCards()
{
    for (QWidget *widget : list()->visibleRowWidgets()) {
        auto *item = static_cast<InvoiceListItem *>(widget);
        item->setSelected(_selectedInvoice && _selectedInvoice->id == item->invoice().id);
    }
}

void InvoiceListView::selectInvoice(const std::optional<InvoiceModel> &invoice)
{
    // Worked out before the selection is overwritten. Choosing invoice 7 while 7 is selected keeps
    // its details view; after the panel was closed, choosing 7 builds a new one, as the old
    // selection is empty.
    const bool sameInvoice = invoice && _selectedInvoice && invoice->id == _selectedInvoice->id;
    _selectedInvoice = invoice;
    if (invoice && !sameInvoice) {
        // a fresh details view for another invoice; the same invoice keeps the one it has
        QPointer<InvoiceListView> self(this);
        // The details view holds this callback, so it guards itself with the QPointer. The
        // connection below needs no guard: Qt cuts it when `this` is destroyed.
        auto *details = new InvoiceDetailsView(*invoice, true, [self] {
            if (self)
                self->_bloc->add(LoadInvoices{});
        });
        // a payment from the panel changes the card: page 1 again (the panel stays)
        connect(details, &InvoiceDetailsView::paymentRecorded, this, [this] { _bloc->add(LoadInvoices{}); });
        m_panelFrame->setBody(details);
    }
    // In a narrow window the selection is stored but the panel stays shut; applyLayoutClass opens
    // it if the window becomes a desktop one.
    m_panel->setOpen(m_desktop && invoice.has_value());
    restyleVisibleCards();
}

void InvoiceListView::onItemClicked(int index)
{
    // The index comes from a lookup by widget, so one that matches no loaded invoice is ignored.
    if (index < 0 || std::size_t(index) >= m_shown.size())
        return;
    // A copy, not a reference into m_shown, since the next loaded state replaces that vector while
    // a details page may still be open.
    const InvoiceModel invoice = m_shown[std::size_t(index)];
    if (ResponsiveLayout::isDesktop(this))
        selectInvoice(invoice);
    else
        openDetailsPage(invoice);
}

// Opens the narrow layout's details page and waits for it to close. Looking without changing
// anything causes no reload.
QCoro::Task<> InvoiceListView::openDetailsPage(InvoiceModel invoice)
{
    QPointer<InvoiceListView> self(this);
    auto *page = new InvoiceDetailsView(invoice, false);
    // a payment or an edit made there changes the card's status and total as well
    auto changed = std::make_shared<bool>(false);
    connect(page, &InvoiceDetailsView::paymentRecorded, this, [changed] { *changed = true; });
    connect(page, &InvoiceDetailsView::invoiceEdited, this, [changed] { *changed = true; });
    QCoro::Task<bool> shown = pushFormPage(this, page);
    const bool deleted = co_await shown;
    if (self && (deleted || *changed))
        self->_bloc->add(LoadInvoices{});
}

// Two flags choose one of four types: with the toggle on purchases, `isReturn` true gives
// typePurchaseReturn. The editor opens as a dialog on desktop and as a page otherwise.
QCoro::Task<> InvoiceListView::openNewInvoice(bool isReturn)
{
    QPointer<InvoiceListView> self(this);
    // the type as the toggle stands at the tap
    const QString type = _isSale ? (isReturn ? InvoiceModel::typeSaleReturn : InvoiceModel::typeSale)
                                 : (isReturn ? InvoiceModel::typePurchaseReturn : InvoiceModel::typePurchase);
    QCoro::Task<bool> editing = openInvoiceEditor(this, std::nullopt, type, ResponsiveLayout::isDesktop(this));
    co_await editing;
    // whatever the editor returns
    if (self)
        self->_bloc->add(LoadInvoices{});
}

// Shows the payment form in the frame that suits the layout. Unlike openNewInvoice, it loads the
// list again only when the form returned true.
QCoro::Task<> InvoiceListView::openBulkPayment()
{
    QPointer<InvoiceListView> self(this);
    auto *form = new PaymentFormView;
    bool paid = false;
    if (ResponsiveLayout::isDesktop(this)) {
        QCoro::Task<bool> shown = showFormDialog(this, form, 0.7, 0.9);
        paid = co_await shown;
    } else {
        QCoro::Task<bool> shown = pushFormPage(this, form);
        paid = co_await shown;
    }
    if (self && paid)
        self->_bloc->add(LoadInvoices{});
}

QCoro::Task<> InvoiceListView::editSelected()
{
    if (!_selectedInvoice)
        co_return;
    QPointer<InvoiceListView> self(this);
    // The button's enabled state is the lock against a second editor: it stays disabled from the
    // read until the editor closes. The pointer is guarded because the panel may be destroyed in
    // between.
    QPointer<QPushButton> edit = m_panelFrame->editButton();
    if (!edit->isEnabled())
        co_return;  // already opening
    // the invoice's details read afresh, never the card's copy: its lines carry their products'
    // stock, which the editor's limits add to, and its paid amount is the books' own
    edit->setEnabled(false);
    QCoro::Task<std::optional<bool>> editing =
        editInvoiceAfresh(QPointer<QWidget>(this), _selectedInvoice->id, true);
    const std::optional<bool> opened = co_await editing;
    // Done before the return below, so that a failed read does not leave the button disabled.
    if (edit)
        edit->setEnabled(true);
    // `!opened` tests for a missing value, not for false. With nullopt no result came from an
    // editor, and the panel keeps its invoice; an editor closed without saving gives false and
    // still goes on to the reload.
    if (!self || !opened)
        co_return;
    self->_bloc->add(LoadInvoices{});
    self->selectInvoice(std::nullopt);
}

QCoro::Task<> InvoiceListView::deleteSelected()
{
    if (!_selectedInvoice)
        co_return;
    QPointer<InvoiceListView> self(this);
    // Taken before the dialog opens, because the selection may change while it is up; the deletion
    // then still concerns the invoice the question was asked about.
    const qint64 id = _selectedInvoice->id;
    QCoro::Task<bool> asked = AccountDetailsActions::confirmDelete(this, QStringLiteral("تأكيد الحذف"),
                                                                   QStringLiteral("هل أنت متأكد من حذف هذه الفاتورة؟"),
                                                                   QStringLiteral("invoice_panel_delete_dialog"));
    const bool confirmed = co_await asked;
    if (!self || !confirmed)
        co_return;
    // the holder deletes, tells the success and loads page 1 again
    self->_bloc->add(DeleteInvoice{id});
    // The panel closes without waiting for the deletion's outcome, which reaches the user through
    // react.
    self->selectInvoice(std::nullopt);
}
