#include "app/Artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace app::artwork {
namespace {
// The sixteen colours of the classic palette (Qt::darkGray is its grey, 0x808080).
struct TileColours
{
    QColor background;
    QColor figure;
};

const TileColours Tiles[] = {
    {Qt::darkCyan, Qt::yellow}, {Qt::darkRed, Qt::cyan},       {Qt::darkYellow, Qt::white},
    {Qt::darkBlue, Qt::green},  {Qt::darkMagenta, Qt::yellow}, {Qt::darkGreen, Qt::magenta},
    {Qt::blue, Qt::lightGray},  {Qt::red, Qt::white},          {Qt::darkGray, Qt::cyan},
};

// A one unit black outline just inside rect, as a filled ring.
void fillFrame(QPainter &painter, const QRectF &rect)
{
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(rect);
    ring.addRect(rect.adjusted(1, 1, -1, -1));
    painter.fillPath(ring, Qt::black);
}

// A one pixel black line just inside rect.
void outline(QPainter &painter, const QRect &rect)
{
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// A gallery page, on whole pixels without smoothing so that it keeps to the sixteen colours.
QPixmap pagePicture(int size, const QColor &ground, const QRect &sheet, int grid, int gap,
                    bool links)
{
    QPixmap pixmap(size, size);
    pixmap.fill(ground);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(sheet.translated(sheet.width() / 60 + 2, sheet.width() / 60 + 2),
                     Qt::darkGray);
    painter.fillRect(sheet, Qt::white);
    const int bar = std::max(4, sheet.height() / 9);
    painter.fillRect(QRect(sheet.left(), sheet.top(), sheet.width(), bar), Qt::darkBlue);
    if (links) {
        for (int i = 0; i < 4; ++i) // the "Page x of x" heading, as blocks
            painter.fillRect(QRect(sheet.left() + 8 + i * 14, sheet.top() + bar / 3, 10, bar / 3),
                             Qt::white);
    }
    const int margin = sheet.width() / 12;
    const int top = sheet.top() + bar + gap;
    const int bottomSpace = links ? sheet.height() / 9 : gap;
    const int tileW = (sheet.width() - 2 * margin - (grid - 1) * gap) / grid;
    const int tileH = (sheet.bottom() - bottomSpace - top - (grid - 1) * gap) / grid;
    const int head = std::max(3, tileH * 2 / 5);
    for (int row = 0; row < grid; ++row) {
        for (int col = 0; col < grid; ++col) {
            const QRect tile(sheet.left() + margin + col * (tileW + gap), top + row * (tileH + gap),
                             tileW, tileH);
            const TileColours &colours = Tiles[(row * grid + col) % std::size(Tiles)];
            painter.save(); // an avatar: a head and shoulders on a coloured square
            painter.setClipRect(tile);
            painter.fillRect(tile, colours.background);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours.figure);
            painter.drawEllipse(
                QRect(tile.left() + (tileW - head) / 2, tile.top() + tileH / 8, head, head));
            painter.drawEllipse(QRect(tile.left() + tileW / 6, tile.top() + tileH * 5 / 8,
                                      tileW * 2 / 3, tileH * 3 / 4));
            painter.restore();
            outline(painter, tile);
        }
    }
    if (links) {
        const int y = sheet.bottom() - bottomSpace / 2;
        for (int i = 0; i < 5; ++i)
            painter.fillRect(QRect(sheet.left() + margin + i * 30, y, 22, 2), Qt::blue);
    }
    outline(painter, sheet);
    painter.end();
    return pixmap;
}
} // namespace

void paintIcon(QPainter &painter, int size)
{
    // One drawing for every size and the SVG, only fills: SVG strokes and clips differ from Qt's.
    constexpr qreal Units = 48;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(size / Units, size / Units);
    painter.setPen(Qt::NoPen);
    const QRectF sheet(1, 3, 42, 40);
    painter.fillRect(sheet.translated(2, 2), Qt::darkGray);
    painter.fillRect(sheet, Qt::white);
    painter.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), 4), Qt::darkBlue);
    constexpr qreal TileW = 16, TileH = 13, Gap = 3;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            const QRectF tile(4 + col * (TileW + Gap), 10 + row * (TileH + Gap), TileW, TileH);
            const TileColours &colours = Tiles[row * 2 + col];
            painter.fillRect(tile, colours.background);
            QPainterPath head;
            head.addEllipse(QRectF(tile.center().x() - TileH / 5, tile.top() + TileH / 8,
                                   TileH * 2 / 5, TileH * 2 / 5));
            painter.fillPath(head, colours.figure);
            // The shoulders run off the tile's foot: cut to the tile, not clipped.
            QPainterPath shoulders;
            shoulders.addEllipse(QRectF(tile.left() + TileW / 6, tile.top() + TileH * 5 / 8,
                                        TileW * 2 / 3, TileH * 3 / 4));
            QPainterPath inside;
            inside.addRect(tile);
            painter.fillPath(shoulders.intersected(inside), colours.figure);
            fillFrame(painter, tile);
        }
    }
    fillFrame(painter, sheet);
    painter.restore();
}

QIcon windowIcon()
{
    return {pagePicture(32, Qt::transparent, QRect(1, 2, 28, 27), 2, 2, false)};
}

QPixmap galleryPicture()
{
    return pagePicture(200, Qt::lightGray, QRect(8, 8, 180, 180), 3, 8, true);
}

} // namespace app::artwork
