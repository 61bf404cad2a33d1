// Renders an SVG drawn in this repository to a PNG or JPEG at a given size (build-time tool).
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Exit codes tell a build what happened: 2 for a wrong argument count, 1 for bad input or a failed
// write, 0 once the image is saved.
int main(int argc, char **argv)
{
    // QGuiApplication takes argc by reference and removes the Qt options it knows, so the count is
    // checked only after it is built.
    QGuiApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: render_svg in.svg out.(png|jpg) width height\n");
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const int w = QString::fromLatin1(argv[3]).toInt();
    const int h = QString::fromLatin1(argv[4]).toInt();
    QSvgRenderer renderer(in);
    // toInt() gives 0 for text that is no number, so a width of "abc" ends here too.
    if (!renderer.isValid() || w <= 0 || h <= 0) {
        std::fprintf(stderr, "render_svg: cannot read %s\n", argv[1]);
        return 1;
    }
    const bool jpeg = out.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    QImage image(w, h, jpeg ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(jpeg ? Qt::white : Qt::transparent);
    {
        // The inner block destroys the painter before the image is saved, which ends painting on
        // it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (!image.save(out, nullptr, jpeg ? 92 : -1)) {
        std::fprintf(stderr, "render_svg: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
