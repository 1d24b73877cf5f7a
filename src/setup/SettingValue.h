#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How one value of the six entries is kept on its line of the settings file.
namespace setup {

// Every byte of the value on one line: "\\" for a backslash, "\xHH" for a control byte and for
// a space at either end (a reader trims those around "="). Nothing else changes.
QByteArray encodeValue(const QString &value);
// The reverse, "\xHH" in either case; any other backslash reads as itself: "C:\Pictures\" stays.
QString decodeValue(QByteArrayView text);

} // namespace setup
