#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <variant>

struct TrashInitial
{
    bool operator==(const TrashInitial &) const = default;
};

// The type being loaded or restored.
struct TrashLoading
{
    QString type;
    bool operator==(const TrashLoading &) const = default;
};

struct TrashLoaded
{
    nlohmann::json items = nlohmann::json::array();
    QString type;
    bool operator==(const TrashLoaded &) const = default;
};

// A failure to show. A restore of several items that failed part way names its type and the ids
// restored before the failure, so the tab can drop them from its selection.
struct TrashError
{
    QString message;
    QString type;
    QList<qint64> restoredIds;
    bool operator==(const TrashError &) const = default;
};

struct TrashActionSuccess
{
    QString message;
    bool operator==(const TrashActionSuccess &) const = default;
};

using TrashState = std::variant<TrashInitial, TrashLoading, TrashLoaded, TrashError, TrashActionSuccess>;
