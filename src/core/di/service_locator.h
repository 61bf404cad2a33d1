#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

// A process-wide registry of lazily created single instances keyed by their type. An entry is
// created on the first get<T>() and then kept until the process ends; a factory's failure
// reaches the caller of get<T>() (and the next call tries again).
class ServiceLocator
{
public:
    template<typename T>
    void registerLazySingleton(QString name, std::function<std::shared_ptr<T>()> factory)
    {
        Entry entry;
        entry.name = std::move(name);
        entry.factory = [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); };
        m_order.push_back(entry.name);
        m_entries[std::type_index(typeid(T))] = std::move(entry);
    }

    template<typename T>
    T &get()
    {
        auto it = m_entries.find(std::type_index(typeid(T)));
        if (it == m_entries.end())
            throw std::logic_error(std::string("service not registered: ") + typeid(T).name());
        Entry &entry = it->second;
        if (!entry.instance)
            entry.instance = entry.factory();
        return *static_cast<T *>(entry.instance.get());
    }

    template<typename T>
    bool isRegistered() const
    {
        return m_entries.count(std::type_index(typeid(T))) != 0;
    }

    // Names of the entries in registration order.
    QStringList registrationOrder() const { return m_order; }

    // Forgets every entry and instance (tests only: the application never unregisters).
    void resetForTesting()
    {
        m_entries.clear();
        m_order.clear();
    }

private:
    struct Entry
    {
        QString name;
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
    };
    std::unordered_map<std::type_index, Entry> m_entries;
    QStringList m_order;
};

// The registry.
extern ServiceLocator sl;

// Registers the client and the repositories in their fixed order; creates nothing itself.
QCoro::Task<void> initServiceLocator();
