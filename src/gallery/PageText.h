#pragma once

#include "shared/PictureList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <vector>

// The text pieces of a gallery page. Plain functions: no window, no disk.
namespace gallery {

inline const QByteArray HeaderPlaceholder = QByteArrayLiteral("##HEADER##");
inline const QByteArray PagesPlaceholder = QByteArrayLiteral("##PAGES##");
inline const QByteArray PrevPlaceholder = QByteArrayLiteral("##PREV##");
inline const QByteArray NextPlaceholder = QByteArrayLiteral("##NEXT##");
inline const QByteArray TablePlaceholder = QByteArrayLiteral("##TABLE##");

// The file:// address of a folder's lossless path, ending in "/": every byte but unreserved
// ones and "/" percent-encoded, so that any name still names it.
QString folderUrl(const QString &folder);

// Every backslash made "/", then "/" put in front and at the end unless already there.
QString normaliseWebPath(const QString &path);

// Builds the picture tables of one run. The fixed pieces of every cell are made once.
class TableMarkup
{
public:
    TableMarkup(const QString &width, const QString &height, const QString &webPath);

    // Rows x columns pictures from cursor, row by row, into out (its memory reused). The cursor
    // is left on the next picture to place, or on the last picture once that has been placed.
    void writeTable(QByteArray &out, const shared::PictureList &pictures, qsizetype &cursor,
                    int rows, int columns) const;

private:
    QByteArray m_opening;
    QByteArray m_cellStart; // up to and including the web path of the src address
    QByteArray m_cellMiddle; // from the end of the src address up to the alt text's name
};

enum class Placeholder { Header, Pages, Prev, Next, Table };
inline constexpr int PlaceholderCount = 5;

// The texts that replace the placeholders on one page, in Placeholder order.
using PageReplacements = std::array<QByteArrayView, PlaceholderCount>;

// Takes the pieces of pages in turn, valid until pageEnds returns: kept to write, or counted.
class PageSink
{
public:
    PageSink() = default;
    Q_DISABLE_COPY(PageSink)
    virtual ~PageSink() = default;

    virtual void pageBegins(qint64 number) = 0;
    virtual void piece(QByteArrayView bytes) = 0;
    virtual bool pageEnds() = 0; // false: no further page is wanted
};

// A template with its placeholders found once, giving what replacing them in turn would: the
// first four replacements hold no '#' and are over 6 bytes, so none is found in inserted text.
class PageTemplate
{
public:
    explicit PageTemplate(QByteArray text);

    [[nodiscard]] bool holds(Placeholder which) const;
    // Gives sink the page as pieces of the template and of the replacements, copying neither.
    void pagePieces(PageSink &sink, const PageReplacements &replacements) const;

private:
    struct Slot
    {
        qsizetype at;
        Placeholder which;
    };

    QByteArray m_text;
    std::vector<Slot> m_slots; // by position
};

// The only place that knows what goes on a page: staging writes its pieces, the check counts.
class PageGenerator
{
public:
    // Every argument must outlive the generator.
    PageGenerator(const PageTemplate &page, const TableMarkup &markup,
                  const shared::PictureList &pictures, int rows, int columns, qint64 totalPages);

    // Every page from 1 with its file's closing CR LF, until the last or the sink wants no more.
    void generate(PageSink &sink) const;

private:
    const PageTemplate &m_page;
    const TableMarkup &m_markup;
    const shared::PictureList &m_pictures;
    int m_rows;
    int m_columns;
    qint64 m_totalPages;
    QByteArray m_links; // the same on every page: made once
};

// The size of a whole gallery, page files with their closing CR LF.
struct GallerySize
{
    qint64 totalBytes = 0;
    qint64 diskBytes = 0; // the space they take: each page rounded up to whole blocks
    qint64 largestPage = 0; // file bytes of the largest page
    qint64 largestPageNumber = 0; // the first page of that size
};

// The pages' exact size, counted up to the first over MaxPageBytes; blockSize: the disk's unit.
GallerySize measureGallery(const PageGenerator &pages, qint64 blockSize = 1);

} // namespace gallery
