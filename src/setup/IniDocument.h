#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace setup {

// The settings file as its lines, kept byte for byte: setting an entry changes its line alone.
// Reads what a person may write: a BOM, blanks around "=", LF or CR LF, blank lines, ";" and
// "#" comments, a key twice (the last counts), keys before the first section (in none).
class IniDocument
{
public:
    // Nothing on a control byte but tab (a NUL, a lone CR) or a line of no kind named above.
    static std::optional<IniDocument> parse(QByteArrayView bytes);
    // The value's text after "=", spaces trimmed, of the last such entry.
    [[nodiscard]] std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    // On the entry's last line; else after the section's last entry, or both at the end (CR LF).
    void setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    [[nodiscard]] QByteArray bytes() const;

private:
    enum class Kind { Other, Header, Entry };
    struct Line
    {
        QByteArray text; // verbatim, line ending included
        Kind kind = Kind::Other;
        QByteArray section; // a header's name; the section an entry belongs to
        QByteArray key; // an entry's key
        qsizetype valueStart = 0; // an entry's value: from here up to valueEnd
        qsizetype valueEnd = 0;
    };

    [[nodiscard]] const Line *lastEntry(QByteArrayView section, QByteArrayView key) const;

    std::vector<Line> m_lines;
};

} // namespace setup
