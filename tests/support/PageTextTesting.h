#pragma once

#include "gallery/PageText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Page text helpers that only the tests use: plain, slow versions to check the build's own.
namespace gallery {

// "&" "<" ">" '"' "'" as entities, everything else as it is.
QByteArray escapeHtml(QByteArrayView text);

// A file name as one URL path segment: unreserved and sub-delimiter bytes, ":" and "@"
// stay, every other byte becomes %XX.
QByteArray encodePathSegment(QByteArrayView name);

// The table that TableMarkup::writeTable writes, as a value.
QByteArray tableText(const TableMarkup &markup, const shared::PictureList &pictures,
                     qsizetype &cursor, int rows, int columns);

// The page that PageTemplate::pagePieces gives, its pieces joined into out.
void writePage(const PageTemplate &page, QByteArray &out, const PageReplacements &replacements);

// Every page the generator makes, each the whole file.
QList<QByteArray> generatedPages(const PageGenerator &pages);

// What the generator puts in place of a placeholder on page of totalPages, read from the
// page of a template that holds that placeholder alone.
QByteArray headerText(qint64 page, qint64 totalPages);
QByteArray linkBar(qint64 totalPages);
QByteArray previousPageName(qint64 page, qint64 totalPages);
QByteArray nextPageName(qint64 page, qint64 totalPages);

} // namespace gallery
