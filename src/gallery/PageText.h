#pragma once

#include "shared/PictureList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

// The text pieces of a gallery page. Plain functions: no window, no disk.
namespace gallery {

inline const QByteArray HeaderPlaceholder = QByteArrayLiteral("##HEADER##");
inline const QByteArray PagesPlaceholder = QByteArrayLiteral("##PAGES##");
inline const QByteArray PrevPlaceholder = QByteArrayLiteral("##PREV##");
inline const QByteArray NextPlaceholder = QByteArrayLiteral("##NEXT##");
inline const QByteArray TablePlaceholder = QByteArrayLiteral("##TABLE##");

// Turns every backslash into "/", then puts "/" in front unless it starts with one, then at
// the end unless it ends with one.
QString normaliseWebPath(const QString &path);

// "&" "<" ">" '"' "'" as entities, everything else as it is.
QByteArray escapeHtml(QByteArrayView text);
// A file name as one URL path segment: unreserved and sub-delimiter bytes, ":" and "@"
// stay, every other byte becomes %XX.
QByteArray encodePathSegment(QByteArrayView name);

QByteArray pageFileName(qint64 page);
// True for "page" N ".html" with N a page number written as pageFileName writes it.
bool isPageFileName(QStringView name);
QByteArray headerText(qint64 page, qint64 totalPages);
QByteArray linkBar(qint64 totalPages);
QByteArray previousPageName(qint64 page, qint64 totalPages);
QByteArray nextPageName(qint64 page, qint64 totalPages);

// Exact lengths of the pieces above, without building them. A gallery's size is known
// before its first page is built; sums saturate at the largest qint64 rather than wrap.
qint64 decimalLength(qint64 number);
qint64 escapedLength(QByteArrayView text); // of escapeHtml(text)
qint64 escapedSegmentLength(QByteArrayView name); // of escapeHtml(encodePathSegment(name))
qint64 pageFileNameLength(qint64 page);
qint64 headerLength(qint64 page, qint64 totalPages);
qint64 linkBarLength(qint64 totalPages);

// Builds the picture tables of one run. The fixed pieces of every cell are made once.
class TableMarkup
{
public:
    TableMarkup(const QString &width, const QString &height, const QString &webPath);

    // The table of rows x columns pictures starting at cursor, row by row. The cursor is
    // left on the next picture to place, or on the last picture once that has been placed.
    QByteArray table(const PictureList &pictures, qsizetype &cursor, int rows, int columns) const;
    // The same into out, whose memory is reused from table to table.
    void writeTable(QByteArray &out, const PictureList &pictures, qsizetype &cursor, int rows,
                    int columns) const;

    // The length of one picture's cell.
    [[nodiscard]] qint64 cellLength(const QString &pictureName) const;
    // The same, with scratch memory that the caller reuses.
    [[nodiscard]] qint64 cellLength(const QString &pictureName, QByteArray &scratch) const;
    // The length of a table of cellCount cells (cellBytes in all) in rows of columns.
    [[nodiscard]] qint64 tableLength(qint64 cellBytes, qint64 cellCount, int columns) const;

private:
    void appendCell(QByteArray &table, const QString &pictureName, QByteArray &scratch) const;

    QByteArray m_opening;
    QByteArray m_cellStart; // up to and including the web path of the src address
    QByteArray m_cellMiddle; // from the end of the src address up to the alt text's name
};

enum class Placeholder { Header, Pages, Prev, Next, Table };
inline constexpr int PlaceholderCount = 5;

// The texts that replace the placeholders on one page, in Placeholder order.
using PageReplacements = std::array<QByteArrayView, PlaceholderCount>;
using ReplacementLengths = std::array<qint64, PlaceholderCount>;

// A template with its placeholders found once per run, so that each page is written in one
// pass. The page is the one that Replace gives when called for header, page links,
// previous, next and table in that order, provided that the first four replacements hold
// no '#' and are longer than 6 bytes (true of every header, link bar and page name):
// then no later placeholder can be found in or across inserted text, so each is found,
// leftmost first and without overlap, in the stretches of the template that the earlier
// placeholders left, and never across one of them.
class PageTemplate
{
public:
    explicit PageTemplate(QByteArray text);

    [[nodiscard]] qint64 count(Placeholder which) const;
    // The page's length; saturates.
    [[nodiscard]] qint64 pageLength(const ReplacementLengths &lengths) const;
    // The page as pieces of the template and of the replacements, in order, without a copy
    // of either; they stay valid while this and the replacements do.
    void pagePieces(QList<QByteArrayView> &out, const PageReplacements &replacements) const;
    // Makes out exactly the page, the pieces joined.
    void writePage(QByteArray &out, const PageReplacements &replacements) const;

private:
    struct Slot
    {
        qsizetype at;
        Placeholder which;
    };

    QByteArray m_text;
    std::vector<Slot> m_slots; // by position
    std::array<qint64, PlaceholderCount> m_counts {};
    qint64 m_keptLength = 0; // template bytes outside the placeholders
};

// The placeholder's text.
const QByteArray &placeholderText(Placeholder which);

// The size of a whole gallery, page files with their closing CR LF.
struct GallerySize
{
    qint64 totalBytes = 0;
    qint64 diskBytes = 0; // the space they take: each page rounded up to whole blocks
    qint64 largestPage = 0; // file bytes of the largest page
    qint64 largestPageNumber = 0; // the first page of that size
};

// The exact size of every page of the gallery, without building any: the pages that the
// build writes with these inputs, picture cursor and all. blockSize: the unit in which the
// disk gives a file its space.
GallerySize measureGallery(const PageTemplate &page, const TableMarkup &markup,
                           const PictureList &pictures, int rows, int columns, qint64 totalPages,
                           qint64 blockSize = 1);

} // namespace gallery
