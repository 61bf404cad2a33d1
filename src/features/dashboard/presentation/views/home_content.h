#pragma once

#include "core/widgets/saved_copy_notice.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class DashboardBloc;
class ErrorState;
class HomeBody;
class QStackedLayout;
struct DashboardState;

// The home destination: the greeting, the day's four figures, the last seven days' sales bars
// and the latest sale invoices, all read from the shell's DashboardBloc; pulling the list down
// fetches the dashboard again. A spinner or the error view stand in while there is no data yet.
class HomeContent : public QWidget
{
    Q_OBJECT
public:
    explicit HomeContent(QWidget *parent = nullptr);

    // How long a pull-to-refresh shows its spinner, whether or not the fetch has finished
    // (800 ms; tests shorten it).
    static void setRefreshHoldTime(std::chrono::milliseconds duration);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectBloc();
    void render(const DashboardState &state);
    void ensureBody();
    void prepareBodyLater();

    QPointer<DashboardBloc> m_bloc;
    QStackedLayout *m_stack;
    QWidget *m_spinnerPage;
    ErrorState *m_error;
    QPointer<HomeBody> m_body;
    // tells once that the screen shows the copy saved on this device
    SavedCopyNotice m_savedCopy{QStringLiteral("لوحة التحكم")};
};
