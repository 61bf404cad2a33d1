#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The application's icons, drawn as strokes on a 24-unit grid so they stay sharp at any size.
enum class AppIcon {
    errorOutline,
    checkCircleOutline,
    check,          // a plain tick
    close,
    search,
    refresh,
    arrowBack,      // points to the start side: right in a right-to-left layout
    arrowForward,
    add,
    addCircleOutline,  // a plus in a ring
    brokenImage,
    image,
    camera,
    inventory,
    people,
    person,
    personSearch,   // a person with a magnifier
    receipt,
    category,
    wallet,
    payments,
    deleteOutline,
    edit,
    phone,
    store,
    calendar,
    infoOutline,
    trendingUp,
    trendingDown,
    logout,
    settings,
    home,
    barChart,
    moreHoriz,
    chevronStart,   // like arrowBack, a chevron
    chevronEnd,
    arrowDropDown,  // a small filled triangle pointing down
    restore,
    support,
    email,
    lock,
    visibility,
    visibilityOff,
    print,
    pdf,
    filter,
    money,
    homeFilled,
    truck,
    accountBalance,
    block,
    history,
    deleteSweep,
    chat,
    adminPanel,
    electricBolt,   // a lightning bolt, filled
    handyman,       // a wrench crossed with a screwdriver
    homeWork,       // a house beside an office block
    shoppingBag,
};

class AppIcons
{
public:
    // Draws `icon` centred in `rect` (square, the smaller side). `direction` mirrors the
    // directional icons (back, forward, chevrons).
    static void paint(QPainter *painter, const QRectF &rect, AppIcon icon, const QColor &color,
                      Qt::LayoutDirection direction = Qt::RightToLeft);

    // A scalable icon; disabled mode draws it at 40 % opacity.
    static QIcon icon(AppIcon icon, const QColor &color, Qt::LayoutDirection direction = Qt::RightToLeft);
};
