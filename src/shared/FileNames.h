#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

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

// The path with each run of slashes made one, and no slash at its end unless it is "/".
QString withoutDoubledSlashes(QStringView path);

// A user's entry in the user database: the name and the home folder.
struct UserEntry
{
    QByteArray name;
    QByteArray home;
};
std::optional<UserEntry> userEntry(quint32 uid);

// The user's home folder, the one place the program asks for it: $HOME by its own bytes when
// it is an absolute path, else the effective user's entry in the user database, else "/".
// Never ends in a slash unless it is "/", and holds no "//".
QString homeFolder();

// A gallery page's file name, "page1.html" for page 1, appended to out: the page writer
// reuses out's memory from page to page.
void appendPageFileName(QByteArray &out, qint64 page);
QByteArray pageFileName(qint64 page);
// True for a name that pageFileName gives.
bool isPageFileName(QStringView name);
// The page such a name is of; 0 for any other name, or a number past the largest qint64,
// which no build writes.
qint64 pageNumberOf(QStringView name);

} // namespace shared
