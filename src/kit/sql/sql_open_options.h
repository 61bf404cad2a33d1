#pragma once

#include <functional>

class SqlConnection;

// How a connection opens its file: the schema version kept in "PRAGMA user_version" and the steps
// that bring a file to it. create runs for a file of version 0, upgrade for an older one and
// downgrade (when set) for a newer one; they run in one exclusive transaction together with the
// new version, so a failing step leaves the file as it was.
struct SqlOpenOptions
{
    int version = 1;
    std::function<void(SqlConnection &)> configure;  // runs first, outside the transaction
    std::function<void(SqlConnection &, int version)> create;
    std::function<void(SqlConnection &, int oldVersion, int newVersion)> upgrade;
    std::function<void(SqlConnection &, int oldVersion, int newVersion)> downgrade;
    // Files that come from elsewhere may carry triggers or views that run code on our writes.
    bool enableTriggers = true;
    bool enableViews = true;
    int busyTimeoutMs = 5000;
};
