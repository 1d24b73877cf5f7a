#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names, paths and setting values are bytes on this system, and not every name is
// UTF-8 (pictures unpacked from old archives, folders named in Latin-1). Qt's own
// conversions replace such bytes with U+FFFD, so two names can collapse into one. These
// carry every byte through a QString unchanged: valid UTF-8 becomes its characters, each
// byte of an invalid sequence becomes the lone code unit U+DC00 + byte, and back.
namespace shared {

QString decodeFileName(QByteArrayView bytes);
QByteArray encodeFileName(QStringView name);

// The name as a person can read it: each undecodable byte shown as \xHH.
QString displayFileName(QStringView name);

// The user's home folder: $HOME by its own bytes when it is an absolute path, else where Qt
// finds it.
QString homeFolder();

} // namespace shared
