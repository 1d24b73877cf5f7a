#pragma once

#include "shared/PictureList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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
QByteArray headerText(qint64 page, qint64 totalPages);
QByteArray linkBar(qint64 totalPages);
QByteArray previousPageName(qint64 page, qint64 totalPages);
QByteArray nextPageName(qint64 page, qint64 totalPages);

// Builds the picture tables of one run. The fixed pieces of every cell are made once.
class TableMarkup
{
public:
    TableMarkup(const QString &width, const QString &height, const QString &webPath);

    // The table of rows x columns pictures starting at cursor, row by row. The cursor is
    // left on the next picture to place, or on the last picture once that has been placed.
    QByteArray table(const PictureList &pictures, qsizetype &cursor, int rows, int columns) const;

private:
    void appendCell(QByteArray &table, const QString &pictureName) const;

    QByteArray m_opening;
    QByteArray m_cellStart;  // up to and including the web path of the src address
    QByteArray m_cellMiddle; // from the end of the src address up to the alt text's name
};

} // namespace gallery
