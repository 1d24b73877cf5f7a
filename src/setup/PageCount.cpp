#include "setup/PageCount.h"

#include <algorithm>

namespace setup {

qint64 pagesRequired(qint64 pictures, int rows, int columns)
{
    const qint64 perPage = qint64(rows) * columns;
    const qint64 pages = (pictures + perPage - 1) / perPage;
    return std::max<qint64>(pages, 1);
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
    if (stored.isEmpty() || !std::all_of(stored.begin(), stored.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        }))
        return DefaultListPosition;
    qsizetype first = 0;
    while (first < stored.size() - 1 && stored.at(first) == QLatin1Char('0'))
        ++first;
    if (stored.size() - first > 1)
        return DefaultListPosition;
    return stored.at(first).unicode() - '0';
}

} // namespace setup
