#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How one value of the six entries is kept on its line of the settings file.
namespace setup {

// Every byte of the value (shared/FileNames.h) on one line: a backslash is written "\\", a
// control byte (0x00-0x1F, 0x7F) "\xHH", and a space at either end "\x20", so that the
// spaces a reader trims around "=" cannot take it away. Nothing else changes.
QByteArray encodeValue(const QString &value);
// The reverse, for what we wrote and what a person may write: "\\" is one backslash and
// "\xHH" (either letter case) the byte HH; any other backslash reads as itself, so that a
// hand-written "C:\Pictures\" comes back as it was typed.
QString decodeValue(QByteArrayView text);

} // namespace setup
