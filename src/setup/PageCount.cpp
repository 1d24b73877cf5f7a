/*
 * Rounds the picture count up to whole pages, builds the two label texts, and turns stored text
 * back into a list position or the default.
 */
#include "setup/PageCount.h"

#include <algorithm>

namespace setup {

qint64 pagesRequired(qint64 pictures, int rows, int columns)
{
    const qint64 perPage = qint64(rows) * columns;
    // Rounds up: 13 pictures at 3 x 4 give (13 + 11) / 12 = 2. No pictures give 0, raised to 1.
    // Neither rows nor columns may be 0.
    return std::max<qint64>((pictures + perPage - 1) / perPage, 1);
}

QString totalPicturesText(qint64 pictures)
{
    return QStringLiteral("Total number of pictures : ") + QString::number(pictures);
}

QString totalPagesText(const QString &pages)
{
    return QStringLiteral("Total pages required : ") + pages;
}

int storedListPosition(const QString &stored)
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
