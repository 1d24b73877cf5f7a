#pragma once

#include <QString>

// The six entries of the settings file, and nothing else, are ever read or written. Below
// the settings store, so that the messages that name a setting need not know the store.
namespace shared {

struct SettingKey
{
    QString section;
    QString key;
};

namespace settingkeys {
inline const SettingKey PictureFolder {QStringLiteral("Dir"), QStringLiteral("Path")};
inline const SettingKey Rows {QStringLiteral("Rows"), QStringLiteral("Rows")};
inline const SettingKey Columns {QStringLiteral("Columns"), QStringLiteral("Columns")};
inline const SettingKey Width {QStringLiteral("Graphic"), QStringLiteral("Width")};
inline const SettingKey Height {QStringLiteral("Graphic"), QStringLiteral("Height")};
inline const SettingKey WebPath {QStringLiteral("Remote"), QStringLiteral("Path")};
} // namespace settingkeys

} // namespace shared
