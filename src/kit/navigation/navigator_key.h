#pragma once

#include "kit/navigation/navigator.h"

#include <QPointer>

// The application's one page stack, for code outside the views (null while there is none).
inline QPointer<Navigator> navigatorKey;
