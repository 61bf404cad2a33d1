#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

// The application's look: the Cairo font, right to left, Fusion with the Arabic fixes, the
// palette from the amber seed on the light page background, the ar_SA locale for the toolkit and
// the toolkit's own texts in Arabic.
class AppTheme
{
public:
    static QString fontFamily() { return QStringLiteral("Cairo"); }

    // Installs everything above on `app`. False (with the reason in `error`) when the fonts
    // cannot be loaded; a missing toolkit translation is only a warning.
    static bool install(QApplication &app, QString *error = nullptr);

    // Loads Cairo Regular and Bold from the resources (once; later calls return the first result).
    // Waits for readFontConfigurationEarly's reading when one was started.
    static bool loadFonts(QString *error = nullptr);

    // Starts reading the system's font configuration (fontconfig's files, which every font
    // lookup starts from: about 7 ms here) on a thread of its own. Meant for the start of main:
    // the application object needs no fonts and takes longer to make than the reading.
    static void readFontConfigurationEarly();

    static QPalette palette();

    // Cairo at a size in design units, scaled like widths.
    static QFont font(double designSize, QFont::Weight weight = QFont::Normal);
    // Cairo at a size in logical pixels, not scaled.
    static QFont fixedFont(int pixelSize, QFont::Weight weight = QFont::Normal);
};
