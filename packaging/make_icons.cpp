// Paints the installed icons with the program's own icon drawing: the scalable SVG and a PNG
// of each size, all from the one painting code.
//
//   make_icons <folder>
// writes <folder>/scalable/kvx-vellomar.svg and <folder>/<N>x<N>/kvx-vellomar.png.

#include "app/Artwork.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

constexpr int PngSizes[] = {48, 64, 128, 256};
// The size the SVG is drawn at: the drawing's own units, so that its numbers stay whole.
constexpr int SvgSize = 48;

bool writePng(const QString &file, int size)
{
    QImage png(size, size, QImage::Format_ARGB32_Premultiplied);
    png.fill(Qt::transparent);
    QPainter painter(&png);
    app::artwork::paintIcon(painter, size);
    painter.end();
    return png.save(file, "PNG");
}

bool writeSvg(const QString &file)
{
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(SvgSize, SvgSize));
    svg.setViewBox(QRect(0, 0, SvgSize, SvgSize));
    // The width and height are written in millimetres from this: at 96 dots per inch they
    // are 48 CSS pixels, where the default 72 would make a browser show 64.
    svg.setResolution(96);
    svg.setTitle(QStringLiteral("KVX Vellomar"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    app::artwork::paintIcon(painter, SvgSize);
    return painter.end();
}

bool made(const QString &folder)
{
    return QDir().mkpath(folder);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: make_icons <folder>\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString svg = folder + QStringLiteral("/scalable/kvx-vellomar.svg");
    if (!made(folder + QStringLiteral("/scalable")) || !writeSvg(svg)) {
        std::fprintf(stderr, "make_icons: %s could not be written\n", qPrintable(svg));
        return 1;
    }
    for (const int size : PngSizes) {
        const QString sub = folder + QStringLiteral("/%1x%1").arg(size);
        const QString png = sub + QStringLiteral("/kvx-vellomar.png");
        if (!made(sub) || !writePng(png, size)) {
            std::fprintf(stderr, "make_icons: %s could not be written\n", qPrintable(png));
            return 1;
        }
    }
    return 0;
}
