#include "Replace.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace gallery {

QByteArray Replace(QByteArray &MainString, const QByteArray &SearchString,
                   const QByteArray &ReplaceString)
{
    if (SearchString.isEmpty())
        return MainString;

    const std::string_view text(MainString.constData(), size_t(MainString.size()));
    const std::string_view search(SearchString.constData(), size_t(SearchString.size()));

    // First find every occurrence, leftmost first and without overlap; the text after an
    // occurrence is searched again only from its end.
    std::vector<size_t> found;
    for (size_t at = text.find(search); at != std::string_view::npos;
         at = text.find(search, at + search.size())) {
        found.push_back(at);
    }
    if (found.empty())
        return MainString;

    // Then copy once into a result of the exact final size.
    const qsizetype finalSize = MainString.size()
        + qsizetype(found.size()) * (ReplaceString.size() - SearchString.size());
    QByteArray result(finalSize, Qt::Uninitialized);
    char *out = result.data();
    size_t copied = 0;
    for (const size_t at : found) {
        std::memcpy(out, text.data() + copied, at - copied);
        out += at - copied;
        std::memcpy(out, ReplaceString.constData(), size_t(ReplaceString.size()));
        out += ReplaceString.size();
        copied = at + search.size();
    }
    std::memcpy(out, text.data() + copied, text.size() - copied);

    MainString = result;
    return MainString;
}

} // namespace gallery
