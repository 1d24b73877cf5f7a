#pragma once

#include "FakeDesktop.h"
#include "FaultyDisk.h"
#include "host/Host.h"
#include "setup/SettingsStore.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// The host for tests: the real disk with faults on demand, and the scripted desktop.
class TestHost : public FakeDesktop, public FaultyDisk
{
public:
    operator host::Host() { return {*this, *this}; }
};

// An in-memory store that also keeps every write in order.
class RecordingStore : public setup::SettingsStore
{
public:
    struct Write
    {
        QString section;
        QString key;
        QString value;
        bool operator==(const Write &) const = default;
    };

    void WriteSetting(const QString &section, const QString &key, const QString &value) override;
    [[nodiscard]] QString ReadSetting(const QString &section, const QString &key) const override;

    QMap<QPair<QString, QString>, QString> values;
    QList<Write> writes;
};

// The whole content of a file, or "<missing>" when it cannot be read.
QByteArray fileBytes(const QString &path);

// Every entry below folder, hidden ones too, with its bytes; folders as "<folder>".
QMap<QString, QByteArray> treeOf(const QString &folder);
// The same, each entry as describe tells it (given its full path).
QMap<QString, QByteArray> treeOf(const QString &folder,
                                 const std::function<QByteArray(const QString &path)> &describe);

// Files and folders named by their exact bytes, for names that are not UTF-8.
namespace rawnames {
bool makeFile(const QByteArray &path, QByteArrayView content = {});
bool makeFolder(const QByteArray &path);
// The whole file, or "<missing>".
QByteArray fileBytes(const QByteArray &path);
// Removes path and everything below it, links not followed.
void removeTree(const QByteArray &path);
} // namespace rawnames

// Mounts and unmounts file systems for fault tests; tests run as root, so permission bits
// cannot make a disk fail, a read-only or a tiny file system can.
namespace mounts {
// A tmpfs of the given size in kilobytes at folder; false when this machine does not allow it.
bool mountTinyTmpfs(const QString &folder, int kilobytes);
// A ramfs at folder, which sets no size limit at all; false when not allowed.
bool mountRamfs(const QString &folder);
// A new ext4 of the given size in kilobytes, in the file image, with reservedPercent of its
// blocks kept for root, mounted through a loop device at folder; false when not allowed.
bool mountExt4Image(const QString &folder, const QString &image, int kilobytes,
                    int reservedPercent);
// Binds folder onto itself read-only; false when not allowed.
bool bindReadOnly(const QString &folder);
void unmount(const QString &folder);
} // namespace mounts
