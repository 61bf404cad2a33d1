#include "core/widgets/app_theme.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_style.h"
#include "kit/ui/screen_scale.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QResource>
#include <QTranslator>
#include <QtDebug>

#include <cmath>
#include <future>

#include <fontconfig/fontconfig.h>

// The fonts are compiled into a static library; nothing else references their resource, so it
// must be registered by hand (outside any namespace, as the macro requires).
static void initFontResources() { Q_INIT_RESOURCE(fonts); }

namespace {
struct FontLoad
{
    bool ok = false;
    QString error;
};

// The early reading of the font configuration, when one was started.
std::future<void> &fontConfigurationReading()
{
    static std::future<void> reading;
    return reading;
}

FontLoad loadCairo()
{
    FontLoad result;
    // The font database reads the configuration itself when it is not there yet; a second
    // reading beside the early one would only cost the time twice.
    if (fontConfigurationReading().valid())
        fontConfigurationReading().wait();
    initFontResources();
    for (const char *file : {":/fonts/Cairo-Regular.ttf", ":/fonts/Cairo-Bold.ttf"}) {
        // Given as data, the font is held once: read by its file name it is copied into the
        // database, and once more by every font engine that opens it (half a megabyte for both).
        // Stored uncompressed (fonts.qrc), the resource is used where it lies in the program.
        const QResource resource(QString::fromLatin1(file));
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
                                    ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                                              qsizetype(resource.size()))
                                    : resource.uncompressedData();
        const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
        if (id < 0) {
            result.error = QStringLiteral("cannot load the font %1").arg(QString::fromLatin1(file));
            return result;
        }
        if (!QFontDatabase::applicationFontFamilies(id).contains(AppTheme::fontFamily())) {
            result.error = QStringLiteral("%1 is not the Cairo family").arg(QString::fromLatin1(file));
            return result;
        }
    }
    result.ok = true;
    return result;
}
} // namespace

void AppTheme::readFontConfigurationEarly()
{
    if (!fontConfigurationReading().valid())
        fontConfigurationReading() = std::async(std::launch::async, [] { FcInit(); });
}

bool AppTheme::loadFonts(QString *error)
{
    static const FontLoad load = loadCairo();
    if (!load.ok && error)
        *error = load.error;
    return load.ok;
}

QPalette AppTheme::palette()
{
    using namespace AppColors;
    QPalette p;
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Base, white);
    p.setColor(QPalette::AlternateBase, pageBackground);
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Button, white);
    p.setColor(QPalette::ButtonText, ink);
    p.setColor(QPalette::BrightText, white);
    p.setColor(QPalette::Highlight, amber);
    p.setColor(QPalette::HighlightedText, ink);
    p.setColor(QPalette::Link, QColor(0xB4, 0x53, 0x09));
    p.setColor(QPalette::LinkVisited, QColor(0x92, 0x40, 0x0E));
    p.setColor(QPalette::ToolTipBase, ink);
    p.setColor(QPalette::ToolTipText, white);
    p.setColor(QPalette::Light, white);
    p.setColor(QPalette::Midlight, hairline);
    p.setColor(QPalette::Mid, QColor(0xD6, 0xD9, 0xE4));
    p.setColor(QPalette::Dark, muted);
    p.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00, 0x40));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    p.setColor(QPalette::Disabled, QPalette::Highlight, hairline);
    return p;
}

QFont AppTheme::font(double designSize, QFont::Weight weight)
{
    return fixedFont(std::max(1, int(std::lround(ScreenScale::instance().sp(designSize)))), weight);
}

QFont AppTheme::fixedFont(int pixelSize, QFont::Weight weight)
{
    QFont f(fontFamily());
    f.setPixelSize(std::max(1, pixelSize));
    f.setWeight(weight);
    return f;
}

bool AppTheme::install(QApplication &app, QString *error)
{
    if (!loadFonts(error))
        return false;

    app.setStyle(new AppStyle);
    app.setPalette(palette());
    app.setFont(fixedFont(14));
    app.setLayoutDirection(Qt::RightToLeft);
    // The toolkit's own widgets (calendar, dialogs) follow ar_SA; numbers are always written and
    // read with the C locale by the application's code.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::SaudiArabia));

    auto *translator = new QTranslator(&app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QStringLiteral("qtbase_ar"), dir))
        QCoreApplication::installTranslator(translator);
    else {
        qWarning().noquote() << "AppTheme: no qtbase_ar translation in" << dir;
        delete translator;
    }
    return true;
}
