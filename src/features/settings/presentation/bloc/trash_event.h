/*
 * Defines the requests a trash screen can make, each naming the record type it concerns.
 */
#pragma once

#include <QList>
#include <QString>
#include <variant>

// Also queued by TrashBloc itself after a restore, to read the list again.
struct LoadTrash
{
    QString type;
    bool operator==(const LoadTrash &) const = default;
};

struct RestoreItem
{
    QString type;
    qint64 id = 0;
    bool operator==(const RestoreItem &) const = default;
};

// Restored one after another, in list order.
struct RestoreMultipleItems
{
    QString type;
    QList<qint64> ids;
    bool operator==(const RestoreMultipleItems &) const = default;
};

using TrashEvent = std::variant<LoadTrash, RestoreItem, RestoreMultipleItems>;
