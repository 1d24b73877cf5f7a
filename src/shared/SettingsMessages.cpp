#include "shared/SettingsMessages.h"

#include "shared/SettingKeys.h"

namespace shared::messages {

namespace {

const QString KeptForThisRun
    = QStringLiteral("Settings changed now are kept for this run only, until the settings file "
                     "can be read and written again.");

// The setting as the window names it.
QString settingName(const QString &section, const QString &key)
{
    namespace keys = shared::settingkeys;
    const auto is
        = [&](const SettingKey &entry) { return section == entry.section && key == entry.key; };
    if (is(keys::PictureFolder))
        return QStringLiteral("picture folder");
    if (section == keys::Rows.section)
        return QStringLiteral("number of rows");
    if (section == keys::Columns.section)
        return QStringLiteral("number of columns");
    if (is(keys::Width))
        return QStringLiteral("picture width");
    if (is(keys::Height))
        return QStringLiteral("picture height");
    if (is(keys::WebPath))
        return QStringLiteral("web path");
    return QStringLiteral("setting %1 of [%2]").arg(named(key), named(section));
}

// The settings file unread: why, then what KVX Vellomar does now.
Message unread(const QString &path, const QString &reason, const QString &now, const QString &title)
{
    return {QStringLiteral("The settings file %1 could not be read:\r\n%2\r\n\r\n")
                    .arg(named(path), reason)
                + now + KeptForThisRun,
            title};
}

} // namespace

Message pictureFolderUnreadable(const QString &folder, const QString &reason)
{
    return {QStringLiteral("The folder %1 could not be read:\r\n%2\r\nThe picture folder stays as "
                           "it was.")
                .arg(named(folder), reason),
            QStringLiteral("Pictures")};
}

Message templateUnreadable(const QString &path, const QString &reason)
{
    return {QStringLiteral("The template %1 could not be read:\r\n%2").arg(named(path), reason),
            QStringLiteral("Template")};
}

Message settingsNotSaved(const QString &path, const QString &reason)
{
    return {
        QStringLiteral("Your settings could not be saved to the settings file %1:\r\n%2\r\n\r\n")
                .arg(named(path), reason)
            + KeptForThisRun,
        QStringLiteral("Settings not saved")};
}

Message settingsSetAside(const QString &path, const QString &keptAs)
{
    return {QStringLiteral("The settings file %1 could not be read: it is not a settings file KVX "
                           "Vellomar understands.\r\nIt is kept unchanged as %2. KVX Vellomar "
                           "starts with its default settings and saves them in a new file.")
                .arg(named(path), named(keptAs)),
            QStringLiteral("Settings not read")};
}

Message settingsNotRead(const QString &path, const QString &reason)
{
    return unread(path, reason,
                  QStringLiteral("KVX Vellomar starts with its default settings and leaves the "
                                 "file as it is. "),
                  QStringLiteral("Settings not read"));
}

Message settingsNotSavedToFile(const QString &path, const QString &reason)
{
    return unread(path, reason,
                  QStringLiteral("Your settings are not being saved: KVX Vellomar leaves the file "
                                 "as it is. "),
                  QStringLiteral("Settings not saved"));
}

Message settingTooLarge(const QString &section, const QString &key, const QString &path,
                        qint64 fileSize, qint64 limit)
{
    return {QStringLiteral("The %1 is too long to be saved: with it, the settings file %2 would "
                           "be %3 (%4 bytes), and a settings file can be at most %5 (%6 bytes)."
                           "\r\n\r\nThe field keeps what you typed, for this run only; the "
                           "settings file keeps the earlier %1.")
                .arg(settingName(section, key), named(path), readableSize(fileSize),
                     QString::number(fileSize), readableSize(limit), QString::number(limit)),
            QStringLiteral("Settings not saved")};
}

} // namespace shared::messages
