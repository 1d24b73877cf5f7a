#pragma once

#include "shared/Messages.h"

// What the settings, the picture folder and the template tell.
namespace shared::messages {

Message pictureFolderUnreadable(const QString &folder, const QString &reason);
Message templateUnreadable(const QString &path, const QString &reason);
Message settingsNotSaved(const QString &path, const QString &reason);
Message settingsSetAside(const QString &path, const QString &keptAs);
Message settingsNotRead(const QString &path, const QString &reason);
// A save found the settings file unfit to replace (reason as for settingsNotRead).
Message settingsNotSavedToFile(const QString &path, const QString &reason);
// A value that would make the settings file larger than a settings file can be.
Message settingTooLarge(const QString &section, const QString &key, const QString &path,
                        qint64 fileSize, qint64 limit);

} // namespace shared::messages
