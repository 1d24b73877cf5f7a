#include "setup/SettingsStore.h"

#include "host/FileNames.h"
#include "host/Host.h"
#include "setup/SettingValue.h"
#include "shared/Messages.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace {

// Every missing folder above path, as mkdir -p makes them.
host::Status makeParentFolders(host::Host &host, const QString &path)
{
    for (qsizetype slash = path.indexOf(QLatin1Char('/'), 1); slash > 0;
         slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString folder = path.first(slash);
        if (host.isDirectory(folder))
            continue;
        if (host::Status made = host.createDirectory(folder);
            !made.ok() && !host.isDirectory(folder))
            return made;
    }
    return {};
}

QString environmentPath(const char *name)
{
    return host::decodeFileName(qgetenv(name));
}

QString valueIn(const settingsfile::IniDocument &document, const QString &section,
                const QString &key)
{
    const std::optional<QByteArray> stored
        = document.value(host::encodeFileName(section), host::encodeFileName(key));
    return stored ? settingsfile::decodeValue(*stored) : QString();
}

} // namespace

QString IniSettingsStore::defaultFilePath()
{
    QString base = environmentPath("XDG_CONFIG_HOME");
    if (!base.startsWith(QLatin1Char('/'))) {
        QString home = environmentPath("HOME");
        if (!home.startsWith(QLatin1Char('/')))
            home = QDir::homePath();
        base = home + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/kvx-vellomar/") + ApplicationName + QStringLiteral(".ini");
}

IniSettingsStore::IniSettingsStore(QString filePath, host::Host &host)
    : m_filePath(std::move(filePath))
    , m_host(host)
{
    load();
}

QString IniSettingsStore::filePath() const
{
    return m_filePath;
}

void IniSettingsStore::load()
{
    const host::FileContent file = m_host.readFile(m_filePath);
    if (file.missing)
        return;
    if (!file.ok()) {
        m_writable = false;
        messages::tell(m_host, messages::settingsNotRead(m_filePath, file.error));
        return;
    }
    if (std::optional<settingsfile::IniDocument> document
        = settingsfile::IniDocument::parse(file.bytes)) {
        m_document = std::move(*document);
        m_onDisk = file.bytes;
        return;
    }
    setAside();
}

void IniSettingsStore::setAside()
{
    const host::Moved aside = m_host.moveAside(m_filePath, QStringLiteral(".unreadable"));
    if (!aside.ok()) {
        m_writable = false;
        messages::tell(m_host, messages::settingsNotRead(m_filePath, aside.error));
        return;
    }
    messages::tell(m_host, messages::settingsSetAside(m_filePath, aside.path));
}

void IniSettingsStore::WriteSetting(const QString &section, const QString &key,
                                    const QString &value)
{
    const QByteArray sectionBytes = host::encodeFileName(section);
    const QByteArray keyBytes = host::encodeFileName(key);
    const std::optional<QByteArray> stored = m_document.value(sectionBytes, keyBytes);
    if (stored && settingsfile::decodeValue(*stored) == value)
        return;
    const QByteArray encoded = settingsfile::encodeValue(value);
    m_document.setValue(sectionBytes, keyBytes, encoded);
    auto same = std::find_if(m_unsaved.begin(), m_unsaved.end(), [&](const Change &change) {
        return change.section == sectionBytes && change.key == keyBytes;
    });
    if (same != m_unsaved.end())
        same->value = encoded;
    else
        m_unsaved.push_back({sectionBytes, keyBytes, encoded});
    if (!m_held)
        save();
}

QString IniSettingsStore::ReadSetting(const QString &section, const QString &key) const
{
    return valueIn(m_document, section, key);
}

QString IniSettingsStore::readFrom(const QByteArray &fileBytes, const SettingKey &entry)
{
    const std::optional<settingsfile::IniDocument> document
        = settingsfile::IniDocument::parse(fileBytes);
    return document ? valueIn(*document, entry.section, entry.key) : QString();
}

void IniSettingsStore::holdWrites()
{
    m_held = true;
}

void IniSettingsStore::releaseWrites()
{
    m_held = false;
    save();
}

// The file may have changed since it was read. Our own unsaved entries go on top of what is
// there now.
void IniSettingsStore::takeInEditsMadeMeanwhile()
{
    const host::FileContent now = m_host.readFile(m_filePath);
    if (!now.ok() || now.bytes == m_onDisk)
        return;
    std::optional<settingsfile::IniDocument> document = settingsfile::IniDocument::parse(now.bytes);
    if (!document) {
        // Edited into something it cannot read: kept, as at start-up, before ours replaces it.
        setAside();
        if (m_writable)
            m_onDisk.clear();
        return;
    }
    for (const Change &change : m_unsaved)
        document->setValue(change.section, change.key, change.value);
    m_document = std::move(*document);
    m_onDisk = now.bytes;
}

void IniSettingsStore::save()
{
    if (!m_writable)
        return;
    takeInEditsMadeMeanwhile();
    if (!m_writable)
        return;
    const QByteArray bytes = m_document.bytes();
    if (bytes == m_onDisk) {
        m_unsaved.clear();
        return;
    }
    host::Status written = makeParentFolders(m_host, m_filePath);
    if (written.ok())
        written = m_host.replaceFile(m_filePath, bytes);
    if (written.ok()) {
        m_onDisk = bytes;
        m_unsaved.clear();
        return;
    }
    if (m_failureReported)
        return;
    m_failureReported = true;
    messages::tell(m_host, messages::settingsNotSaved(m_filePath, written.error));
}
