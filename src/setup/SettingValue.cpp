#include "setup/SettingValue.h"

#include "shared/FileNames.h"
#include "shared/HexDigits.h"

namespace setup {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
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
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (c == '\\' && i + 3 < text.size() && text[i + 1] == 'x'
                   && hexDigit(text[i + 2]) >= 0 && hexDigit(text[i + 3]) >= 0) {
            out += char(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
            i += 3;
        } else {
            out += c;
        }
    }
    return shared::decodeFileName(out);
}

} // namespace setup
