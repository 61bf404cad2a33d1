#pragma once

#include "features/settings/presentation/bloc/trash_event.h"
#include "features/settings/presentation/bloc/trash_state.h"
#include "kit/bloc/bloc.h"

#include <exception>

class TrashRepository;

// One per trash screen, shared by its tabs; each tab picks out the states of its own type.
class TrashBloc : public Bloc<TrashEvent, TrashState>
{
    Q_OBJECT
public:
    explicit TrashBloc(TrashRepository &repository, QObject *parent = nullptr);

    // The text shown for a failed restore.
    static QString _handleError(const std::exception_ptr &error);

protected:
    QCoro::Task<> mapEvent(TrashEvent event) override;

private:
    QCoro::Task<> on(LoadTrash event);
    QCoro::Task<> on(RestoreItem event);
    QCoro::Task<> on(RestoreMultipleItems event);

    TrashRepository &m_repository;
};
