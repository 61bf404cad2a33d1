#pragma once

#include "core/widgets/saved_copy_notice.h"
#include "features/invoices/data/models/invoice_model.h"
#include "features/invoices/presentation/bloc/invoice_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class DetailsPanelFrame;
class FloatingActionButton;
class InvoiceDetailsView;
class InvoicesBloc;
class LazyListView;
class ListContentArea;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class SidePanel;

// The invoices screen: sale or purchase invoices (each with its returns) page by page, narrowed
// by payment status. Below the desktop width a green header with the title, a "+ جديد" pill and
// the type toggle, the status chips, a list of invoice cards and three floating buttons (bulk
// payment, new return, new invoice); a card opens the invoice's page. At desktop width the header
// keeps only the toggle, an action row holds the three actions, the cards stand in a grid, and a
// tapped card opens the side panel with the invoice's details and its edit and delete.
class InvoiceListView : public QWidget
{
    Q_OBJECT
public:
    explicit InvoiceListView(QWidget *parent = nullptr);
    ~InvoiceListView() override;

    InvoicesBloc *bloc() const { return _bloc; }
    bool isSale() const { return _isSale; }
    const QString &selectedStatus() const { return _selectedStatus; }
    const std::optional<InvoiceModel> &selectedInvoice() const { return _selectedInvoice; }
    bool isDesktopLayout() const { return m_desktop; }

    ListContentArea *content() const { return m_content; }
    LazyListView *list() const;
    SidePanel *sidePanel() const { return m_panel; }
    DetailsPanelFrame *panelFrame() const { return m_panelFrame; }
    InvoiceDetailsView *panelDetails() const;
    QWidget *header() const { return m_header; }
    QPushButton *toggleButton(bool sale) const { return sale ? m_saleToggle : m_purchaseToggle; }
    QPushButton *chip(const QString &status) const;
    QPushButton *newPill() const { return m_newPill; }
    QWidget *actionRow() const { return m_actionRow; }
    QPushButton *actionButton(const QString &which) const;  // "invoice", "return", "payment"
    FloatingActionButton *floatingButton(const QString &tag) const;  // the three tags

    // The taps and the opening rules, as the controls call them.
    void _toggleBtn(bool isSale);
    void _chip(const QString &status);
    void selectInvoice(const std::optional<InvoiceModel> &invoice);
    QCoro::Task<> openNewInvoice(bool isReturn);
    QCoro::Task<> openBulkPayment();
    QCoro::Task<> openDetailsPage(InvoiceModel invoice);
    QCoro::Task<> editSelected();
    QCoro::Task<> deleteSelected();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _buildHeader();
    void _buildFilterChips();
    void _buildActionRow();
    QPushButton *_desktopActionBtn(const QColor &colour, const QString &label, const QString &name);
    void _buildInvoiceSidePanel();
    void _buildInvoiceListContent(const InvoicesState &state);
    void react(const InvoicesState &state);
    void _onScroll();
    void onItemClicked(int index);
    void applyLayoutClass();
    void styleToggle();
    void styleChips();
    void restyleVisibleCards();
    void applyScale();

    InvoicesBloc *_bloc;
    bool _isSale = true;
    QString _selectedStatus = InvoiceModel::filterAll;
    std::optional<InvoiceModel> _selectedInvoice;

    PagedItems<InvoiceModel> m_shown;  // shared with the state it came from
    int m_shownPage = 0;
    bool m_desktop = false;
    bool m_layoutKnown = false;

    QWidget *m_header;
    QLabel *m_title;
    QPushButton *m_newPill;
    QWidget *m_toggle;
    QPushButton *m_saleToggle;
    QPushButton *m_purchaseToggle;
    QScrollArea *m_chipScroll;
    QWidget *m_chips;
    std::vector<std::pair<QString, QPushButton *>> m_chipButtons;
    QWidget *m_actionRow;
    std::vector<std::pair<QString, QPushButton *>> m_actionButtons;
    ListContentArea *m_content;
    SidePanel *m_panel;
    DetailsPanelFrame *m_panelFrame;
    FloatingActionButton *m_bulkButton;
    FloatingActionButton *m_returnButton;
    FloatingActionButton *m_addButton;
    // tells once that the screen shows the copy saved on this device
    SavedCopyNotice m_savedCopy{QStringLiteral("الفواتير")};
};
