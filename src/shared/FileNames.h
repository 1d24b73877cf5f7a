#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// File names, paths and setting values are bytes, and not every name is UTF-8 (old archives,
// Latin-1 folders). Qt's conversions make such bytes U+FFFD, so two names could become one.
// These keep every byte through a QString: valid UTF-8 becomes its characters, each byte of
// an invalid sequence the lone code unit U+DC00 + byte, and back.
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

// The user's home folder, the one place it is asked for: $HOME when absolute, else the
// effective user's entry in the user database, else "/"; as withoutDoubledSlashes() leaves it.
QString homeFolder();

// A page's file name, "page1.html" for page 1, appended to out (the writer reuses its memory).
void appendPageFileName(QByteArray &out, qint64 page);
QByteArray pageFileName(qint64 page);
// True for a name that pageFileName gives.
bool isPageFileName(QStringView name);
// The page such a name is of; 0 for any other name or one past the largest qint64.
qint64 pageNumberOf(QStringView name);

} // namespace shared
