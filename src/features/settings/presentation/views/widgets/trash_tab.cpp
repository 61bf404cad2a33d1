/*
 * Shows the deleted records of one type as a selectable list and asks the bloc to restore one or
 * several of them. Each bloc state passes through render, which picks the stacked page and
 * rebuilds the rows, then through react, which adjusts the selection and shows the outcome. The
 * set of selected ids decides every tick: rows and checkboxes only ask for a toggle, the tab
 * changes the set, and updateHeader must follow each change to bring the widgets back in line. A
 * restore is sent only after its confirm dialog is accepted.
 */
#include "features/settings/presentation/views/widgets/trash_tab.h"

#include "core/utils/json_text.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/icon_view.h"
#include "kit/ui/slim_scroll_bar.h"
#include "core/widgets/ui_helpers.h"
#include "features/settings/presentation/bloc/trash_bloc.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/check_tap.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace {

const QColor kRestoreTint(0xEC, 0xFD, 0xF5);

QString checkBoxStyle(int size)
{
    // The size goes in first, wherever %1 stands; the three colour names then take the lowest
    // markers left, %2 to %4, so the order of the arguments matters.
    return QStringLiteral(
        "QCheckBox::indicator { width: %1px; height: %1px; border: 2px solid %2; border-radius: 4px; background: white; }"
        "QCheckBox::indicator:checked { background: %3; border-color: %3; image: none; }"
        "QCheckBox:focus { outline: none; } QCheckBox::indicator:focus { border-color: %4; }")
        .arg(size).arg(AppColors::muted.name(), AppColors::ink.name(), AppColors::amber.name());
}

// A checkbox whose tick is drawn over the indicator (the style sheet hides Fusion's own).
class TickBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // The base class paints the box first, so that the tick lands on top of its filled indicator.
    void paintEvent(QPaintEvent *event) override
    {
        QCheckBox::paintEvent(event);
        if (!isChecked())
            return;
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style is asked where it puts the indicator, so the tick follows the box when its
        // size or the layout direction changes.
        const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The stroke is an eighth of the box but at least 1.5 wide: a 16 pixel box gets 2, while a
        // 10 pixel box would get 1.25 and is raised to 1.5.
        p.setPen(QPen(Qt::white, std::max(1.5, box.width() / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRectF b(box);
        QPolygonF tick;
        // The points are fractions of the box, so the tick scales with it: in a 16 pixel box they
        // lie at (4, 8.32), (6.88, 11.2) and (12.16, 5.28) from its top left corner.
        tick << QPointF(b.left() + b.width() * 0.25, b.top() + b.height() * 0.52)
             << QPointF(b.left() + b.width() * 0.43, b.top() + b.height() * 0.70)
             << QPointF(b.left() + b.width() * 0.76, b.top() + b.height() * 0.33);
        p.drawPolyline(tick);
    }
};

} // namespace

// ---- TrashRow -------------------------------------------------------------------------------

TrashRow::TrashRow(qint64 id, const QString &title, bool selected, QWidget *parent)
    : QWidget(parent), m_id(id), m_selected(selected)
{
    setObjectName(QStringLiteral("trash_row_%1").arg(id));
    setCursor(Qt::PointingHandCursor);

    m_check = new TickBox(this);
    m_check->setObjectName(QStringLiteral("trash_row_check"));
    // The title is part of the accessible name, so that a screen reader can tell one row's
    // checkbox from another's.
    m_check->setAccessibleName(QStringLiteral("تحديد ") + title);
    m_check->setChecked(selected);
    // the selection decides the tick; a click only asks for the toggle
    onCheckTap(m_check, this, [this] { Q_EMIT toggled(); });

    auto *iconView = new IconView(AppIcon::history, AppColors::muted, 20, this);
    // Presses on the icon, and on the title below, fall through to the row, where
    // mouseReleaseEvent turns them into a toggle.
    iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon = iconView;
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("trash_row_title"));
    // Plain text keeps a title that looks like markup, such as one with <b> in it, from being
    // rendered as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // at the start of the row also for a Latin title (an invoice number), which a label would put
    // at the left by the text's own direction
    m_title->setAlignment(Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                          | Qt::AlignVCenter);

    m_restore = new QPushButton(QStringLiteral("استعادة"), this);
    m_restore->setObjectName(QStringLiteral("trash_row_restore"));
    m_restore->setCursor(Qt::PointingHandCursor);
    m_restore->setIcon(AppIcons::icon(AppIcon::restore, AppColors::green));
    // The button takes its own left clicks, so asking for a restore does not also toggle the row.
    connect(m_restore, &QPushButton::clicked, this, &TrashRow::restoreRequested);

    auto *row = new QHBoxLayout(this);
    row->addWidget(m_check);
    row->addWidget(m_icon);
    row->addWidget(m_title, 1);
    row->addWidget(m_restore);
    // applyScale reaches into the layout and the child widgets, so the binding comes after all of
    // them exist. Fonts, margins and style sheets are set nowhere else.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QString TrashRow::title() const { return m_title->text(); }

// Takes the state the tab has decided and does not emit toggled itself. The repaint is needed
// because paintEvent chooses the card's look from m_selected.
void TrashRow::setSelected(bool selected)
{
    m_selected = selected;
    setCheckedQuietly(m_check, selected);
    update();
}

void TrashRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left button released inside the row counts, so dragging off the row before letting go
    // cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT toggled();
    // The signal above runs straight into TrashTab::toggle, which updates the rows but does not
    // rebuild them, so this row still exists here. A handler that deleted rows at once would break
    // this call.
    QWidget::mouseReleaseEvent(event);
}

void TrashRow::paintEvent(QPaintEvent *)
{
    if (!m_selected) {
        paintCard(this, 12);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = ScreenScale::instance().r(12);
    p.setPen(QPen(AppColors::ink, 2));
    // An alpha of 13 out of 255 is about 5 percent, a faint wash inside the solid outline.
    p.setBrush(QColor(0x1A, 0x1A, 0x2E, 13));
    // A pen 2 wide is centred on the path, so the box is drawn 1 pixel in from each side: a 300 by
    // 50 row gets a 298 by 48 path, and the outline is not cut off at the edge.
    drawRoundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), r);
}

void TrashRow::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setContentsMargins(s.wi(12), s.hi(10), s.wi(12), s.hi(10));
    layout()->setSpacing(s.wi(10));
    m_check->setStyleSheet(checkBoxStyle(s.wi(16)));
    m_title->setFont(AppTheme::font(13, QFont::Bold));
    m_restore->setFont(AppTheme::font(11, QFont::Bold));
    m_restore->setIconSize(QSize(s.wi(16), s.wi(16)));
    m_restore->setStyleSheet(QStringLiteral(
        "QPushButton { color: %1; background: %2; border: none; border-radius: %3px; padding: %4px %5px; }"
        "QPushButton:focus { border: 1px solid %1; }")
        .arg(AppColors::green.name(), kRestoreTint.name()).arg(s.ri(8)).arg(s.hi(5)).arg(s.wi(10)));
}

// ---- TrashTab -------------------------------------------------------------------------------

TrashTab::TrashTab(TrashBloc *bloc, QString type, QWidget *parent)
    : QWidget(parent), m_bloc(bloc), m_type(std::move(type))
{
    setObjectName(QStringLiteral("trash_tab_") + m_type);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    // The first widget added to a stacked layout is the one shown, so the tab stays blank until a
    // loading or loaded state of its type arrives.
    m_blank = new QWidget(this);
    m_stack->addWidget(m_blank);

    m_spinnerPage = new QWidget(this);
    m_spinnerPage->setObjectName(QStringLiteral("trash_loading"));
    auto *spinnerLayout = new QVBoxLayout(m_spinnerPage);
    auto *spinner = new ProgressSpinner(AppColors::amber, 3, m_spinnerPage);
    spinner->setFixedSize(32, 32);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPage);

    // the empty list can be pulled as well
    auto *emptyContent = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyContent);
    emptyLayout->addWidget(new EmptyState(QStringLiteral("لا توجد محذوفات حالياً"), AppIcon::deleteSweep, emptyContent));
    m_emptyPage = new PullToRefresh(makeScrollArea(emptyContent), this);
    m_emptyPage->setObjectName(QStringLiteral("trash_empty"));
    m_stack->addWidget(m_emptyPage);

    m_listPage = new QWidget(this);
    m_listPage->setObjectName(QStringLiteral("trash_list"));
    auto *listColumn = new QVBoxLayout(m_listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto *header = new QWidget(m_listPage);
    header->setObjectName(QStringLiteral("trash_header"));
    // Lets a plain QWidget draw the background and border of its style sheet. The #trash_header
    // selector keeps that rule off the checkbox and buttons inside.
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#trash_header { background: white; border-bottom: 1px solid %1; }")
                              .arg(AppColors::hairline.name()));
    auto *headerRow = new QHBoxLayout(header);
    m_selectAll = new TickBox(header);
    m_selectAll->setObjectName(QStringLiteral("trash_select_all"));
    m_selectAll->setAccessibleName(QStringLiteral("تحديد الكل"));
    onCheckTap(m_selectAll, this, [this] { toggleAll(); });
    m_selectAllLabel = new QPushButton(QStringLiteral("تحديد الكل"), header);
    m_selectAllLabel->setObjectName(QStringLiteral("trash_select_all_label"));
    m_selectAllLabel->setCursor(Qt::PointingHandCursor);
    m_selectAllLabel->setFlat(true);
    connect(m_selectAllLabel, &QPushButton::clicked, this, &TrashTab::toggleAll);
    // Created without a text: updateHeader sets its count and hides it while nothing is selected.
    m_restoreSelected = new QPushButton(header);
    m_restoreSelected->setObjectName(QStringLiteral("trash_restore_selected"));
    m_restoreSelected->setCursor(Qt::PointingHandCursor);
    m_restoreSelected->setIcon(AppIcons::icon(AppIcon::restore, Qt::white));
    connect(m_restoreSelected, &QPushButton::clicked, this, &TrashTab::confirmRestoreSelection);
    headerRow->addWidget(m_selectAll);
    headerRow->addWidget(m_selectAllLabel);
    headerRow->addStretch(1);
    headerRow->addWidget(m_restoreSelected);
    listColumn->addWidget(header);

    auto *rowsContent = new QWidget;
    m_rowsLayout = new QVBoxLayout(rowsContent);
    auto *listRefresh = new PullToRefresh(makeScrollArea(rowsContent), m_listPage);
    listColumn->addWidget(listRefresh, 1);
    m_stack->addWidget(m_listPage);

    for (PullToRefresh *pull : {m_emptyPage, listRefresh}) {
        pull->setIndicatorColor(AppColors::amber);
        // the pull ends at once; the tab shows the reload's own states
        connect(pull, &PullToRefresh::refreshRequested, this, [this, pull] {
            pull->finishRefresh();
            // m_bloc is a QPointer and turns null when the bloc is destroyed; a pull then simply
            // ends without a reload.
            if (m_bloc)
                m_bloc->add(LoadTrash{m_type});
        });
    }

    ScreenScale::instance().bind(this, [this, header] {
        const ScreenScale &s = ScreenScale::instance();
        header->layout()->setContentsMargins(s.wi(16), s.hi(8), s.wi(16), s.hi(8));
        header->layout()->setSpacing(s.wi(8));
        m_selectAll->setStyleSheet(checkBoxStyle(s.wi(16)));
        m_selectAllLabel->setFont(AppTheme::font(12, QFont::Bold));
        m_selectAllLabel->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }"
                                                       "QPushButton:focus { background: %2; border-radius: 6px; }")
                                            .arg(AppColors::ink.name(), AppColors::hairline.name()));
        m_restoreSelected->setFont(AppTheme::font(12, QFont::Bold));
        m_restoreSelected->setIconSize(QSize(s.wi(16), s.wi(16)));
        m_restoreSelected->setStyleSheet(QStringLiteral(
            "QPushButton { color: white; background: %1; border: none; border-radius: %2px; padding: %3px %4px; }"
            "QPushButton:focus { border: 2px solid %5; }")
            .arg(AppColors::green.name()).arg(s.ri(8)).arg(s.hi(6)).arg(s.wi(12)).arg(AppColors::ink.name()));
        m_rowsLayout->setContentsMargins(s.wi(16), s.hi(12), s.wi(16), s.hi(16));
        m_rowsLayout->setSpacing(s.hi(8));
    });

    // Gives the header its first look before any state arrives: no tick, the select-all wording
    // and no restore button.
    updateHeader();
    if (m_bloc) {
        // Connected before LoadTrash is added below, so that the states of this first load are not
        // missed. A state holds one alternative, so at most one of render and react acts on it.
        connect(m_bloc, &BlocBase::stateChanged, this, [this] {
            render();
            react();
        });
        m_bloc->add(LoadTrash{m_type});
    }
}

QScrollArea *TrashTab::makeScrollArea(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own: a focused child is scrolled into view
    scroll->setFrameShape(QFrame::NoFrame);
    applySlimScrollBars(scroll);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the content paint the palette's Window colour, which is set to the page background
    // just below.
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    content->setPalette(pal);
    // The scroll area takes ownership here, which is why callers create the content without a
    // parent.
    scroll->setWidget(content);
    return scroll;
}

qint64 TrashTab::itemId(const nlohmann::json &item)
{
    if (!item.is_object())
        return 0;
    // Only a JSON integer counts as an id: 7 gives 7, while "7", 7.0 and null give 0.
    const auto it = item.find("id");
    return it != item.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

QString TrashTab::itemTitle(const nlohmann::json &item)
{
    if (item.is_object()) {
        // The first key with a value other than null wins: {"name": null, "title": "A", "number":
        // 15} gives the title. An empty name still counts as a value.
        for (const char *key : {"name", "title", "number"}) {
            const auto it = item.find(key);
            if (it != item.end() && !it->is_null())
                return jsonTextForm(*it);
        }
    }
    return QStringLiteral("عنصر غير معروف");
}

void TrashTab::render()
{
    // m_bloc is used unchecked because render and react run only from the bloc's own signal.
    // States other than loading and loaded leave the current page in place, so the list stays
    // visible after a restore succeeds or fails.
    const TrashState &state = m_bloc->state();
    if (const auto *loading = std::get_if<TrashLoading>(&state)) {
        if (loading->type == m_type)
            m_stack->setCurrentWidget(m_spinnerPage);
    } else if (const auto *loaded = std::get_if<TrashLoaded>(&state)) {
        if (loaded->type == m_type)
            showItems(loaded->items);
    }
}

void TrashTab::react()
{
    const TrashState &state = m_bloc->state();
    if (const auto *success = std::get_if<TrashActionSuccess>(&state)) {
        // A success empties the whole selection, also when a single row was restored by its own
        // button.
        m_selected.clear();
        updateHeader();
        showAppSnackBar(this, success->message);
    } else if (const auto *error = std::get_if<TrashError>(&state)) {
        // what was restored before a failure leaves the selection; the rest stays chosen
        if (error->type == m_type && !error->restoredIds.isEmpty()) {
            // With 3, 5 and 8 selected and 3 and 5 restored before the failure, only 8 stays
            // selected and the button counts 1.
            for (const qint64 id : error->restoredIds)
                m_selected.remove(id);
            updateHeader();
        }
        showAppSnackBar(this, error->message, true);
    }
}

void TrashTab::showItems(const nlohmann::json &items)
{
    // The tab keeps its own copy because allSelected, toggleAll and confirmRestoreSelection read
    // the list long after this state has passed.
    m_items = items;
    // takeAt hands the item over to the caller, so both the row and its layout item are deleted
    // here. The trailing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pointers dangle after the loop above and must go before updateHeader walks m_rows.
    m_rows.clear();
    if (m_items.empty()) {
        m_stack->setCurrentWidget(m_emptyPage);
        updateHeader();
        return;
    }
    for (const nlohmann::json &item : m_items) {
        const qint64 id = itemId(item);
        // The new row takes its tick from m_selected, so a selection survives a reload.
        auto *row = new TrashRow(id, itemTitle(item), m_selected.contains(id), m_rowsLayout->parentWidget());
        connect(row, &TrashRow::toggled, this, [this, id] { toggle(id); });
        connect(row, &TrashRow::restoreRequested, this, [this, id] { confirmRestore(id); });
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    m_rowsLayout->addStretch(1);
    m_stack->setCurrentWidget(m_listPage);
    updateHeader();
}

bool TrashTab::allSelected() const
{
    // Compares counts, not ids: 3 selected of 3 items is all, 2 of 3 is not. An empty list is
    // never all selected, which keeps the header unticked.
    return !m_items.empty() && qsizetype(m_selected.size()) == qsizetype(m_items.size());
}

void TrashTab::updateHeader()
{
    const bool all = allSelected();
    setCheckedQuietly(m_selectAll, all);
    m_selectAllLabel->setText(all ? QStringLiteral("إلغاء التحديد") : QStringLiteral("تحديد الكل"));
    m_restoreSelected->setVisible(!m_selected.isEmpty());
    m_restoreSelected->setText(QStringLiteral("استعادة (%1)").arg(m_selected.size()));
    for (TrashRow *row : std::as_const(m_rows))
        row->setSelected(m_selected.contains(row->id()));
}

void TrashTab::toggle(qint64 id)
{
    // remove returns false when the id was not in the set, and that is the case where it has to be
    // added.
    if (!m_selected.remove(id))
        m_selected.insert(id);
    updateHeader();
}

void TrashTab::toggleAll()
{
    // Read before the set is cleared, since afterwards it would always be false. A partial
    // selection is completed first: 2 of 5 becomes 5, and the next tap makes it 0.
    const bool all = allSelected();
    m_selected.clear();
    if (!all) {
        for (const nlohmann::json &item : m_items)
            m_selected.insert(itemId(item));
    }
    updateHeader();
}

void TrashTab::confirmRestore(qint64 id)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    auto *dialog = new ConfirmDialog(QStringLiteral("تأكيد الاستعادة"),
                                     QStringLiteral("هل تريد إرجاع هذا العنصر إلى القائمة النشطة؟"),
                                     QStringLiteral("نعم، استعادة"), AppColors::green);
    dialog->setObjectName(QStringLiteral("trash_restore_dialog"));
    // The dialog's answer comes later, when the tab or the bloc may be gone. The callback
    // therefore checks the tab before it reads m_bloc through it, and both before adding the
    // event.
    QPointer<TrashTab> self(this);
    navigator->showDialog(dialog).then([self, id](int result) {
        if (self && self->m_bloc && result == QDialog::Accepted)
            self->m_bloc->add(RestoreItem{self->m_type, id});
    });
}

void TrashTab::confirmRestoreSelection()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || m_selected.isEmpty())
        return;
    // the ids in the list's order, as they were when the button was pressed
    QList<qint64> ids;
    // The list is walked, not the set, because a QSet has no fixed order: items 9, 4, 7 with 7 and
    // 9 selected give 9, 7. Selected ids no longer in the list are left out, and a repeated id is
    // sent once.
    for (const nlohmann::json &item : m_items) {
        const qint64 id = itemId(item);
        if (m_selected.contains(id) && !ids.contains(id))
            ids.append(id);
    }
    auto *dialog = new ConfirmDialog(QStringLiteral("تأكيد الاستعادة"),
                                     QStringLiteral("هل تريد إرجاع ") + QString::number(ids.size())
                                         + QStringLiteral(" عناصر إلى القائمة النشطة؟"),
                                     QStringLiteral("نعم، استعادة"), AppColors::green);
    dialog->setObjectName(QStringLiteral("trash_restore_selected_dialog"));
    QPointer<TrashTab> self(this);
    // The callback holds its own copy of the ids, so what is restored matches the count in the
    // question. The selection is not touched here; react updates it once the outcome is known.
    navigator->showDialog(dialog).then([self, ids](int result) {
        if (self && self->m_bloc && result == QDialog::Accepted)
            self->m_bloc->add(RestoreMultipleItems{self->m_type, ids});
    });
}
