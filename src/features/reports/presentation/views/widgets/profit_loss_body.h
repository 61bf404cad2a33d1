#pragma once

#include <QScrollArea>
#include <nlohmann/json.hpp>

class BarChart;
class FitValueLine;
class QLabel;
class QStackedWidget;

// The profits tab's content: the net profit on its green card, the sales and the operating
// expenses, and a small chart of the recent months (the last one emphasised), all read from the
// profit-and-loss map as received.
class ProfitLossBody : public QScrollArea
{
    Q_OBJECT
public:
    explicit ProfitLossBody(QWidget *parent = nullptr);

    void setReport(const nlohmann::json &data);

    FitValueLine *netProfit() const { return m_net; }
    QLabel *salesValue() const { return m_sales; }
    QLabel *expensesValue() const { return m_expenses; }
    BarChart *miniChart() const { return m_chart; }
    QLabel *emptyChartText() const { return m_emptyChart; }

private:
    FitValueLine *m_net;
    QLabel *m_sales;
    QLabel *m_expenses;
    QStackedWidget *m_chartStack;
    BarChart *m_chart;
    QLabel *m_emptyChart;
};

// The body for the screen's profits tab.
ProfitLossBody *buildProfitLossBody(const nlohmann::json &data);
