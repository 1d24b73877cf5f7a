#pragma once

#include "host/Host.h"

#include <QStringView>

#include <functional>

// The real file-system side of the host, in plain Qt Core and POSIX so that failures
// come back with the system's own reason.
namespace host {

// Writes the pieces one after the other into a hidden temporary file beside path, syncs it
// and renames it over path. Any failure removes the temporary file and leaves path as it was.
shared::Error replaceFileAtomically(const QString &path,
                                    std::initializer_list<QByteArrayView> pieces);
// The same, with a last check just before the rename: a failing one leaves path as it was.
// With mustBeNew the rename never replaces a file that appeared at path meanwhile.
shared::Error replaceFileAtomically(const QString &path,
                                    std::initializer_list<QByteArrayView> pieces,
                                    const std::function<shared::Error()> &beforeRename,
                                    bool mustBeNew = false);

// True for the hidden name under which a staging or replaceFileAtomically() writes a new
// target before renaming it: "." target ".tmp-" and eight random letters or digits. One that
// is still there was left by a write that never finished.
bool isUnfinishedReplacement(QStringView entryName, QStringView target);

// The disk steps of a staging, for a test to make one fail or to stop at.
enum class StagingStep { Write, Sync, Rename };

// Implements the file-system operations of Host for real; dialogs stay abstract.
class DiskHost : public Host
{
public:
    [[nodiscard]] QString applicationDirectory() const override;
    FolderListing listFolder(const QString &path) override;
    bool isDirectory(const QString &path) override;
    shared::Error createDirectory(const QString &path) override;
    shared::Error removeFile(const QString &path) override;
    QString resolveLinks(const QString &path) override;
    shared::Error replaceFile(const QString &path, const QByteArray &bytes,
                              const FileIdentity &expected) override;
    Moved moveAside(const QString &path, const QString &suffix) override;
    FileContent readFile(const QString &path,
                         shared::FileUse use = shared::FileUse::Template) override;
    std::unique_ptr<PageStaging>
    stagePages(const QString &folder,
               const std::function<bool(QStringView name)> &isOwnName) override;
    FreeSpace freeSpace(const QString &folder) override;
    CommitRecovery
    finishStoppedCommit(const QString &folder,
                        const std::function<bool(QStringView name)> &isOwnName) override;

    // Runs before each step of a staging: writing a staged file, making each durable, each
    // rename. An error makes that step fail with it as the reason. Nothing here.
    virtual shared::Error beforeStagingStep(StagingStep step, const QString &name);
};

} // namespace host
