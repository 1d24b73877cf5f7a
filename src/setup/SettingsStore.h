#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace host {
class Host;
}

struct SettingKey
{
    QString section;
    QString key;
};

// The six entries, and nothing else, are ever read or written.
namespace settingkeys {
inline const SettingKey PictureFolder{QStringLiteral("Dir"), QStringLiteral("Path")};
inline const SettingKey Rows{QStringLiteral("Rows"), QStringLiteral("Rows")};
inline const SettingKey Columns{QStringLiteral("Columns"), QStringLiteral("Columns")};
inline const SettingKey Width{QStringLiteral("Graphic"), QStringLiteral("Width")};
inline const SettingKey Height{QStringLiteral("Graphic"), QStringLiteral("Height")};
inline const SettingKey WebPath{QStringLiteral("Remote"), QStringLiteral("Path")};
} // namespace settingkeys

// The per-user map from (section, key) to text that carries the six settings from one run
// to the next, under the application name "Gallery". An entry never written reads as empty.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    virtual void WriteSetting(const QString &section, const QString &key, const QString &value) = 0;
    [[nodiscard]] virtual QString ReadSetting(const QString &section, const QString &key) const = 0;

    void write(const SettingKey &entry, const QString &value)
    {
        WriteSetting(entry.section, entry.key, value);
    }
    [[nodiscard]] QString read(const SettingKey &entry) const
    {
        return ReadSetting(entry.section, entry.key);
    }
};

// The store in an INI file. Every write is synced to the file at once. A write that fails
// leaves the earlier file as it was and is reported once per run.
class IniSettingsStore final : public SettingsStore
{
public:
    static inline const QString ApplicationName = QStringLiteral("Gallery");

    // $XDG_CONFIG_HOME/kvx-vellomar/Gallery.ini, else ~/.config/kvx-vellomar/Gallery.ini.
    static QString defaultFilePath();

    IniSettingsStore(const QString &filePath, host::Host &host);
    ~IniSettingsStore() override;

    void WriteSetting(const QString &section, const QString &key, const QString &value) override;
    [[nodiscard]] QString ReadSetting(const QString &section, const QString &key) const override;

    [[nodiscard]] QString filePath() const;

private:
    QString whyWriteFailed() const;

    std::unique_ptr<QSettings> m_settings;
    host::Host &m_host;
    bool m_failureReported = false;
};

// The INI text of a settings map, and back. Values are kept byte for byte: backslashes and
// control characters are escaped, nothing is trimmed. Exposed for tests.
namespace settingsfile {
QByteArray encodeValue(const QString &value);
QString decodeValue(QByteArrayView text);
} // namespace settingsfile
