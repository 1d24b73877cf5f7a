/*
 * Turns a setting's text into bytes that fit on one line, and back. encodeValue() escapes byte by
 * byte after the conversion to file name bytes, and decodeValue() undoes the escapes before
 * converting back, so the two must change together.
 */
#include "setup/SettingValue.h"

#include "shared/FileNames.h"
#include "shared/HexDigits.h"

#include <cstring>

namespace setup {
namespace {
// The value of a hexadecimal digit in either letter case, or -1.
int hexDigit(char c)
{
    const char upper = c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c;
    // strchr() also finds the terminating null, which would make '\0' pass for a digit.
    const char *at = upper == '\0' ? nullptr : std::strchr(shared::HexDigits, upper);
    return at ? int(at - shared::HexDigits) : -1;
}
} // namespace

QByteArray encodeValue(const QString &value)
{
    const QByteArray bytes = shared::encodeFileName(value);
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool spaceAtAnEnd = byte == ' ' && (i == 0 || i == bytes.size() - 1);
        if (byte == '\\')
            out += "\\\\";
        else if (byte < 0x20 || byte == 0x7F || spaceAtAnEnd)
            out.append(shared::escapedByte(byte).data(), 4);
        else
            out += char(byte);
    }
    return out;
}

QString decodeValue(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Taken as a pair before "\x" is looked for: the text \x41 is stored as \\x41 and comes
        // back as \x41, not as "A".
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (c == '\\' && i + 3 < text.size() && text[i + 1] == 'x'
                   && hexDigit(text[i + 2]) >= 0 && hexDigit(text[i + 3]) >= 0) {
            // "\x1F" gives 1 * 16 + 15 = 31.
            out += char(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
            i += 3;
        } else {
            out += c;
        }
    }
    return shared::decodeFileName(out);
}

} // namespace setup
