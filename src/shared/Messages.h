#pragma once

#include "shared/DiskError.h"

#include <QString>

// What every message box is made of, and the texts the floors below the window show themselves.
namespace shared::messages {

inline const QString CrLf = QStringLiteral("\r\n");

struct Message
{
    QString text;
    QString title;
};

// A name or a path as a message writes it: isolated when it could reorder the words around.
QString named(const QString &text);
// A user as ls shows it: by name, or by number when the system has none.
QString userName(quint32 uid);
// A size as a person reads it: "812 bytes", "1.5 KiB", "64 MiB", "64 GiB".
QString readableSize(qint64 bytes);

// Why the disk refused, as the messages show it after "could not be read:" and the like.
QString reason(const shared::Error &error);
QString notASettingsFile(); // the settings file's own reasons
QString settingsFileChanged();

Message galleryExists(const QString &galleryName); // GetReady's question
// The progress window's texts.
QString writingPage(qint64 page, qint64 totalPages);
QString savingToDisk(qint64 saved, qint64 totalPages);
QString puttingPageInPlace(qint64 page, qint64 totalPages);

} // namespace shared::messages
