// Paints the installed icons with the window's own icon drawing: a 48 x 48 PNG and a
// scalable SVG of the same picture.
//
//   make_icons <png file> <svg file>

#include "app/Artwork.h"

#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: make_icons <png file> <svg file>\n", stderr);
        return 2;
    }
    constexpr int PngSize = 48;
    QImage png(PngSize, PngSize, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    QPainter painter(&png);
    app::artwork::paintIcon(painter, PngSize);
    painter.end();
    if (!png.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "make_icons: %s could not be written\n", argv[1]);
        return 1;
    }

    // Drawn at 48 units, so that the rounding of the small sizes is the PNG's.
    QSvgGenerator svg;
    svg.setFileName(QString::fromLocal8Bit(argv[2]));
    svg.setSize(QSize(PngSize, PngSize));
    svg.setViewBox(QRect(0, 0, PngSize, PngSize));
    svg.setTitle(QStringLiteral("KVX Vellomar"));
    if (!painter.begin(&svg)) {
        std::fprintf(stderr, "make_icons: %s could not be written\n", argv[2]);
        return 1;
    }
    app::artwork::paintIcon(painter, PngSize);
    painter.end();
    return 0;
}
