#pragma once

#include "host/Host.h"
#include "setup/IniDocument.h"
#include "shared/SettingKeys.h"
#include "shared/SettingsMessages.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace setup {

// The per-user map from (section, key) to text that carries the six settings from one run to
// the next, under the name "Gallery". An entry never written reads as empty; any bytes come back.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    virtual void WriteSetting(const QString &section, const QString &key, const QString &value) = 0;
    [[nodiscard]] virtual QString ReadSetting(const QString &section, const QString &key) const = 0;

    // Writes between these two reach the file together, and not at all when nothing changed.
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

// Our own INI document, not QSettings: that rewrites the whole file from its sorted map, losing
// comments, order and unknown lines, and Qt 6.4.2 reported NoError over a cut-off file.
// Each write reads the file again and changes only its entry's line, atomically, when the file
// holds another value; two windows' saves take turns. Only a regular file (a link's target) of
// at most MaxSettingsBytes that was understood is replaced; else the values stay in memory, the
// user is told once, and the first save once it is fit takes them along.
class IniSettingsStore final : public SettingsStore
{
public:
    static inline const QString ApplicationName = QStringLiteral("Gallery");

    // $XDG_CONFIG_HOME/kvx-vellomar/Gallery.ini, else ~/.config/kvx-vellomar/Gallery.ini.
    static QString defaultFilePath();

    IniSettingsStore(QString filePath, host::Host host);

    void WriteSetting(const QString &section, const QString &key, const QString &value) override;
    [[nodiscard]] QString ReadSetting(const QString &section, const QString &key) const override;
    void holdWrites() override { m_held = true; }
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
    // Reads the file, links resolved now, holding its folder until releaseHold().
    [[nodiscard]] FileNow readNow();
    void releaseHold()
    {
        m_hold.reset();
        m_heldFor.clear();
    }
    // The document brought up to the file, our unsaved entries on top; false if it is unfit.
    bool catchUp(const shared::Result<host::FileContent> &read);
    // Takes the file as just read by the caller, when there is one.
    void save(std::optional<FileNow> first = {});
    // Told once until a save works again; the save's hold ends first.
    void tellOnce(bool &told, const shared::messages::Message &message);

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
