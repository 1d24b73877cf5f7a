#include "gallery/PageText.h"

#include "shared/FileNames.h"
#include "shared/HexDigits.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace gallery {

namespace {

const QByteArray CrLf = QByteArrayLiteral("\r\n");
const QByteArray RowStart = QByteArrayLiteral("<tr>\r\n");
const QByteArray RowEnd = QByteArrayLiteral("</tr>\r\n");
const QByteArray TableEnd = QByteArrayLiteral("</table>\r\n");
const QByteArray CellEnd = QByteArrayLiteral("\"></td>\r\n");

bool keptInPathSegment(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
        return true;
    default:
        return false;
    }
}

// Field texts come back from the settings file with their exact bytes, Latin-1 ones too.
QByteArray attributeText(const QString &text)
{
    return escapeHtml(host::encodeFileName(text));
}

constexpr qint64 Largest = std::numeric_limits<qint64>::max();

qint64 addSaturating(qint64 a, qint64 b)
{
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? Largest : sum;
}

qint64 multiplySaturating(qint64 a, qint64 b)
{
    qint64 product = 0;
    return __builtin_mul_overflow(a, b, &product) ? Largest : product;
}

// The entity that stands for c in markup, or nullptr when c stands for itself.
const char *entityFor(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return nullptr;
    }
}

// Appends escapeHtml(text), copying the runs between entities whole.
void appendEscaped(QByteArray &out, QByteArrayView text)
{
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const char *entity = entityFor(text[i])) {
            out.append(text.sliced(plainFrom, i - plainFrom));
            out.append(entity);
            plainFrom = i + 1;
        }
    }
    out.append(text.sliced(plainFrom));
}

// Appends escapeHtml(encodePathSegment(name)) in one pass, without a copy per name: the
// build writes thousands of cells.
void appendEscapedSegment(QByteArray &out, QByteArrayView name)
{
    static constexpr const auto &Hex = HexDigits;
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = keptInPathSegment(byte);
        const char *entity = kept ? entityFor(c) : nullptr;
        if (kept && !entity)
            continue;
        out.append(name.sliced(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        if (entity) {
            out.append(entity);
        } else {
            const char encoded[] = {'%', Hex[byte >> 4], Hex[byte & 0x0F]};
            out.append(encoded, 3);
        }
    }
    out.append(name.sliced(plainFrom));
}

// The name's bytes as host::encodeFileName gives them, in scratch, whose memory is reused.
QByteArrayView nameBytes(const QString &name, QByteArray &scratch)
{
    const QChar *units = name.constData();
    const qsizetype size = name.size();
    if (!std::all_of(units, units + size, [](QChar unit) { return unit.unicode() < 0x80; })) {
        scratch = host::encodeFileName(name);
        return scratch;
    }
    scratch.resize(size);
    std::transform(units, units + size, scratch.data(),
                   [](QChar unit) { return char(unit.unicode()); });
    return scratch;
}

qint64 escapedByteLength(char c)
{
    switch (c) {
    case '&':
        return 5; // &amp;
    case '<': // &lt;
    case '>':
        return 4; // &gt;
    case '"':
        return 6; // &quot;
    case '\'':
        return 5; // &#39;
    default:
        return 1;
    }
}

// The sum of decimalLength(j) for j = 1 ... n.
qint64 digitsUpTo(qint64 n)
{
    qint64 total = 0;
    qint64 low = 1;
    for (qint64 digits = 1; low <= n; ++digits) {
        const qint64 high = low > Largest / 10 ? Largest : low * 10 - 1;
        total += (std::min(n, high) - low + 1) * digits;
        if (high == Largest)
            break;
        low = high + 1;
    }
    return total;
}

} // namespace

QString normaliseWebPath(const QString &path)
{
    // A web path never holds a backslash, and browsers read "/\" as "//", a link to another
    // site: a path typed the Windows way becomes the one meant.
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!result.startsWith(QLatin1Char('/')))
        result.prepend(QLatin1Char('/'));
    if (!result.endsWith(QLatin1Char('/')))
        result.append(QLatin1Char('/'));
    return result;
}

QByteArray escapeHtml(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

QByteArray encodePathSegment(QByteArrayView name)
{
    // Qt keeps the unreserved bytes; the sub-delimiters, ':' and '@' may stand in a segment too.
    return name.toByteArray().toPercentEncoding("!$&'()*+,;=:@");
}

QByteArray pageFileName(qint64 page)
{
    return "page" + QByteArray::number(page) + ".html";
}

bool isPageFileName(QStringView name)
{
    const QLatin1String prefix("page");
    const QLatin1String suffix(".html");
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix)
        || !name.endsWith(suffix)) {
        return false;
    }
    const QStringView number
        = name.sliced(prefix.size(), name.size() - prefix.size() - suffix.size());
    return number.front() != u'0' && std::all_of(number.begin(), number.end(), [](QChar c) {
               return c >= u'0' && c <= u'9';
           });
}

QByteArray headerText(qint64 page, qint64 totalPages)
{
    return "Page " + QByteArray::number(page) + " of " + QByteArray::number(totalPages);
}

QByteArray linkBar(qint64 totalPages)
{
    QByteArray bar = QByteArrayLiteral("Skip to ");
    for (qint64 j = 1; j <= totalPages; ++j) {
        if (j > 1)
            bar += " | ";
        const QByteArray number = QByteArray::number(j);
        bar += "<a href=\"page" + number + ".html\">" + number + "</a>";
    }
    return bar;
}

QByteArray previousPageName(qint64 page, qint64 totalPages)
{
    return pageFileName(page == 1 ? totalPages : page - 1);
}

QByteArray nextPageName(qint64 page, qint64 totalPages)
{
    return pageFileName(page == totalPages ? 1 : page + 1);
}

qint64 decimalLength(qint64 number)
{
    qint64 digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

qint64 escapedLength(QByteArrayView text)
{
    qint64 length = 0;
    for (const char c : text)
        length += escapedByteLength(c);
    return length;
}

qint64 escapedSegmentLength(QByteArrayView name)
{
    qint64 length = 0;
    for (const char c : name)
        length += keptInPathSegment(static_cast<unsigned char>(c)) ? escapedByteLength(c) : 3;
    return length;
}

qint64 pageFileNameLength(qint64 page)
{
    return 4 + decimalLength(page) + 5; // "page" N ".html"
}

qint64 headerLength(qint64 page, qint64 totalPages)
{
    return 5 + decimalLength(page) + 4 + decimalLength(totalPages); // "Page " i " of " T
}

qint64 linkBarLength(qint64 totalPages)
{
    // "Skip to ", then per page <a href="pageJ.html">J</a>, with " | " between.
    constexpr qint64 Lead = 8;
    constexpr qint64 LinkFixed = 13 + 7 + 4;
    constexpr qint64 Separator = 3;
    if (totalPages < 1)
        return Lead;
    return addSaturating(
        addSaturating(Lead, multiplySaturating(totalPages, LinkFixed + Separator) - Separator),
        multiplySaturating(2, digitsUpTo(totalPages)));
}

TableMarkup::TableMarkup(const QString &width, const QString &height, const QString &webPath)
{
    const QByteArray w = attributeText(width);
    const QByteArray h = attributeText(height);
    const QByteArray size = "width=\"" + w + "\" height=\"" + h + "\"";
    m_opening = "<table border=\".5\" " + size + ">" + CrLf;
    m_cellStart
        = "<td " + size + " rowspan=\"1\" colspan=\"1\"><img src=\"" + attributeText(webPath);
    m_cellMiddle = "\" " + size + " hspace=\"0\" vspace=\"0\" border=\"0\" alt=\"Vellomar - ";
}

void TableMarkup::appendCell(QByteArray &table, const QString &pictureName,
                             QByteArray &scratch) const
{
    const QByteArrayView name = nameBytes(pictureName, scratch);
    table += m_cellStart;
    appendEscapedSegment(table, name);
    table += m_cellMiddle;
    appendEscaped(table, name);
    table += CellEnd;
}

QByteArray TableMarkup::table(const PictureList &pictures, qsizetype &cursor, int rows,
                              int columns) const
{
    QByteArray out;
    writeTable(out, pictures, cursor, rows, columns);
    return out;
}

void TableMarkup::writeTable(QByteArray &out, const PictureList &pictures, qsizetype &cursor,
                             int rows, int columns) const
{
    out.resize(0); // keeps the memory of the last table
    out += m_opening;
    QByteArray scratch;
    const qsizetype last = pictures.size() - 1;
    // An empty list has no position to read: the table stays without rows.
    if (last >= 0 && cursor <= last) {
        bool done = false;
        for (int r = 0; r < rows && !done; ++r) {
            out += RowStart;
            for (int c = 0; c < columns; ++c) {
                appendCell(out, pictures.at(cursor), scratch);
                if (cursor == last) {
                    done = true;
                    break;
                }
                ++cursor;
            }
            out += RowEnd;
        }
    }
    out += TableEnd;
}

qint64 TableMarkup::cellLength(const QString &pictureName) const
{
    QByteArray scratch;
    return cellLength(pictureName, scratch);
}

qint64 TableMarkup::cellLength(const QString &pictureName, QByteArray &scratch) const
{
    const QByteArrayView name = nameBytes(pictureName, scratch);
    return m_cellStart.size() + escapedSegmentLength(name) + m_cellMiddle.size()
        + escapedLength(name) + CellEnd.size();
}

qint64 TableMarkup::tableLength(qint64 cellBytes, qint64 cellCount, int columns) const
{
    const qint64 rowsUsed = (cellCount + columns - 1) / columns;
    return m_opening.size() + rowsUsed * (RowStart.size() + RowEnd.size()) + cellBytes
        + TableEnd.size();
}

const QByteArray &placeholderText(Placeholder which)
{
    switch (which) {
    case Placeholder::Header:
        return HeaderPlaceholder;
    case Placeholder::Pages:
        return PagesPlaceholder;
    case Placeholder::Prev:
        return PrevPlaceholder;
    case Placeholder::Next:
        return NextPlaceholder;
    case Placeholder::Table:
        break;
    }
    return TablePlaceholder;
}

PageTemplate::PageTemplate(QByteArray text)
    : m_text(std::move(text))
{
    const std::string_view all(m_text.constData(), size_t(m_text.size()));
    for (int k = 0; k < PlaceholderCount; ++k) {
        const auto which = static_cast<Placeholder>(k);
        const QByteArray &search = placeholderText(which);
        const std::string_view wanted(search.constData(), size_t(search.size()));
        std::vector<Slot> found;
        // The stretches between the placeholders found so far, each searched on its own.
        qsizetype from = 0;
        auto searchStretch = [&](qsizetype end) {
            const std::string_view stretch = all.substr(size_t(from), size_t(end - from));
            for (size_t at = stretch.find(wanted); at != std::string_view::npos;
                 at = stretch.find(wanted, at + wanted.size())) {
                found.push_back({from + qsizetype(at), which});
            }
        };
        for (const Slot &slot : m_slots) {
            searchStretch(slot.at);
            from = slot.at + placeholderText(slot.which).size();
        }
        searchStretch(m_text.size());
        m_counts[size_t(k)] = qint64(found.size());
        std::vector<Slot> merged(m_slots.size() + found.size());
        std::merge(m_slots.begin(), m_slots.end(), found.begin(), found.end(), merged.begin(),
                   [](const Slot &a, const Slot &b) { return a.at < b.at; });
        m_slots = std::move(merged);
    }
    m_keptLength = m_text.size();
    for (const Slot &slot : m_slots)
        m_keptLength -= placeholderText(slot.which).size();
}

qint64 PageTemplate::count(Placeholder which) const
{
    return m_counts[size_t(which)];
}

qint64 PageTemplate::pageLength(const ReplacementLengths &lengths) const
{
    qint64 length = m_keptLength;
    for (size_t k = 0; k < lengths.size(); ++k)
        length = addSaturating(length, multiplySaturating(m_counts[k], lengths[k]));
    return length;
}

void PageTemplate::pagePieces(QList<QByteArrayView> &out,
                              const PageReplacements &replacements) const
{
    out.resize(0);
    const QByteArrayView text(m_text);
    qsizetype copied = 0;
    for (const Slot &slot : m_slots) {
        if (slot.at > copied)
            out.append(text.sliced(copied, slot.at - copied));
        out.append(replacements[size_t(slot.which)]);
        copied = slot.at + placeholderText(slot.which).size();
    }
    if (copied < text.size())
        out.append(text.sliced(copied));
}

void PageTemplate::writePage(QByteArray &out, const PageReplacements &replacements) const
{
    QList<QByteArrayView> pieces;
    pagePieces(pieces, replacements);
    out.resize(0);
    for (const QByteArrayView piece : pieces)
        out.append(piece);
}

GallerySize measureGallery(const PageTemplate &page, const TableMarkup &markup,
                           const PictureList &pictures, int rows, int columns, qint64 totalPages,
                           qint64 blockSize)
{
    GallerySize size;
    const qint64 block = std::max<qint64>(blockSize, 1);
    const qint64 perPage = qint64(rows) * columns;
    const qsizetype last = pictures.size() - 1;
    const qint64 links = linkBarLength(totalPages);
    qsizetype cursor = 0;
    QByteArray scratch;
    for (qint64 number = 1; number <= totalPages; ++number) {
        // As TableMarkup::table moves the cursor: it stays on the last picture once placed.
        qint64 cells = 0;
        qint64 cellBytes = 0;
        if (last >= 0 && cursor <= last) {
            cells = std::min<qint64>(perPage, last - cursor + 1);
            for (qint64 i = 0; i < cells; ++i)
                cellBytes += markup.cellLength(pictures.at(cursor + qsizetype(i)), scratch);
            cursor = std::min<qsizetype>(cursor + qsizetype(cells), last);
        }
        const qint64 previous = number == 1 ? totalPages : number - 1;
        const qint64 next = number == totalPages ? 1 : number + 1;
        const qint64 bytes
            = addSaturating(page.pageLength({headerLength(number, totalPages), links,
                                             pageFileNameLength(previous), pageFileNameLength(next),
                                             markup.tableLength(cellBytes, cells, columns)}),
                            2);
        size.totalBytes = addSaturating(size.totalBytes, bytes);
        const qint64 blocks = bytes / block + (bytes % block != 0 ? 1 : 0);
        size.diskBytes = addSaturating(size.diskBytes,
                                       blocks > std::numeric_limits<qint64>::max() / block
                                           ? std::numeric_limits<qint64>::max()
                                           : blocks * block);
        if (bytes > size.largestPage) {
            size.largestPage = bytes;
            size.largestPageNumber = number;
        }
    }
    return size;
}

} // namespace gallery
