#include "setup/IniDocument.h"

#include <algorithm>

namespace setup {
namespace {
const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray CrLf = QByteArrayLiteral("\r\n");

qsizetype contentEnd(QByteArrayView line)
{
    const qsizetype end = line.size() - (line.endsWith('\n') ? 1 : 0);
    return end - (end > 0 && line[end - 1] == '\r' ? 1 : 0);
}

// Ends a line that has no ending; a last line's lone CR, read as its ending, becomes CR LF.
void endLine(QByteArray &line)
{
    if (line.endsWith('\n'))
        return;
    line += line.endsWith('\r') ? QByteArrayView("\n") : QByteArrayView(CrLf);
}
} // namespace

std::optional<IniDocument> IniDocument::parse(QByteArrayView bytes)
{
    IniDocument document;
    QByteArray section;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        const qsizetype next = newline < 0 ? bytes.size() : newline + 1;
        Line line;
        line.text = bytes.sliced(start, next - start).toByteArray();
        const qsizetype begin
            = start == 0 && line.text.startsWith(ByteOrderMark) ? ByteOrderMark.size() : 0;
        const QByteArrayView whole
            = QByteArrayView(line.text).first(contentEnd(line.text)).sliced(begin);
        // Line breaks of another kind (a lone CR) or other control bytes: not a text file.
        if (std::any_of(whole.begin(), whole.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }))
            return std::nullopt;
        const QByteArrayView content = whole.trimmed(); // of spaces and tabs, the only blanks left
        if (content.isEmpty() || content.startsWith(';') || content.startsWith('#')) {
            // blank or a comment
        } else if (content.startsWith('[') && content.endsWith(']')) {
            line.kind = Kind::Header;
            section = content.sliced(1, content.size() - 2).trimmed().toByteArray();
            line.section = section;
        } else if (const qsizetype equals = content.indexOf('='); equals > 0) {
            const QByteArrayView value = content.sliced(equals + 1).trimmed();
            line.kind = Kind::Entry;
            line.section = section;
            line.key = content.first(equals).trimmed().toByteArray();
            line.valueStart = value.data() - line.text.constData();
            line.valueEnd = line.valueStart + value.size();
        } else {
            return std::nullopt;
        }
        document.m_lines.push_back(std::move(line));
        start = next;
    }
    return document;
}

const IniDocument::Line *IniDocument::lastEntry(QByteArrayView section, QByteArrayView key) const
{
    const auto found = std::find_if(m_lines.rbegin(), m_lines.rend(), [&](const Line &line) {
        return line.kind == Kind::Entry && line.section == section && line.key == key;
    });
    return found == m_lines.rend() ? nullptr : &*found;
}

std::optional<QByteArray> IniDocument::value(QByteArrayView section, QByteArrayView key) const
{
    const Line *line = lastEntry(section, key);
    return line
        ? std::optional(line->text.sliced(line->valueStart, line->valueEnd - line->valueStart))
        : std::nullopt;
}

void IniDocument::setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    if (auto *line = const_cast<Line *>(lastEntry(section, key))) {
        // Up to the line's own ending, if any: the blanks after the value go.
        line->text.replace(line->valueStart, contentEnd(line->text) - line->valueStart, value);
        line->valueEnd = line->valueStart + value.size();
        return;
    }

    const qsizetype valueStart = key.size() + 1; // after "key="
    Line entry {key.toByteArray() + '=' + value.toByteArray() + CrLf,
                Kind::Entry,
                section.toByteArray(),
                key.toByteArray(),
                valueStart,
                valueStart + value.size()};

    // After the last entry under the section's last header.
    for (size_t i = m_lines.size(); i-- > 0;) {
        if (m_lines[i].kind != Kind::Header || m_lines[i].section != section)
            continue;
        size_t after = i;
        for (size_t j = i + 1; j < m_lines.size() && m_lines[j].kind != Kind::Header; ++j) {
            if (m_lines[j].kind == Kind::Entry)
                after = j;
        }
        endLine(m_lines[after].text); // it may be the file's last line, without an ending
        m_lines.insert(m_lines.begin() + std::ptrdiff_t(after + 1), std::move(entry));
        return;
    }

    // A new section at the end, a blank line apart from what is there.
    if (!m_lines.empty()) {
        endLine(m_lines.back().text);
        if (contentEnd(m_lines.back().text) > 0)
            m_lines.push_back({CrLf, Kind::Other, {}, {}, 0, 0});
    }
    m_lines.push_back({'[' + entry.section + ']' + CrLf, Kind::Header, entry.section, {}, 0, 0});
    m_lines.push_back(std::move(entry));
}

QByteArray IniDocument::bytes() const
{
    QByteArray out;
    for (const Line &line : m_lines)
        out += line.text;
    return out;
}

} // namespace setup
