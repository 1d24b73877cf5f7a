#pragma once

#include <QString>

#include <algorithm>

// How many pages the pictures need, and the labels and list positions that show it.
namespace setup {

inline constexpr int DefaultListPosition = 4;

// The least number of pages of rows x columns pictures that holds them all, at least 1.
inline qint64 pagesRequired(qint64 pictures, int rows, int columns)
{
    const qint64 perPage = qint64(rows) * columns;
    return std::max<qint64>((pictures + perPage - 1) / perPage, 1);
}

inline QString totalPicturesText(qint64 pictures)
{
    return QStringLiteral("Total number of pictures : ") + QString::number(pictures);
}
inline QString totalPagesText(const QString &pages)
{
    return QStringLiteral("Total pages required : ") + pages;
}

// A stored list position: a whole number from 0 to 9, else the default position 4.
inline int storedListPosition(const QString &stored)
{
    // Digits alone, leading zeros allowed: no sign or space, which toInt() would take.
    const bool digits = !stored.isEmpty() && std::all_of(stored.begin(), stored.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    bool ok = false;
    const int position = digits ? stored.toInt(&ok) : -1;
    return ok && position <= 9 ? position : DefaultListPosition;
}

} // namespace setup
