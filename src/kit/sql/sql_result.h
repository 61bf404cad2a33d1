#pragma once

#include "kit/sql/sql_value.h"

#include <string>
#include <vector>

// The rows of one query: column names once, then each row's values in column order.
struct SqlResult
{
    std::vector<std::string> columns;
    std::vector<std::vector<SqlValue>> rows;
};
