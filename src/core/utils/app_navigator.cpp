/*
 * Holds one process-wide pointer, not owned, null until a navigator is registered.
 */
#include "core/utils/app_navigator.h"

namespace {
AppNavigator *g_current = nullptr;
}

AppNavigator *AppNavigator::current()
{
    return g_current;
}

void AppNavigator::setCurrent(AppNavigator *navigator)
{
    g_current = navigator;
}
