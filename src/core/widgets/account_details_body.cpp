/*
 * Shows an account's details as a stack of four pages (blank, spinner, error, account), one at a
 * time. The constructor makes the pages and the history list once, while showAccount builds a new
 * list header for each account and replaces m_invoices and m_keys, which the list's callbacks read
 * by row index. Pointers to widgets in the header are null until the first account is shown, and
 * some stay null after it, so code that runs outside the building of a header checks them first.
 * Sizes come from ScreenScale and are applied both when the scale changes and after each new
 * header.
 */
#include "core/widgets/account_details_body.h"

#include "core/widgets/account_invoice_card.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/design_fonts.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icon_view.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel *makeLabel(QLabel *label, double size, bool bold, const QColor &color)
{
    return designLabel(label, size, bold, color);
}

QLabel *makeLabel(const QString &text, double size, bool bold, const QColor &color, QWidget *parent)
{
    return designLabel(text, size, bold, color, parent);
}

// A button tinted in its colour: fill at 8 %, border at 20 %, text and icon in the colour.
QPushButton *tintedButton(const QString &text, AppIcon icon, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(AppIcons::icon(icon, color), text, parent);
    button->setCursor(Qt::PointingHandCursor);
    setDesignFont(button, 12, true);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %3;"
                                         " border-radius: 8px; padding: 5px 12px; }"
                                         "QPushButton:hover { background: %4; }"
                                         "QPushButton:focus { border: 2px solid %3; }")
                              .arg(AppColors::css(AppColors::withAlpha(color, 0.08)),
                                   AppColors::css(AppColors::withAlpha(color, 0.2)), color.name(),
                                   AppColors::css(AppColors::withAlpha(color, 0.14))));
    return button;
}

} // namespace

// `setup` is moved from at once, so everything below reads m_setup.
AccountDetailsBody::AccountDetailsBody(Setup setup, QWidget *parent) : QWidget(parent), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("account_details_body"));
    // the palette's background, not a style sheet's: with a sheet here, every widget in the body
    // (a long history's cards too) would be polished by the sheet's style
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    // QStackedWidget makes the first page added the current one, so adding the blank page first
    // agrees with m_shown starting as `nothing`.
    m_blank = new QWidget(m_stack);
    m_stack->addWidget(m_blank);

    m_loading = new QWidget(m_stack);
    auto *loadingColumn = new QVBoxLayout(m_loading);
    m_spinner = new ProgressSpinner(m_setup.accent, 3.0, m_loading);
    m_spinner->setFixedSize(36, 36);
    loadingColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_error = new QWidget(m_stack);
    m_error->setObjectName(QStringLiteral("account_details_error"));
    auto *errorColumn = new QVBoxLayout(m_error);
    errorColumn->addStretch(1);
    m_errorIcon = new IconView(AppIcon::errorOutline, AppColors::withAlpha(AppColors::red, 0.5), 60, m_error);
    errorColumn->addWidget(m_errorIcon, 0, Qt::AlignHCenter);
    m_errorText = makeLabel(QString(), 15, true, AppColors::red, m_error);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errorColumn->addWidget(m_errorText);
    errorColumn->addStretch(1);
    m_stack->addWidget(m_error);

    m_list = new LazyListView;
    m_list->setObjectName(QStringLiteral("account_history"));
    m_list->viewport()->setAutoFillBackground(false);  // the page background shows through
    // The first callback makes an empty card and the second fills it for a row. The connection is
    // made once per card and asks the card for its invoice only when it is activated, so a card
    // that has been given another row reports the invoice it shows by then.
    m_list->setRowFactory(
        [this]() -> QWidget * {
            auto *card = new AccountInvoiceCard(m_list);
            connect(card, &AccountInvoiceCard::activated, this, [this, card] { Q_EMIT invoiceActivated(card->invoice()); });
            return card;
        },
        [this](QWidget *row, int index) {
            // The index is not checked here: it holds because showAccount resets the list's row
            // count whenever it replaces m_invoices. The cast below holds because the callback
            // above makes nothing but AccountInvoiceCard.
            const InvoiceModel &invoice = m_invoices[std::size_t(index)];
            static_cast<AccountInvoiceCard *>(row)->setInvoice(invoice, invoice.type == m_setup.returnType);
        });
    m_list->setKeyFunction([this](int index) { return m_keys.at(index); });
    m_pull = new PullToRefresh(m_list, m_stack);
    m_pull->setIndicatorColor(m_setup.accent);
    // the details are read again; the pull itself ends at once
    connect(m_pull, &PullToRefresh::refreshRequested, this, [this] {
        Q_EMIT refreshRequested();
        m_pull->finishRefresh();
    });
    m_stack->addWidget(m_pull);

    // Bound last, because applyScale uses m_list, which has to exist before the callback can run.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

// Like showLoading and showError, this only switches the page. The header, the entries and the
// list stay as they were, so the text readers still answer for the last account, and a reload that
// passes through the spinner still finds a scroll position to restore.
void AccountDetailsBody::showNothing()
{
    m_shown = Shown::nothing;
    m_stack->setCurrentWidget(m_blank);
}

void AccountDetailsBody::showLoading()
{
    m_shown = Shown::loading;
    m_stack->setCurrentWidget(m_loading);
}

void AccountDetailsBody::showError(const QString &message)
{
    m_shown = Shown::error;
    m_errorText->setText(message);
    m_stack->setCurrentWidget(m_error);
}

// The last message given to showError, even after another page has taken its place; empty before
// the first failure.
QString AccountDetailsBody::errorText() const
{
    return m_errorText->text();
}

std::optional<InvoiceModel> AccountDetailsBody::readInvoiceEntry(const nlohmann::json &entry, const std::string &personKey,
                                                                 const QString &personName)
{
    if (!entry.is_object())
        return std::nullopt;
    try {
        // A missing key and an explicit null are treated alike: with the key "customer", both {}
        // and {"customer": null} go to the reading that is given the person's name, while any
        // other value is left for fromJson to read from the entry itself.
        const auto person = entry.find(personKey);
        if (person != entry.end() && !person->is_null())
            return InvoiceModel::fromJson(entry);
        return InvoiceModel::fromJson(entry, personKey, personName);
    } catch (const std::bad_alloc &) {
        // std::bad_alloc is a std::exception too, so it has to be caught first; otherwise running
        // out of memory would look like an unreadable entry and quietly drop a card.
        throw;
    } catch (const std::exception &) {
        // a value of the wrong kind: this entry draws no card, the rest of the page stands
        return std::nullopt;
    }
}

// Adds to both lists together or to neither, so the same index in `invoices` and `keys` means the
// same card.
AccountDetailsBody::History AccountDetailsBody::readHistory(std::span<const nlohmann::json> entries,
                                                            const QString &personName) const
{
    History history;
    history.invoices.reserve(entries.size());
    history.keys.reserve(qsizetype(entries.size()));
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const nlohmann::json &entry = entries[position];
        std::optional<InvoiceModel> invoice = readInvoiceEntry(entry, m_setup.personKey, personName);
        if (!invoice)
            continue;
        // an entry without an id is told apart by its place in the list
        const bool hasId = entry.contains("id") && !entry["id"].is_null();
        // `position` counts the entries as received, including the unreadable ones, so it can
        // differ from the row: if entry 0 cannot be read and entry 1 has no id, row 0 gets the
        // prefix followed by "entry1". The id is read before the invoice is moved away below.
        history.keys << m_setup.cardKeyPrefix
                            + (hasId ? QString::number(invoice->id) : QStringLiteral("entry%1").arg(position));
        history.invoices.push_back(std::move(*invoice));
    }
    return history;
}

// `account.invoices` is only a view, so the caller's JSON must stay alive until readHistory has
// returned. The order of the steps matters: the new header is complete before it replaces the old
// one, and the entries are swapped in just before the list is reset.
void AccountDetailsBody::showAccount(Account account)
{
    // Taken before the header and the rows are replaced, since either can move the scroll bar; 0
    // when no account has been shown yet.
    const int scrolled = m_header ? m_list->verticalScrollBar()->value() : 0;
    // These widgets belong to the old header and are not made for every account: the notice needs
    // an empty history, and share and print need the toolbar. Without clearing them, the checks
    // for null would let through pointers to widgets that went with the old header. The other
    // header pointers are overwritten each time.
    m_emptyHistory = nullptr;
    m_share = m_print = m_payment = nullptr;
    // Held in a local until the list is reset further down, because the list's callbacks still
    // serve the old rows while the header is being built.
    History history = readHistory(account.invoices, account.name);

    // made where the list keeps it, so its style is worked out once (hidden until the list shows it)
    auto *header = new QWidget(m_list->viewport());
    header->setObjectName(QStringLiteral("account_details_header"));
    m_headerColumn = new QVBoxLayout(header);
    m_headerColumn->setContentsMargins(0, 0, 0, 0);
    if (m_setup.withToolbar)
        m_headerColumn->addWidget(buildToolbar(header, account.name));
    m_headerColumn->addWidget(buildInfoCard(header, account));
    // Must come before buildFigureCard, which takes its texts and colours from m_figure and not
    // from `account`.
    m_figure = account.figure;
    m_headerColumn->addWidget(buildFigureCard(header));

    auto *heading = makeLabel(QStringLiteral("سجل الفواتير والمرتجعات"), 15, true, AppColors::ink, header);
    m_headerColumn->addWidget(heading);

    // Judged by the entries that could be read, so a history in which every entry fails shows the
    // empty notice as well.
    if (history.invoices.empty()) {
        auto *icon = new IconView(AppIcon::receipt, AppColors::muted, 48, header);
        m_headerColumn->addSpacing(ScreenScale::instance().hi(24));
        m_headerColumn->addWidget(icon, 0, Qt::AlignHCenter);
        m_emptyHistory = makeLabel(m_setup.historyEmptyText, 13, false, AppColors::muted, header);
        m_emptyHistory->setAlignment(Qt::AlignCenter);
        m_emptyHistory->setWordWrap(true);
        m_headerColumn->addWidget(m_emptyHistory);
    }
    header->setAutoFillBackground(false);

    m_list->setHeader(header);  // the previous account's goes
    m_header = header;
    // Tab walks the toolbar, the payment button and then the history, one stop (the arrows move
    // between its cards); a history without cards is no stop at all
    QWidget *previous = nullptr;
    // setTabOrder links two widgets at a time, so each one found is tied to the one before it.
    // With the toolbar the links are share to print, print to payment and payment to list; without
    // it only payment to list remains.
    for (QWidget *w : {static_cast<QWidget *>(m_share), static_cast<QWidget *>(m_print), static_cast<QWidget *>(m_payment),
                       static_cast<QWidget *>(m_list)}) {
        if (!w)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    m_list->setFocusPolicy(history.invoices.empty() ? Qt::NoFocus : Qt::StrongFocus);
    // the entries and the rows' count change together, before anything lays the list out again;
    // the rows bound anew follow the list where it now stands in the Tab order
    m_invoices = std::move(history.invoices);
    m_keys = std::move(history.keys);
    // historyCount() is the size of m_invoices, so this has to follow the moves above.
    m_list->reset(historyCount());
    m_shown = Shown::account;
    m_stack->setCurrentWidget(m_pull);
    // The new avatar has no fixed size or fill until this runs, and the column's spacing is set
    // here too. It comes before the scroll position is restored because these sizes affect the
    // header's height.
    applyHeaderScale();
    // The scroll bar limits the value to its range, so a position beyond the end of a history that
    // has become shorter lands at its end.
    if (scrolled > 0)
        m_list->verticalScrollBar()->setValue(scrolled);
}

// The cast relies on the row factory in the constructor making only AccountInvoiceCard.
QList<AccountInvoiceCard *> AccountDetailsBody::shownInvoiceCards() const
{
    QList<AccountInvoiceCard *> cards;
    for (QWidget *row : m_list->visibleRowWidgets())
        cards << static_cast<AccountInvoiceCard *>(row);
    return cards;
}

// Called only when the setup asks for a toolbar, and the only place that sets m_share and m_print.
QWidget *AccountDetailsBody::buildToolbar(QWidget *parent, const QString &name)
{
    auto *bar = new CardBox(parent, 12);
    bar->setObjectName(QStringLiteral("account_statement_toolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(new IconView(m_setup.toolbarIcon, m_setup.accent, 20, bar));
    auto *title = makeLabel(new ElidedLabel(name, AppColors::ink, bar), 13, true, AppColors::ink);
    row->addWidget(title, 1);
    m_share = tintedButton(QStringLiteral("مشاركة PDF"), AppIcon::pdf, AppColors::green, bar);
    m_share->setObjectName(QStringLiteral("statement_share"));
    m_share->setToolTip(QStringLiteral("حفظ كشف الحساب على سطح المكتب"));
    m_print = tintedButton(QString(), AppIcon::print, AppColors::ink, bar);
    m_print->setObjectName(QStringLiteral("statement_print"));
    m_print->setToolTip(QStringLiteral("معاينة كشف الحساب وطباعته"));
    connect(m_share, &QPushButton::clicked, this, &AccountDetailsBody::shareRequested);
    connect(m_print, &QPushButton::clicked, this, &AccountDetailsBody::printRequested);
    // The print button was made without text and gets it here. If the account is reloaded while a
    // preview is being prepared, the new button also starts out disabled and busy.
    stylePrintButton();
    row->addWidget(m_share);
    row->addWidget(m_print);
    return bar;
}

void AccountDetailsBody::setPrintPreparing(bool preparing)
{
    // Stored even when there is no print button, so that a toolbar built later takes the state up.
    m_printPreparing = preparing;
    if (m_print)
        stylePrintButton();
}

// Needs m_print to be set: setPrintPreparing checks it, and buildToolbar calls this after making
// the button.
void AccountDetailsBody::stylePrintButton()
{
    m_print->setText(m_printPreparing ? QStringLiteral("جارٍ التحضير…") : QStringLiteral("طباعة"));
    m_print->setEnabled(!m_printPreparing);
    if (m_printPreparing)
        m_print->setCursor(Qt::BusyCursor);
    else
        m_print->setCursor(Qt::PointingHandCursor);
}

QWidget *AccountDetailsBody::buildInfoCard(QWidget *parent, const Account &account)
{
    auto *card = new CardBox(parent);
    card->setObjectName(QStringLiteral("account_info_card"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    // An account named "Shop" gets "S", and an empty name gets the question mark.
    m_avatar = makeLabel(account.name.isEmpty() ? QStringLiteral("؟") : account.name.left(1), 22, true,
                         m_setup.avatarInk, card);
    m_avatar->setObjectName(QStringLiteral("account_avatar"));
    m_avatar->setAlignment(Qt::AlignCenter);
    row->addWidget(m_avatar, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_name = makeLabel(account.name, 16, true, AppColors::ink, card);
    m_name->setObjectName(QStringLiteral("account_name"));
    m_name->setWordWrap(true);
    // Must remain an ElidedLabel although the member is a QLabel pointer, since phoneText casts it
    // back. The replacement text is used only for an absent phone; a present but empty one is
    // passed on as it is.
    m_phone = makeLabel(new ElidedLabel(account.phone.value_or(QStringLiteral("لا يوجد رقم")), AppColors::muted, card),
                        12, false, AppColors::muted);
    m_phone->setObjectName(QStringLiteral("account_phone"));
    // at the start side whatever the text (a phone number alone would align to the left)
    m_phone->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    m_address = makeLabel(account.address.value_or(QStringLiteral("العنوان غير متوفر")), 12, false, AppColors::muted, card);
    m_address->setObjectName(QStringLiteral("account_address"));
    m_address->setWordWrap(true);
    lines->addWidget(m_name);
    lines->addWidget(m_phone);
    lines->addWidget(m_address);
    row->addLayout(lines, 1);
    return card;
}

QWidget *AccountDetailsBody::buildFigureCard(QWidget *parent)
{
    m_figureCard = new QWidget(parent);
    // styleFigureCard selects the card by this name, so the two have to change together.
    m_figureCard->setObjectName(QStringLiteral("account_figure_card"));
    m_figureCard->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(m_figureCard);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(6);
    m_figureLabel = makeLabel(QString(), 13, true, m_figure.labelInk, m_figureCard);
    m_figureLabel->setAlignment(Qt::AlignCenter);
    m_figureAmount = makeLabel(QString(), 26, true, m_figure.amountInk, m_figureCard);
    m_figureAmount->setObjectName(QStringLiteral("account_figure"));
    m_figureAmount->setAlignment(Qt::AlignCenter);
    column->addWidget(m_figureLabel);
    column->addWidget(m_figureAmount);
    m_payment = tintedButton(m_setup.paymentText, AppIcon::payments, m_setup.accent, m_figureCard);
    m_payment->setObjectName(QStringLiteral("account_record_payment"));
    connect(m_payment, &QPushButton::clicked, this, &AccountDetailsBody::paymentRequested);
    column->addWidget(m_payment, 0, Qt::AlignHCenter);
    // Fills the two labels, made without text above, from m_figure. setFigure uses the same call,
    // so a later figure changes the card in place without a new header.
    styleFigureCard();
    return m_figureCard;
}

// Before the first account there is no card and the figure is only stored; showAccount then
// replaces it with the account's own.
void AccountDetailsBody::setFigure(const Figure &figure)
{
    m_figure = figure;
    if (m_figureCard)
        styleFigureCard();
}

void AccountDetailsBody::styleFigureCard()
{
    // The selector by name keeps the background and the rounding on the card itself; a bare
    // declaration would reach the labels and the button inside it too.
    m_figureCard->setStyleSheet(
        QStringLiteral("#account_figure_card { background: %1; border-radius: 14px; }").arg(m_figure.card.name()));
    m_figureLabel->setText(m_figure.label);
    m_figureLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(m_figure.labelInk.name()));
    // a left-to-right run, so "125.50 $" keeps its order in the right-to-left card
    m_figureAmount->setText(QChar(0x2066) + m_figure.amount + QChar(0x2069));
    m_figureAmount->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(m_figure.amountInk.name()));
}

QString AccountDetailsBody::figureLabel() const
{
    return m_figureLabel ? m_figureLabel->text() : QString();
}

// Taken from m_figure because the label's text also holds the two direction marks: for "125.50 $"
// this returns exactly that, without them.
QString AccountDetailsBody::figureAmount() const
{
    return m_figureCard ? m_figure.amount : QString();
}

QString AccountDetailsBody::nameText() const
{
    return m_name ? m_name->text() : QString();
}

// The whole number rather than what the label has room for; for an account without a phone this is
// the replacement text.
QString AccountDetailsBody::phoneText() const
{
    return m_phone ? static_cast<ElidedLabel *>(m_phone)->fullText() : QString();
}

QString AccountDetailsBody::addressText() const
{
    return m_address ? m_address->text() : QString();
}

QString AccountDetailsBody::avatarText() const
{
    return m_avatar ? m_avatar->text() : QString();
}

// Empty when the account has cards, as the notice is then not made.
QString AccountDetailsBody::historyEmptyText() const
{
    return m_emptyHistory ? m_emptyHistory->text() : QString();
}

// Runs for a change of scale, which touches the list's margins, spacing and card height as well as
// the header. A new account needs only applyHeaderScale, since the list itself stays.
void AccountDetailsBody::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    applyHeaderScale();
    m_list->setContentMargins(QMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(16)));
    m_list->setSpacing(s.hi(12));  // between the cards, and under the header
    m_list->setListMode(AccountInvoiceCard::heightAtCurrentScale());
}

// The checks are needed because a change of scale can arrive before any account has been shown,
// when there is no header yet.
void AccountDetailsBody::applyHeaderScale()
{
    const ScreenScale &s = ScreenScale::instance();
    applyDesignFonts(this);
    if (m_avatar) {
        // One scaled width serves both sides, so the avatar stays square, and half of it as the
        // radius makes a circle: a size of 54 gives a radius of 27. The radius is a number, so it
        // goes in through its own arg() call after the two colour names.
        const int size = s.wi(54);
        m_avatar->setFixedSize(size, size);
        m_avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px;")
                                    .arg(m_setup.avatarFill.name(), m_setup.avatarInk.name())
                                    .arg(size / 2));
    }
    if (m_headerColumn)
        m_headerColumn->setSpacing(s.hi(12));
}
