#pragma once

#include <QCoro/QCoroTask>

// What non-view code (the API client's 401 and 403 handling) needs of the page stack. The UI
// library implements it over the application's navigator and registers it; with none registered,
// or when it reports no page stack, the callers act without dialogs or page changes.
class AppNavigator
{
public:
    virtual ~AppNavigator() = default;

    // True while a live page stack exists.
    virtual bool hasPageStack() const = 0;
    // Shows the modal, non-dismissable "session ended" dialog; true when confirmed.
    virtual QCoro::Task<bool> showSessionExpiredDialog() = 0;
    // Replaces every page with a new login page.
    virtual void showLoginAsOnlyPage() = 0;
    // Closes pages (and dialogs) until the first page is on top.
    virtual void popToFirst() = 0;

    static AppNavigator *current();
    static void setCurrent(AppNavigator *navigator);
};
