#pragma once

#include "kit/bloc/paged_list.h"

#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>

class FitValueLine;
class LazyListView;
class PullToRefresh;
class QLabel;
class QVBoxLayout;
class ReportsBloc;
class ReportCard;

// The inventory tab's content: a fixed blue header, then one list that scrolls as a whole: the
// stock totals, the products running out, and the table of products with their quantities and
// stock values, page by page as the list nears its end, with pull-to-refresh.
//
// While the screen's state holder holds the inventory, everything comes from it (the rows of all
// pages so far, page 1's totals); with any other state the body shows its input map, the page-1
// payload the screen kept.
class InventoryReportBody : public QWidget
{
    Q_OBJECT
public:
    // `parent` must already be below the screen that provides the ReportsBloc.
    InventoryReportBody(nlohmann::json data, QWidget *parent);

    void setData(nlohmann::json data);

    // What is shown now.
    LazyListView *list() const { return m_list; }
    PullToRefresh *refresher() const { return m_refresh; }
    QString piecesText() const;
    QString valueText() const;
    bool showsLowStock() const;
    QStringList lowStockLines() const;   // "name — remaining text" per line
    bool showsNoProducts() const;
    int rowCount() const { return int(m_rows.size()); }
    // The texts of product row `index`: the name, the quantity and the value.
    QStringList rowTexts(int index) const;

private:
    void render();
    void renderLowStock(const nlohmann::json &rows);

    nlohmann::json m_data;
    QPointer<ReportsBloc> m_bloc;
    PagedItems<nlohmann::json> m_rows;        // the rows shown: the objects among m_sourceRows
    PagedItems<nlohmann::json> m_sourceRows;  // the rows as the state (or the input map) held them
    nlohmann::json m_lowStock;
    LazyListView *m_list;
    PullToRefresh *m_refresh;
    QWidget *m_summary;
    FitValueLine *m_pieces;
    FitValueLine *m_value;
    ReportCard *m_warning;
    QVBoxLayout *m_warningLines;
    QStringList m_lowStockTexts;
    ReportCard *m_tableHeader;
    QLabel *m_noProducts;
};
