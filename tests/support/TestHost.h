#pragma once

#include "host/Disk.h"
#include "setup/SettingsStore.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// The host for tests: the real disk, scripted dialogs and progress, and faults on demand.
class TestHost : public host::DiskHost
{
public:
    struct Shown
    {
        QString text;
        QString title;
        host::Buttons buttons;
    };
    struct DialogRequest
    {
        QString title;
        QString filter;
        QString startFolder;
    };

    host::Answer messageBox(const QString &text, const QString &title,
                            host::Buttons buttons) override;
    QString openFileDialog(const QString &title, const QString &filter,
                           const QString &startFolder) override;
    bool openUrl(const QString &address) override;
    [[nodiscard]] QString applicationDirectory() const override;
    host::FreeSpace freeSpace(const QString &folder) override;
    shared::Error beforeStagingStep(host::StagingStep step, const QString &name) override;
    void beginProgress(qint64 total) override;
    bool progress(host::ProgressStage stage, qint64 done, qint64 total) override;
    void endProgress() override;
    host::FolderListing listFolder(const QString &path) override;
    host::FileContent readFile(const QString &path,
                               shared::FileUse use = shared::FileUse::Template) override;

    QStringList titles() const;

    QString appDir;
    QList<Shown> shown;
    QList<host::Answer> answers; // for Yes/No boxes, in order
    // For "Gallery Created" boxes, in order: OK, Open Folder or Preview; OK when none is left.
    QList<host::Answer> createdAnswers;
    QStringList opened; // every address handed to openUrl(), in order
    bool browserMissing = false; // openUrl() finds nothing to take the address
    int unansweredQuestions = 0; // Yes/No boxes shown with no answer left (answered No)
    QStringList fileDialogAnswers; // chosen paths in order; an empty text cancels
    QList<DialogRequest> dialogRequests;
    // Returns an error text to make that step of a page staging fail. Every fault below is
    // the system's own text for an error number ("Input/output error"), and fails as it.
    std::function<QString(host::StagingStep step, const QString &name)> stagingFault;
    QStringList staged; // page names handed to the staging, in order
    QStringList renamed; // page names about to be renamed into place, in order
    qint64 freeBytes = -1; // when not negative, the free space reported for every folder
    qint64 blockSize = 1; // with freeBytes: the block size reported with it
    qint64 freeFiles = -1; // when not negative, how many more files every folder may take
    // Progress as the build reported it: the begin's total, then each page written, and
    // every step of every stage in the log.
    QList<qint64> progressSteps;
    QList<std::pair<host::ProgressStage, qint64>> progressLog;
    qint64 progressTotal = -1;
    bool progressOpen = false;
    qint64 cancelAtPage = -1; // the user presses Cancel once this page is written
    // Runs inside every progress step, before the answer; false presses Cancel.
    std::function<bool(host::ProgressStage stage, qint64 done, qint64 total)> whileProgress;
    QStringList listed; // every folder read through listFolder(), in order
    // Runs inside every message box, before it is answered: lets a test look at the
    // window while the box is open.
    std::function<void(const Shown &)> whileShown;
    // Returns an error text to make readFile() of that path fail, as for a user who may not
    // read it (tests run as root, who may).
    std::function<QString(const QString &path)> readFault;
};

// The system's error whose text this is, as the disk would give it.
shared::Error systemErrorReading(const QString &text);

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
