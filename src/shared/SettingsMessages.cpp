/*
 * Builds the text and title of the messages about settings, the picture folder and the template.
 * Each function fills a fixed sentence with names passed through named and with a reason that the
 * caller has already worded. The two messages about an unreadable settings file go through unread
 * and differ in the sentence on what happens now. Nothing here touches a file or shows a window.
 */
#include "shared/SettingsMessages.h"

#include "shared/SettingKeys.h"

#include <utility>

namespace shared::messages {

using namespace Qt::StringLiterals;

namespace {

const QString KeptForThisRun
    = u"Settings changed now are kept for this run only, until the settings file can be read and "
      "written again."_s;

// The setting as the window names it; rows and columns by their section alone.
QString settingName(const QString &section, const QString &key)
{
    namespace keys = shared::settingkeys;
    const std::pair<const SettingKey *, const char *> Names[]
        = {{&keys::PictureFolder, "picture folder"}, {&keys::Rows, "number of rows"},
           {&keys::Columns, "number of columns"},    {&keys::Width, "picture width"},
           {&keys::Height, "picture height"},        {&keys::WebPath, "web path"}};
    // Entries are told apart by address. Rows and columns match on the section alone, while the
    // others need the key as well: width and height share the section "Graphic", and the two
    // folder settings share the key "Path".
    for (const auto &[entry, name] : Names) {
        const bool bySection = entry == &keys::Rows || entry == &keys::Columns;
        if (section == entry->section && (bySection || key == entry->key))
            return QString::fromLatin1(name);
    }
    // A setting outside the table is still named, by its raw key and section.
    return u"setting %1 of [%2]"_s.arg(named(key), named(section));
}

// The settings file unread: why, then what KVX Vellomar does now.
Message unread(const QString &path, const QString &reason, const QString &now, const QString &title)
{
    // now is followed directly by KeptForThisRun, so callers must end it with a space. Path and
    // reason go in by one arg call, so a "%2" inside a path is not taken for a place to fill.
    return {u"The settings file %1 could not be read:\r\n%2\r\n\r\n"_s.arg(named(path), reason)
                + now + KeptForThisRun,
            title};
}

} // namespace

Message pictureFolderUnreadable(const QString &folder, const QString &reason)
{
    return {u"The folder %1 could not be read:\r\n%2\r\nThe picture folder stays as it was."_s.arg(
                named(folder), reason),
            u"Pictures"_s};
}

Message templateUnreadable(const QString &path, const QString &reason)
{
    return {u"The template %1 could not be read:\r\n%2"_s.arg(named(path), reason), u"Template"_s};
}

Message settingsNotSaved(const QString &path, const QString &reason)
{
    return {u"Your settings could not be saved to the settings file %1:\r\n%2\r\n\r\n"_s.arg(
                named(path), reason)
                + KeptForThisRun,
            u"Settings not saved"_s};
}

Message settingsSetAside(const QString &path, const QString &keptAs)
{
    // Both paths go through named, since either may hold right-to-left letters that would reorder
    // the sentence.
    return {u"The settings file %1 could not be read: it is not a settings file KVX Vellomar "
            "understands.\r\nIt is kept unchanged as %2. KVX Vellomar starts with its default "
            "settings and saves them in a new file."_s.arg(named(path), named(keptAs)),
            u"Settings not read"_s};
}

Message settingsNotRead(const QString &path, const QString &reason)
{
    return unread(path, reason,
                  u"KVX Vellomar starts with its default settings and leaves the file as it is. "_s,
                  u"Settings not read"_s);
}

Message settingsNotSavedToFile(const QString &path, const QString &reason)
{
    return unread(path, reason,
                  u"Your settings are not being saved: KVX Vellomar leaves the file as it is. "_s,
                  u"Settings not saved"_s);
}

Message settingTooLarge(const QString &section, const QString &key, const QString &path,
                        qint64 fileSize, qint64 limit)
{
    // Sizes appear both rounded and exact because rounding can hide the difference: 1048577 bytes
    // against a limit of 1048576 would read "1 MiB" on both sides. %1 occurs twice, and the single
    // arg call fills both with the setting's name.
    return {
        u"The %1 is too long to be saved: with it, the settings file %2 would be %3 (%4 bytes), "
        u"and a settings file can be at most %5 (%6 bytes).\r\n\r\nThe field keeps what you typed, "
        "for this run only; the settings file keeps the earlier %1."_s.arg(
            settingName(section, key), named(path), readableSize(fileSize),
            QString::number(fileSize), readableSize(limit), QString::number(limit)),
        u"Settings not saved"_s};
}

} // namespace shared::messages
