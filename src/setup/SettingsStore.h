#pragma once

#include "host/Host.h"
#include "setup/IniDocument.h"
#include "shared/Messages.h"
#include "shared/SettingKeys.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace setup {

// The per-user map from (section, key) to text that carries the six settings from one run
// to the next, under the application name "Gallery". An entry never written reads as empty.
// Values may hold any bytes (shared/FileNames.h): they come back exactly.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    virtual void WriteSetting(const QString &section, const QString &key, const QString &value) = 0;
    [[nodiscard]] virtual QString ReadSetting(const QString &section, const QString &key) const = 0;

    // Start-up restores every setting, and on the way a list handler writes a passing value
    // (the columns position is 0 for a moment). Writes made between these two calls reach
    // the file together when writes are released, and not at all when nothing changed.
    virtual void holdWrites() { }
    virtual void releaseWrites() { }

    void write(const shared::SettingKey &entry, const QString &value)
    {
        WriteSetting(entry.section, entry.key, value);
    }
    [[nodiscard]] QString read(const shared::SettingKey &entry) const
    {
        return ReadSetting(entry.section, entry.key);
    }
};

// Our own INI document (setup/IniDocument.h) rather than QSettings, for two reasons. QSettings
// rewrites the whole file from its sorted map, so a person's comments, the order of entries
// and lines it does not understand are lost at the first write. And in Qt 6.4.2 IniFormat
// reported NoError while it replaced a 3 KiB settings file with a cut-off one when the disk
// filled (tried on this system; no Qt bug report for it is known to us: QTBUG-21739, the
// file truncated before writing in Qt 4 and early Qt 5, is an older, different fault).
//
// The store in an INI file that a person may also edit: it is read when the store is made
// and again before each write, so that edits made meanwhile (by hand, or by a second window)
// are kept; a write changes only its entry's line and reaches the file at once, atomically,
// and only when the value differs from what the file holds right then (not from what this
// store last saw, which a second window may have changed since). Every other line stays as it
// was. The saves of two windows take turns, each holding the file's folder from its read to
// its rename (host::FileSystem::holdForReplacing), so that neither is lost. A file
// that cannot be made sense of at start-up is kept beside as Gallery.ini.unreadable and the
// store starts from the defaults; the user is told.
//
// A write replaces the file only when it is, right then, a regular settings file of at most
// host::MaxSettingsBytes that was read and understood (for a link: the file it points to, and
// the link stays). Anything else (a device, a pipe, a folder, a larger file, one it may not
// read or cannot make sense of) is left exactly as it is: the values stay in memory, the user
// is told once, and the first save after the file is fit again takes them along. A value that
// would make the file larger than the reader takes is not taken. A write that fails leaves
// the earlier file as it was and is told once, until a save works again. When the file was
// refused at start-up, the values that start-up's restore wrote back are its defaults: they
// stay in memory but are not saved over the file once it is fit; later changes are.
class IniSettingsStore final : public SettingsStore
{
public:
    static inline const QString ApplicationName = QStringLiteral("Gallery");

    // $XDG_CONFIG_HOME/kvx-vellomar/Gallery.ini, else ~/.config/kvx-vellomar/Gallery.ini.
    static QString defaultFilePath();

    IniSettingsStore(QString filePath, host::Host host);

    void WriteSetting(const QString &section, const QString &key, const QString &value) override;
    [[nodiscard]] QString ReadSetting(const QString &section, const QString &key) const override;
    void holdWrites() override;
    void releaseWrites() override;

private:
    struct Change
    {
        QByteArray section;
        QByteArray key;
        QByteArray value; // as written in the file
    };

    struct FileNow
    {
        QString target; // the settings file with its links resolved
        shared::Result<host::FileContent> content;
    };

    void load();
    // Moves the file it cannot make sense of at start-up to Gallery.ini.unreadable and tells
    // the user; when it cannot be moved, says so and leaves it.
    void setAside();
    // Reads the file, its links resolved now, holding its folder from here until the save
    // ends (releaseHold): a save of another window waits, and this one reads what that wrote.
    [[nodiscard]] FileNow readNow();
    void releaseHold();
    // Brings the document up to what the file holds now, with our unsaved entries on top;
    // false when the file cannot be read or made sense of (the document stays as it was).
    bool catchUp(const shared::Result<host::FileContent> &read);
    // Takes the file as just read by the caller, when there is one.
    void save(std::optional<FileNow> first = {});
    // Each told once, until a save works again; the save's hold ends first.
    void tellTooLarge(const QString &section, const QString &key, qint64 size);
    void tellTrouble(const shared::messages::Message &message);

    QString m_filePath;
    host::Host m_host;
    IniDocument m_document;
    std::unique_ptr<host::FolderHold> m_hold; // during a save
    QString m_heldFor; // the file whose folder m_hold holds
    QByteArray m_onDisk; // the file's bytes as last read or written
    std::vector<Change> m_unsaved; // entries set since the file was last written
    bool m_held = false;
    bool m_refusedAtStart = false; // the file was there but left unread; cleared at release
    bool m_troubleTold = false; // the file is unfit to replace, or a write failed
    bool m_tooLargeTold = false;
};

} // namespace setup
