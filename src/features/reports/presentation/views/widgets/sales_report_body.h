#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <nlohmann/json.hpp>

#include <functional>

class BarChart;
class FitValueLine;
class IconButton;
class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

// One point of the sales chart.
struct WeeklyPoint
{
    QString day;
    double value = 0;
};

// The sales chart: one bar per point, in a horizontally scrolling row; the tallest bar is 100
// units, none lower than 5, dark blue above 60 % of the highest and light blue otherwise. On a
// desktop-wide window two arrows at its ends scroll it by 200 pixels.
class WeeklyBarChart : public QWidget
{
    Q_OBJECT
public:
    explicit WeeklyBarChart(QWidget *parent = nullptr);

    void setPoints(const QList<WeeklyPoint> &points);
    // Each point's height in percent of the highest (0 when none is above 0).
    static QList<double> percentages(const QList<WeeklyPoint> &points);

    BarChart *chart() const { return m_chart; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QLabel *emptyText() const { return m_empty; }
    // The right-pointing arrow (at the start edge) and the left-pointing one.
    IconButton *forwardArrow() const { return m_forward; }
    IconButton *backArrow() const { return m_back; }
    // Animates the scroll offset by `pixels` over 200 ms; nothing to scroll does nothing.
    void scrollChart(int pixels);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // A mouse moves the chart sideways too: a drag carries the bars with the pointer, and
    // Shift with the wheel scrolls them (a horizontal wheel does so by itself).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindowClass();

    BarChart *m_chart;
    QScrollArea *m_scroll;
    QLabel *m_empty;
    QStackedWidget *m_stack;
    IconButton *m_forward;
    IconButton *m_back;
    QVariantAnimation *m_animation;
    std::optional<QPoint> m_dragFrom;  // where a drag began, and the scroll offset then
    int m_dragOffset = 0;
};

// The sales tab's content for one period: the period pills, the three totals (sales, paid,
// remaining), the chart and the three best sellers, all read from the sales report's map as
// received. A pill only calls back; the screen sets the period and shows the body again.
class SalesReportBody : public QScrollArea
{
    Q_OBJECT
public:
    using PeriodCallback = std::function<void(const QString &period)>;

    explicit SalesReportBody(PeriodCallback onPeriod, QWidget *parent = nullptr);

    void setReport(const nlohmann::json &data, const QString &selectedPeriod);

    // The periods in the order of the pills: value and label.
    struct Period
    {
        QString value;
        QString label;
    };
    static const QList<Period> &periods();

    QAbstractButton *pill(const QString &period) const;
    QString selectedPeriod() const { return m_period; }
    // "total_sales", "total_paid" or "total_remaining" as shown.
    FitValueLine *total(const QString &key) const;
    WeeklyBarChart *weeklyChart() const { return m_chart; }
    // The rows of the best sellers: the name and the quantity text of each.
    QList<QPair<QString, QString>> topProductRows() const;
    QLabel *noProductsText() const { return m_noProducts; }

private:
    void applyPills();
    void setTopProducts(const nlohmann::json &list);

    PeriodCallback m_onPeriod;
    QString m_period;
    QList<QAbstractButton *> m_pills;
    QList<FitValueLine *> m_totals;
    WeeklyBarChart *m_chart;
    QWidget *m_products;
    QVBoxLayout *m_productRows;
    QLabel *m_noProducts;
    QList<QPair<QString, QString>> m_rowTexts;
};

// The body for the screen's sales tab (a new one; the screen keeps it while it holds data).
SalesReportBody *buildSalesReportBody(const nlohmann::json &data, const QString &selectedPeriod,
                                      SalesReportBody::PeriodCallback onPeriod);
