#include "gallery/PageText.h"

#include "host/FileNames.h"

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
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'':
    case '(': case ')': case '*': case '+': case ',': case ';': case '=': case ':': case '@':
        return true;
    default:
        return false;
    }
}

QByteArray attributeText(const QString &text)
{
    return escapeHtml(text.toUtf8());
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
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

QByteArray encodePathSegment(QByteArrayView name)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptInPathSegment(byte)) {
            out += c;
        } else {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        }
    }
    return out;
}

QByteArray pageFileName(qint64 page)
{
    return "page" + QByteArray::number(page) + ".html";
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

TableMarkup::TableMarkup(const QString &width, const QString &height, const QString &webPath)
{
    const QByteArray w = attributeText(width);
    const QByteArray h = attributeText(height);
    const QByteArray size = "width=\"" + w + "\" height=\"" + h + "\"";
    m_opening = "<table border=\".5\" " + size + ">" + CrLf;
    m_cellStart = "<td " + size + " rowspan=\"1\" colspan=\"1\"><img src=\"" + attributeText(webPath);
    m_cellMiddle = "\" " + size + " hspace=\"0\" vspace=\"0\" border=\"0\" alt=\"Vellomar - ";
}

void TableMarkup::appendCell(QByteArray &table, const QString &pictureName) const
{
    const QByteArray name = host::encodeFileName(pictureName);
    table += m_cellStart;
    table += escapeHtml(encodePathSegment(name));
    table += m_cellMiddle;
    table += escapeHtml(name);
    table += CellEnd;
}

QByteArray TableMarkup::table(const PictureList &pictures, qsizetype &cursor, int rows,
                              int columns) const
{
    QByteArray out = m_opening;
    const qsizetype last = pictures.size() - 1;
    // An empty list has no position to read: the table stays without rows.
    if (last >= 0 && cursor <= last) {
        bool done = false;
        for (int r = 0; r < rows && !done; ++r) {
            out += RowStart;
            for (int c = 0; c < columns; ++c) {
                appendCell(out, pictures.at(cursor));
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
    return out;
}

} // namespace gallery
