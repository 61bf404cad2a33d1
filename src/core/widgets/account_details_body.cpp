#include "core/widgets/account_details_body.h"

#include "core/widgets/account_invoice_card.h"
#include "core/widgets/design_fonts.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icon_view.h"
#include "kit/ui/slim_scroll_bar.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long each batch of the history's cards after the first may keep the event loop waiting. The
// first batch builds the cards that fill the view, the rest follow in batches.
constexpr int kBatchBudgetMs = 4;

QLabel *makeLabel(QLabel *label, double size, bool bold, const QColor &color)
{
    return designLabel(label, size, bold, color);
}

QLabel *makeLabel(const QString &text, double size, bool bold, const QColor &color, QWidget *parent)
{
    return designLabel(text, size, bold, color, parent);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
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
                              .arg(AppColors::css(withAlpha(color, 0.08)), AppColors::css(withAlpha(color, 0.2)),
                                   color.name(), AppColors::css(withAlpha(color, 0.14))));
    return button;
}

} // namespace

AccountDetailsBody::AccountDetailsBody(Setup setup, QWidget *parent) : QWidget(parent), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("account_details_body"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#account_details_body { background: %1; }").arg(AppColors::pageBackground.name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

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
    m_errorIcon = new IconView(AppIcon::errorOutline, withAlpha(AppColors::red, 0.5), 60, m_error);
    errorColumn->addWidget(m_errorIcon, 0, Qt::AlignHCenter);
    m_errorText = makeLabel(QString(), 15, true, AppColors::red, m_error);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errorColumn->addWidget(m_errorText);
    errorColumn->addStretch(1);
    m_stack->addWidget(m_error);

    m_scroll = new QScrollArea;
    m_scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    applySlimScrollBars(m_scroll);
    m_pull = new PullToRefresh(m_scroll, m_stack);
    m_pull->setIndicatorColor(m_setup.accent);
    // the details are read again; the pull itself ends at once
    connect(m_pull, &PullToRefresh::refreshRequested, this, [this] {
        Q_EMIT refreshRequested();
        m_pull->finishRefresh();
    });
    m_stack->addWidget(m_pull);

    m_historyTimer = new QTimer(this);
    m_historyTimer->setInterval(0);
    connect(m_historyTimer, &QTimer::timeout, this, [this] { buildHistory(1, kBatchBudgetMs); });

    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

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
        nlohmann::json copy = entry;
        const auto person = copy.find(personKey);
        if (person == copy.end() || person->is_null())
            copy[personKey] = {{"name", personName.toStdString()}};
        return InvoiceModel::fromJson(copy);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        // a value of the wrong kind: this entry draws no card, the rest of the page stands
        return std::nullopt;
    }
}

void AccountDetailsBody::showAccount(Account account)
{
    const int scrolled = m_page ? m_scroll->verticalScrollBar()->value() : 0;
    // The cards in view are built at once, so the page is whole when it is first painted: as many
    // as fill the view's height. A reload keeps the reader where they were: the cards down to the
    // bottom of the view are built at once, so the position exists before the page is painted.
    const int viewHeight = std::max(m_scroll->viewport()->height(), window()->height());
    int firstCards = 1;
    if (scrolled > 0) {
        const int bottom = scrolled + m_scroll->viewport()->height();
        int reached = 0;
        for (const AccountInvoiceCard *card : std::as_const(m_cards)) {
            ++reached;
            if (card->geometry().bottom() >= bottom)
                break;
        }
        firstCards = std::max(firstCards, reached + 1);
    }
    m_historyTimer->stop();
    m_cards.clear();
    m_emptyHistory = nullptr;
    m_share = m_print = m_payment = nullptr;

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("account_details_page"));
    auto *column = new QVBoxLayout(page);
    const ScreenScale &s = ScreenScale::instance();
    column->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(16));
    column->setSpacing(s.hi(12));
    if (m_setup.withToolbar)
        column->addWidget(buildToolbar(page, account.name));
    column->addWidget(buildInfoCard(page, account));
    m_figure = account.figure;
    column->addWidget(buildFigureCard(page));

    auto *heading = makeLabel(QStringLiteral("سجل الفواتير والمرتجعات"), 15, true, AppColors::ink, page);
    column->addWidget(heading);

    if (account.invoices.empty()) {
        auto *icon = new IconView(AppIcon::receipt, AppColors::muted, 48, page);
        column->addSpacing(s.hi(24));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        m_emptyHistory = makeLabel(m_setup.historyEmptyText, 13, false, AppColors::muted, page);
        m_emptyHistory->setAlignment(Qt::AlignCenter);
        m_emptyHistory->setWordWrap(true);
        column->addWidget(m_emptyHistory);
    }
    column->addStretch(1);

    // Tab walks the toolbar, the payment button and then the cards in reading order
    QWidget *previous = nullptr;
    for (QWidget *w : {static_cast<QWidget *>(m_share), static_cast<QWidget *>(m_print), static_cast<QWidget *>(m_payment)}) {
        if (!w)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }

    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(page);
    page->setAutoFillBackground(false);
    m_page = page;
    delete old;
    m_entries = std::move(account.invoices);
    m_nextEntry = 0;
    m_personName = account.name;
    m_shown = Shown::account;
    m_stack->setCurrentWidget(m_pull);
    applyScale();
    buildHistory(firstCards, 0, viewHeight);
    if (scrolled > 0) {
        page->adjustSize();
        m_scroll->verticalScrollBar()->setValue(scrolled);
    }
}

void AccountDetailsBody::buildHistory(int atLeast, int budgetMs, int fillHeight)
{
    auto *column = static_cast<QVBoxLayout *>(m_page->layout());
    QElapsedTimer batch;
    batch.start();
    int built = 0;
    int filled = 0;
    while (m_nextEntry < m_entries.size()
           && (built < atLeast || filled < fillHeight || batch.elapsed() < budgetMs)) {
        const std::size_t position = m_nextEntry++;
        ++built;
        const nlohmann::json &entry = m_entries[position];
        const std::optional<InvoiceModel> invoice = readInvoiceEntry(entry, m_setup.personKey, m_personName);
        if (!invoice)
            continue;
        auto *card = new AccountInvoiceCard(*invoice, invoice->type == m_setup.returnType, m_page);
        // an entry without an id is told apart by its place in the list
        const bool hasId = entry.contains("id") && !entry["id"].is_null();
        card->setObjectName(m_setup.cardKeyPrefix
                            + (hasId ? QString::number(invoice->id) : QStringLiteral("entry%1").arg(position)));
        connect(card, &AccountInvoiceCard::activated, this, [this, card] { Q_EMIT invoiceActivated(card->invoice()); });
        column->insertWidget(column->count() - 1, card);  // before the closing stretch
        card->show();  // now, inside the batch's budget, rather than on a later turn of the loop
        if (fillHeight > 0)
            filled += card->sizeHint().height() + column->spacing();
        QWidget *previous = m_cards.isEmpty() ? static_cast<QWidget *>(m_payment) : m_cards.last();
        if (previous)
            setTabOrder(previous, card);
        m_cards << card;
    }
    if (m_nextEntry < m_entries.size()) {
        if (!m_historyTimer->isActive())
            m_historyTimer->start();
        return;
    }
    m_historyTimer->stop();
    m_entries = {};
    m_nextEntry = 0;
    Q_EMIT historyBuilt();
}

bool AccountDetailsBody::isBuildingHistory() const
{
    return m_historyTimer->isActive();
}

QWidget *AccountDetailsBody::buildToolbar(QWidget *parent, const QString &name)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("account_statement_toolbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#account_statement_toolbar { background: white; border: 1px solid %1;"
                                      " border-radius: 12px; }")
                           .arg(AppColors::hairline.name()));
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
    stylePrintButton();
    row->addWidget(m_share);
    row->addWidget(m_print);
    return bar;
}

void AccountDetailsBody::setPrintPreparing(bool preparing)
{
    m_printPreparing = preparing;
    if (m_print)
        stylePrintButton();
}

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
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("account_info_card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#account_info_card { background: white; border: 1px solid %1;"
                                       " border-radius: 14px; }")
                            .arg(AppColors::hairline.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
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
    styleFigureCard();
    return m_figureCard;
}

void AccountDetailsBody::setFigure(const Figure &figure)
{
    m_figure = figure;
    if (m_figureCard)
        styleFigureCard();
}

void AccountDetailsBody::styleFigureCard()
{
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

QString AccountDetailsBody::figureAmount() const
{
    return m_figureCard ? m_figure.amount : QString();
}

QString AccountDetailsBody::nameText() const
{
    return m_name ? m_name->text() : QString();
}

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

QString AccountDetailsBody::historyEmptyText() const
{
    return m_emptyHistory ? m_emptyHistory->text() : QString();
}

QList<AccountInvoiceCard *> AccountDetailsBody::invoiceCards() const
{
    return m_cards;
}

void AccountDetailsBody::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    applyDesignFonts(this);
    if (m_avatar) {
        const int size = s.wi(54);
        m_avatar->setFixedSize(size, size);
        m_avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px;")
                                    .arg(m_setup.avatarFill.name(), m_setup.avatarInk.name())
                                    .arg(size / 2));
    }
    if (m_page) {
        m_page->layout()->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(16));
        m_page->layout()->setSpacing(s.hi(12));
    }
}
