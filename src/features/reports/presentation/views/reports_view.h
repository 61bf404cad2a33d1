#pragma once

#include "core/widgets/saved_copy_notice.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <nlohmann/json.hpp>

#include <array>
#include <optional>

class AppGradientBar;
class DebtsReportBody;
class InventoryReportBody;
class ProfitLossBody;
class QAbstractButton;
class QStackedWidget;
class QTabBar;
class ReportsBloc;
class SalesReportBody;

// "التقارير المالية": four tabs (sales of a period, profits, inventory, debts) over one
// ReportsBloc, which this screen makes and closes. Arriving on a tab fetches its report anew (the
// sales with the period chosen last, the debts with the customers'); each kind of report keeps
// its last data in a slot of its own for the life of the screen, so a tab shows its last figures
// while it reloads and after a failure, whose message is shown as a notice.
//
// The sales and the profits keep separate slots: the profits tab never shows the sales figures,
// it shows its spinner until its own arrive. Desktop-wide, a strip of four buttons stands at the
// top; narrower, a title bar with a back arrow and a tab bar.
class ReportsView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsView(QWidget *parent = nullptr);
    ~ReportsView() override;

    enum Tab { salesTab = 0, profitsTab = 1, inventoryTab = 2, debtsTab = 3 };
    static const QList<QString> &tabLabels();

    ReportsBloc *bloc() const { return m_bloc; }
    int currentTab() const { return m_index; }
    // As a tap on a tab of the tab bar or of the desktop strip.
    void selectTab(int index);
    QString selectedPeriod() const { return m_period; }

    // The last data of each kind of report (none before the first).
    const std::optional<nlohmann::json> &salesData() const { return m_slots[salesTab]; }
    const std::optional<nlohmann::json> &profitData() const { return m_slots[profitsTab]; }
    const std::optional<nlohmann::json> &inventoryData() const { return m_slots[inventoryTab]; }
    const std::optional<nlohmann::json> &debtsData() const { return m_slots[debtsTab]; }

    // What a tab page shows now: its body, or nullptr while it shows its spinner (or nothing yet).
    SalesReportBody *salesBody() const;
    ProfitLossBody *profitBody() const;
    InventoryReportBody *inventoryBody() const;
    DebtsReportBody *debtsBody() const;
    bool showsSpinner(int tab) const;

    QTabBar *tabBar() const { return m_tabBar; }
    const QList<QAbstractButton *> &desktopTabs() const { return m_stripButtons; }
    QWidget *desktopStrip() const { return m_strip; }
    AppGradientBar *appBar() const { return m_appBar; }

    // A map as the sales, profits and inventory bodies take their slot: a map as it is, a list
    // as {"data": list}, anything else an empty map.
    static nlohmann::json _safeMap(const std::optional<nlohmann::json> &value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Page
    {
        QWidget *holder = nullptr;         // the tab's place in the stack
        QPointer<QWidget> content;         // the body (or its pull-to-refresh), or the spinner
        QPointer<QWidget> body;
        bool keyed = false;                // made while the slot held data: kept across states
        bool spinner = false;
    };

    void onState();
    void render();
    void renderPage(int index);
    void replaceContent(int index, QWidget *content, QWidget *body, bool keyed, bool spinner);
    QWidget *makeBody(int index);
    void updateBody(int index);
    void _fetchData(int index);
    void followWindowClass();
    void applyStrip();

    ReportsBloc *m_bloc;
    int m_index = 0;
    QString m_period = QStringLiteral("today");
    QString m_shownPeriod;  // the period of the sales figures in the sales slot
    std::array<std::optional<nlohmann::json>, 4> m_slots;
    std::array<Page, 4> m_pages;
    AppGradientBar *m_appBar;
    QTabBar *m_tabBar;
    QWidget *m_tabStrip;
    QWidget *m_strip;
    QList<QAbstractButton *> m_stripButtons;
    QStackedWidget *m_stack;
    bool m_desktop = false;
    bool m_formSet = false;
    // tells once that the screen shows the copy saved on this device
    SavedCopyNotice m_savedCopy{QStringLiteral("التقرير")};
};
