#include "setup/SettingsStore.h"

#include "host/Host.h"
#include "shared/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSettings>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace settingsfile {

QByteArray encodeValue(const QString &value)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

QString decodeValue(QByteArrayView text)
{
    auto hexDigit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (c == '\\' && i + 3 < text.size() && text[i + 1] == 'x'
                   && hexDigit(text[i + 2]) >= 0 && hexDigit(text[i + 3]) >= 0) {
            out += char(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
            i += 3;
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

} // namespace settingsfile

namespace {

// Why the last write of the INI format failed, for the message to the user.
QString &lastWriteError()
{
    static QString error;
    return error;
}

QByteArray iniText(const QSettings::SettingsMap &map)
{
    // Keys arrive sorted, so the entries of one section are next to each other.
    QByteArray text;
    QString section;
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString keySection = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        if (first || keySection != section) {
            if (!first)
                text += "\r\n";
            text += '[' + keySection.toUtf8() + "]\r\n";
            section = keySection;
            first = false;
        }
        text += it.key().mid(slash + 1).toUtf8() + '=' + settingsfile::encodeValue(it.value().toString())
            + "\r\n";
    }
    return text;
}

bool readIni(QIODevice &device, QSettings::SettingsMap &map)
{
    QString section;
    const QByteArray content = device.readAll();
    for (const QByteArray &rawLine : content.split('\n')) {
        QByteArrayView line(rawLine);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = QString::fromUtf8(line.sliced(1, line.size() - 2));
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QString key = QString::fromUtf8(line.first(equals));
        const QString fullKey = section == QLatin1String("General") || section.isEmpty()
            ? key
            : section + QLatin1Char('/') + key;
        map.insert(fullKey, settingsfile::decodeValue(line.sliced(equals + 1)));
    }
    return true;
}

bool writeIni(QIODevice &device, const QSettings::SettingsMap &map)
{
    const QByteArray text = iniText(map);
    // Flush here: a failed flush inside QSaveFile::commit() is not reported by Qt 6.4, which
    // would replace the old file with a truncated one.
    auto *file = qobject_cast<QFileDevice *>(&device);
    errno = 0;
    if (device.write(text) != text.size() || (file && !file->flush())) {
        // Qt 6.4 leaves the error string of a failed flush empty; errno still has the reason.
        lastWriteError() = errno ? qt_error_string(errno) : device.errorString();
        return false;
    }
    return true;
}

QSettings::Format iniFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("ini"), readIni, writeIni, Qt::CaseSensitive);
    return format;
}

} // namespace

QString IniSettingsStore::defaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kvx-vellomar/") + ApplicationName + QStringLiteral(".ini");
}

IniSettingsStore::IniSettingsStore(const QString &filePath, host::Host &host)
    : m_settings(std::make_unique<QSettings>(filePath, iniFormat()))
    , m_host(host)
{
    m_settings->setFallbacksEnabled(false);
    m_settings->setAtomicSyncRequired(true);
}

IniSettingsStore::~IniSettingsStore() = default;

QString IniSettingsStore::filePath() const
{
    return m_settings->fileName();
}

void IniSettingsStore::WriteSetting(const QString &section, const QString &key,
                                    const QString &value)
{
    lastWriteError().clear();
    m_settings->setValue(section + QLatin1Char('/') + key, value);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError || m_failureReported)
        return;
    m_failureReported = true;
    messages::tell(m_host, messages::settingsNotSaved(filePath(), whyWriteFailed()));
}

QString IniSettingsStore::ReadSetting(const QString &section, const QString &key) const
{
    return m_settings->value(section + QLatin1Char('/') + key).toString();
}

QString IniSettingsStore::whyWriteFailed() const
{
    if (!lastWriteError().isEmpty())
        return lastWriteError();
    // Qt failed before our writer ran (opening the file or its lock file): write a small
    // file beside it ourselves to learn the system's reason.
    const QString folder = QFileInfo(filePath()).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder %1 could not be made.").arg(folder);
    QByteArray probe = QFile::encodeName(folder) + "/.Gallery.ini.probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return qt_error_string(errno);
    const bool written = ::write(fd, "probe\n", 6) == 6 && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    ::unlink(probe.constData());
    return written ? QStringLiteral("The settings file could not be replaced.")
                   : qt_error_string(error);
}
