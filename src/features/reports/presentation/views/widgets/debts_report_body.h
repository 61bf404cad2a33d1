#pragma once

#include "kit/bloc/paged_list.h"

#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>

class FitValueLine;
class LazyListView;
class PullToRefresh;
class QAbstractButton;
class QLabel;
class ReportsBloc;

// The debts tab's content: what the customers owe the shop or what the shop owes its suppliers.
// A fixed red header with the title and the switch between the two, then one scrolling list (a
// grid of cards on a desktop-wide window): the total with the number of people listed, and one
// card per person, page by page as the list nears its end, with pull-to-refresh. Cards open
// nothing.
//
// While the screen's state holder holds debts, everything comes from it; with any other state
// the body shows its input, the page-1 payload the screen kept (its kind guessed from its keys;
// with none kept, the kind last asked for).
class DebtsReportBody : public QWidget
{
    Q_OBJECT
public:
    // `parent` must already be below the screen that provides the ReportsBloc.
    DebtsReportBody(nlohmann::json data, QWidget *parent);

    void setData(nlohmann::json data);

    LazyListView *list() const { return m_list; }
    PullToRefresh *refresher() const { return m_refresh; }
    QAbstractButton *suppliersButton() const { return m_suppliers; }
    QAbstractButton *customersButton() const { return m_customers; }
    bool showsSuppliers() const { return m_supplierKind; }
    QString title() const;
    QString caption() const;
    QString countText() const;
    QString totalText() const;
    bool showsNoData() const;
    int rowCount() const { return int(m_rows.size()); }
    // A row's name, phone, amount and initial as shown.
    QStringList rowTexts(int index) const;

    // The total as shown: the nearest whole number, halves away from zero, no grouping.
    static QString wholeTotal(double total);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void applyForm();

    nlohmann::json m_data;
    QPointer<ReportsBloc> m_bloc;
    PagedItems<nlohmann::json> m_rows;        // the rows shown: the objects among m_sourceRows
    PagedItems<nlohmann::json> m_sourceRows;  // the rows as the state (or the input map) held them
    bool m_supplierKind = false;
    bool m_desktop = false;
    bool m_formSet = false;
    QLabel *m_title;
    QAbstractButton *m_suppliers;
    QAbstractButton *m_customers;
    LazyListView *m_list;
    PullToRefresh *m_refresh;
    QLabel *m_caption;
    QLabel *m_count;
    FitValueLine *m_total;
    QLabel *m_noData;
};

// The body for the screen's debts tab.
DebtsReportBody *buildDebtsReport(const nlohmann::json &data, QWidget *parent);
