#pragma once

#include <QProxyStyle>

// Fusion with two fixes for Arabic: no shortcut underlines (they break the joining of Arabic
// letters) and no icons on dialog buttons (they clip right-to-left button texts).
class AppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    AppStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
