#pragma once

#include "kit/bloc/bloc.h"

#include <QObject>
#include <vector>

// Every state a state holder publishes from now on, in order.
template<typename B>
class StateRecorder
{
public:
    explicit StateRecorder(B &bloc) : m_bloc(bloc)
    {
        m_connection = QObject::connect(&bloc, &BlocBase::stateChanged, &bloc,
                                        [this] { m_states.push_back(m_bloc.state()); });
    }
    ~StateRecorder() { QObject::disconnect(m_connection); }

    const std::vector<typename B::StateType> &states() const { return m_states; }
    std::size_t size() const { return m_states.size(); }
    const typename B::StateType &last() const { return m_states.back(); }
    void clear() { m_states.clear(); }

    // The states as the index of their alternative (0 the first), for comparing sequences.
    std::vector<std::size_t> kinds() const
    {
        std::vector<std::size_t> out;
        for (const auto &state : m_states)
            out.push_back(state.index());
        return out;
    }

private:
    B &m_bloc;
    QMetaObject::Connection m_connection;
    std::vector<typename B::StateType> m_states;
};
