#include "setup/SettingsStore.h"

#include "host/Disk.h"
#include "host/FileNames.h"
#include "host/Host.h"
#include "setup/SettingValue.h"
#include "shared/Messages.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

struct FileBytes
{
    QByteArray bytes;
    int error = 0; // errno; ENOENT when there is no file yet
};

FileBytes readWholeFile(const QByteArray &path)
{
    FileBytes file;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            file.error = errno;
            break;
        }
        if (got == 0)
            break;
        file.bytes.append(buffer, got);
    }
    ::close(fd);
    return file;
}

// Every missing folder above path, as mkdir -p makes them; 0 or the errno that stopped it.
int makeParentFolders(const QByteArray &path)
{
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        const QByteArray folder = path.first(slash);
        struct stat info = {};
        if (::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

// Moves the file to path + ".unreadable" (then ".unreadable-2", "-3", …), never over an
// earlier one. The new path, or empty text with errno set.
QByteArray setAside(const QByteArray &path)
{
    for (int attempt = 1; attempt < 1000; ++attempt) {
        QByteArray aside = path + ".unreadable";
        if (attempt > 1)
            aside += '-' + QByteArray::number(attempt);
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE)
            == 0) {
            return aside;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system without that flag: look first.
        struct stat info = {};
        if (::lstat(aside.constData(), &info) == 0)
            continue;
        return ::rename(path.constData(), aside.constData()) == 0 ? aside : QByteArray();
    }
    errno = EEXIST;
    return {};
}

QString environmentPath(const char *name)
{
    return host::decodeFileName(qgetenv(name));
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
    const QByteArray path = host::encodeFileName(m_filePath);
    const FileBytes file = readWholeFile(path);
    if (file.error == ENOENT)
        return;
    if (file.error != 0) {
        m_writable = false;
        messages::tell(m_host, messages::settingsNotRead(m_filePath, qt_error_string(file.error)));
        return;
    }
    if (std::optional<settingsfile::IniDocument> document
        = settingsfile::IniDocument::parse(file.bytes)) {
        m_document = std::move(*document);
        m_onDisk = file.bytes;
        return;
    }
    const QByteArray aside = setAside(path);
    if (aside.isEmpty()) {
        m_writable = false;
        messages::tell(m_host, messages::settingsNotRead(m_filePath, qt_error_string(errno)));
        return;
    }
    messages::tell(m_host, messages::settingsSetAside(m_filePath, host::decodeFileName(aside)));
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
    const std::optional<QByteArray> stored
        = m_document.value(host::encodeFileName(section), host::encodeFileName(key));
    return stored ? settingsfile::decodeValue(*stored) : QString();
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
// there now; a file that has become unreadable meanwhile is replaced as before.
void IniSettingsStore::takeInEditsMadeMeanwhile()
{
    const FileBytes now = readWholeFile(host::encodeFileName(m_filePath));
    if (now.error != 0 || now.bytes == m_onDisk)
        return;
    std::optional<settingsfile::IniDocument> document = settingsfile::IniDocument::parse(now.bytes);
    if (!document)
        return;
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
    const QByteArray bytes = m_document.bytes();
    if (bytes == m_onDisk) {
        m_unsaved.clear();
        return;
    }
    const QByteArray path = host::encodeFileName(m_filePath);
    host::Status written;
    if (const int error = makeParentFolders(path))
        written.error = qt_error_string(error);
    else
        written = host::replaceFileAtomically(m_filePath, {bytes});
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
