/*
 * Replaces every occurrence of a byte string, both in the caller's MainString and in the returned
 * copy.
 */
#include "gallery/Replace.h"

#include <string_view>

QByteArray Replace(QByteArray &MainString, const QByteArray &SearchString,
                   const QByteArray &ReplaceString)
{
    // An empty search text would be found again at the same place each time, and the loop would
    // not end.
    if (SearchString.isEmpty())
        return MainString;

    const std::string_view text(MainString.constData(), size_t(MainString.size()));
    const std::string_view search(SearchString.constData(), size_t(SearchString.size()));

    size_t found = text.find(search);
    if (found == std::string_view::npos)
        return MainString;

    // One pass: copy the stretch before each occurrence, then the replacement.
    QByteArray result;
    result.reserve(MainString.size());
    size_t copied = 0;
    do {
        result.append(text.data() + copied, qsizetype(found - copied));
        result.append(ReplaceString);
        // The search goes on behind the match, in the old text: "aa" to "b" turns "aaa" into "ba".
        copied = found + search.size();
        found = text.find(search, copied);
    } while (found != std::string_view::npos);
    result.append(text.data() + copied, qsizetype(text.size() - copied));

    MainString = result;
    return MainString;
}
