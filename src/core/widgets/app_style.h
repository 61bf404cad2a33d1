#pragma once

#include <QProxyStyle>

// Fusion with two fixes for Arabic: no shortcut underlines (they break the joining of Arabic
// letters) and no icons on dialog buttons (they clip right-to-left button texts). Its left and
// right arrows are the application's chevrons: Fusion looks them up in the icon theme at every
// request, a millisecond each, and a calendar asks for both as it is made.
class AppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    AppStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
