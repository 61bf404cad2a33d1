#pragma once

#include "features/dashboard/presentation/bloc/dashboard_event.h"
#include "features/dashboard/presentation/bloc/dashboard_state.h"
#include "kit/bloc/bloc.h"

#include <optional>

class DashboardRepository;

// The shell's state holder: the dashboard data, the selected destination and the resolved account
// flag. A fetch writes the flag of a fresh reply to both stores.
class DashboardBloc : public Bloc<DashboardEvent, DashboardState>
{
    Q_OBJECT
public:
    explicit DashboardBloc(DashboardRepository &repository, QObject *parent = nullptr);

    // The error message for a failure's text, chosen by fragments of it.
    static QString errorMessageFor(const QString &failureText);

    // Whether a change was made in the program since the last fetch was asked for: the figures
    // may not hold it.
    bool behindTheBooks() const;

protected:
    QCoro::Task<> mapEvent(DashboardEvent event) override;

private:
    QCoro::Task<> on(FetchDashboardData event);
    QCoro::Task<> on(TabChangedEvent event);

    DashboardRepository &m_repository;
    quint64 m_generation = 0;  // the fetch whose reply counts; older replies are dropped
    std::optional<quint64> m_changesSeen;  // the program's changes when the last fetch was asked for
};
