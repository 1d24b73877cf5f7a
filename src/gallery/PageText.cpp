#include "gallery/PageText.h"

#include "shared/HexDigits.h"
#include "shared/ReadLimits.h"

#include <QtNumeric>

#include <algorithm>
#include <array>
#include <charconv>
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

constexpr bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

// Unreserved and sub-delimiter bytes, ":" and "@".
constexpr bool keptInPathSegment(unsigned char c)
{
    return unreserved(c)
        || std::string_view("!$&'()*+,;=:@").find(char(c)) != std::string_view::npos;
}

// The entity that stands for c in markup, or nullptr when c stands for itself.
constexpr const char *entityFor(char c)
{
    constexpr const char *Entities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
    const size_t at = std::string_view("&<>\"'").find(c);
    return at == std::string_view::npos ? nullptr : Entities[at];
}

// The bytes that a cell shows as they are, in the src address and in the alt text alike.
constexpr std::array<bool, 256> PlainInCell = [] {
    std::array<bool, 256> plain {};
    for (size_t c = 0; c < plain.size(); ++c)
        plain[c] = keptInPathSegment(static_cast<unsigned char>(c))
            && entityFor(static_cast<char>(c)) == nullptr;
    return plain;
}();

// Each byte keep() refuses as %XX and, when escaped, markup's as entities: one pass, no copy.
template <typename Keep>
void appendPercentEncoded(QByteArray &out, QByteArrayView name, Keep keep, bool escaped)
{
    static constexpr const auto &Hex = shared::HexDigits;
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = keep(byte);
        const char *entity = kept && escaped ? entityFor(c) : nullptr;
        if (kept && !entity)
            continue;
        out.append(name.sliced(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        const char encoded[] = {'%', Hex[byte >> 4], Hex[byte & 0x0F], '\0'};
        out.append(entity ? entity : encoded);
    }
    out.append(name.sliced(plainFrom));
}

// Appends text with "&" "<" ">" '"' "'" as entities, copying the runs between them whole.
void appendEscaped(QByteArray &out, QByteArrayView text)
{
    appendPercentEncoded(
        out, text, [](unsigned char) { return true; }, true);
}

// Field texts come back from the settings file with their exact bytes, Latin-1 ones too.
QByteArray attributeText(const QString &text)
{
    QByteArray out;
    appendEscaped(out, shared::encodeFileName(text));
    return out;
}

void appendNumber(QByteArray &out, qint64 number)
{
    char digits[20]; // the longest qint64, sign and all
    const char *end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    out.append(digits, end - digits);
}

QByteArray linkBar(qint64 totalPages)
{
    QByteArray bar = QByteArrayLiteral("Skip to ");
    for (qint64 j = 1; j <= totalPages; ++j) {
        if (j > 1)
            bar += " | ";
        bar += "<a href=\"";
        shared::appendPageFileName(bar, j);
        bar += "\">";
        appendNumber(bar, j);
        bar += "</a>";
    }
    return bar;
}

// By Placeholder; made after the header's texts, which come first in this file.
const std::array<QByteArray, PlaceholderCount> PlaceholderTexts {
    HeaderPlaceholder, PagesPlaceholder, PrevPlaceholder, NextPlaceholder, TablePlaceholder};

constexpr qint64 Largest = std::numeric_limits<qint64>::max();

// Sums saturate rather than wrap, for a template whose page would not fit in any memory.
void addSaturating(qint64 &sum, qint64 more)
{
    if (qAddOverflow(sum, more, &sum))
        sum = Largest;
}

class CountingSink final : public PageSink
{
public:
    explicit CountingSink(qint64 blockSize)
        : m_block(std::max<qint64>(blockSize, 1))
    { }

    void pageBegins(qint64 number) override
    {
        m_number = number;
        m_bytes = 0;
    }
    void piece(QByteArrayView bytes) override { addSaturating(m_bytes, bytes.size()); }
    bool pageEnds() override
    {
        addSaturating(size.totalBytes, m_bytes);
        const qint64 blocks = m_bytes / m_block + (m_bytes % m_block != 0 ? 1 : 0);
        addSaturating(size.diskBytes, blocks > Largest / m_block ? Largest : blocks * m_block);
        if (m_bytes > size.largestPage) {
            size.largestPage = m_bytes;
            size.largestPageNumber = m_number;
        }
        return m_bytes <= shared::MaxPageBytes;
    }

    GallerySize size;

private:
    qint64 m_block;
    qint64 m_number = 0;
    qint64 m_bytes = 0;
};

} // namespace

QString folderUrl(const QString &folder)
{
    QByteArray address = QByteArrayLiteral("file://");
    appendPercentEncoded(
        address, shared::encodeFileName(folder),
        [](unsigned char c) { return unreserved(c) || c == '/'; }, false);
    if (!address.endsWith('/'))
        address.append('/');
    return QString::fromLatin1(address);
}

QString normaliseWebPath(const QString &path)
{
    // Browsers read "/\" as "//", another site: a path typed the Windows way becomes the one meant.
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!result.startsWith(QLatin1Char('/')))
        result.prepend(QLatin1Char('/'));
    if (!result.endsWith(QLatin1Char('/')))
        result.append(QLatin1Char('/'));
    return result;
}

TableMarkup::TableMarkup(const QString &width, const QString &height, const QString &webPath)
{
    const QByteArray size
        = "width=\"" + attributeText(width) + "\" height=\"" + attributeText(height) + "\"";
    m_opening = "<table border=\".5\" " + size + ">" + CrLf;
    m_cellStart
        = "<td " + size + " rowspan=\"1\" colspan=\"1\"><img src=\"" + attributeText(webPath);
    m_cellMiddle = "\" " + size + " hspace=\"0\" vspace=\"0\" border=\"0\" alt=\"Vellomar - ";
}

void TableMarkup::writeTable(QByteArray &out, const shared::PictureList &pictures,
                             qsizetype &cursor, int rows, int columns) const
{
    out.resize(0); // keeps the memory of the last table
    out += m_opening;
    const auto appendCell = [&](QByteArrayView pictureName) {
        // Most names need no escape: their cell is copied in at once, in one resize. The space
        // check makes every table as well, so cells are made twice per build.
        if (std::all_of(pictureName.begin(), pictureName.end(),
                        [](char byte) { return PlainInCell[static_cast<unsigned char>(byte)]; })) {
            const qsizetype at = out.size();
            out.resize(at + m_cellStart.size() + m_cellMiddle.size() + 2 * pictureName.size()
                       + CellEnd.size());
            char *to = std::copy(m_cellStart.begin(), m_cellStart.end(), out.data() + at);
            to = std::copy(pictureName.begin(), pictureName.end(), to);
            to = std::copy(m_cellMiddle.begin(), m_cellMiddle.end(), to);
            to = std::copy(pictureName.begin(), pictureName.end(), to);
            std::copy(CellEnd.begin(), CellEnd.end(), to);
            return;
        }
        out += m_cellStart;
        appendPercentEncoded(out, pictureName, keptInPathSegment, true); // a URL path segment
        out += m_cellMiddle;
        appendEscaped(out, pictureName);
        out += CellEnd;
    };
    const qsizetype last = pictures.size() - 1;
    bool done = last < 0 || cursor > last; // an empty list has no position to read
    for (int r = 0; r < rows && !done; ++r) {
        out += RowStart;
        for (int c = 0; c < columns && !done; ++c) {
            appendCell(pictures.rawName(cursor));
            done = cursor == last;
            cursor += done ? 0 : 1;
        }
        out += RowEnd;
    }
    out += TableEnd;
}

PageTemplate::PageTemplate(QByteArray text)
    : m_text(std::move(text))
{
    for (int k = 0; k < PlaceholderCount; ++k) {
        const auto which = static_cast<Placeholder>(k);
        const QByteArrayView wanted = PlaceholderTexts[size_t(which)];
        const size_t before = m_slots.size();
        // The stretches between the placeholders found so far, each searched on its own.
        qsizetype from = 0;
        for (size_t i = 0; i <= before; ++i) {
            const qsizetype end = i < before ? m_slots[i].at : m_text.size();
            const QByteArrayView stretch = QByteArrayView(m_text).sliced(from, end - from);
            for (qsizetype at = stretch.indexOf(wanted); at >= 0;
                 at = stretch.indexOf(wanted, at + wanted.size()))
                m_slots.push_back({from + at, which});
            if (i < before)
                from = m_slots[i].at + PlaceholderTexts[size_t(m_slots[i].which)].size();
        }
        std::inplace_merge(m_slots.begin(), m_slots.begin() + qsizetype(before), m_slots.end(),
                           [](const Slot &a, const Slot &b) { return a.at < b.at; });
    }
}

bool PageTemplate::holds(Placeholder which) const
{
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [which](const Slot &slot) { return slot.which == which; });
}

void PageTemplate::pagePieces(PageSink &sink, const PageReplacements &replacements) const
{
    const QByteArrayView text(m_text);
    qsizetype copied = 0;
    for (const Slot &slot : m_slots) {
        if (slot.at > copied)
            sink.piece(text.sliced(copied, slot.at - copied));
        sink.piece(replacements[size_t(slot.which)]);
        copied = slot.at + PlaceholderTexts[size_t(slot.which)].size();
    }
    if (copied < text.size())
        sink.piece(text.sliced(copied));
}

PageGenerator::PageGenerator(const PageTemplate &page, const TableMarkup &markup,
                             const shared::PictureList &pictures, int rows, int columns,
                             qint64 totalPages)
    : m_page(page)
    , m_markup(markup)
    , m_pictures(pictures)
    , m_rows(rows)
    , m_columns(columns)
    , m_totalPages(totalPages)
{
    // The bar grows with the page count; a template without it does not pay for it.
    if (m_page.holds(Placeholder::Pages))
        m_links = linkBar(m_totalPages);
}

void PageGenerator::generate(PageSink &sink) const
{
    QByteArray header; // their memory is reused from page to page
    QByteArray previous;
    QByteArray next;
    QByteArray table;
    qsizetype cursor = 0;
    for (qint64 number = 1; number <= m_totalPages; ++number) {
        sink.pageBegins(number);
        header.resize(0);
        header += "Page ";
        appendNumber(header, number);
        header += " of ";
        appendNumber(header, m_totalPages);
        previous.resize(0);
        shared::appendPageFileName(previous, number == 1 ? m_totalPages : number - 1);
        next.resize(0);
        shared::appendPageFileName(next, number == m_totalPages ? 1 : number + 1);
        m_markup.writeTable(table, m_pictures, cursor, m_rows, m_columns);
        m_page.pagePieces(sink, {header, m_links, previous, next, table});
        sink.piece(CrLf);
        if (!sink.pageEnds())
            return;
    }
}

GallerySize measureGallery(const PageGenerator &pages, qint64 blockSize)
{
    CountingSink counter(blockSize);
    pages.generate(counter);
    return counter.size;
}

} // namespace gallery
