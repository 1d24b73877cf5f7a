#pragma once

#include "shared/DiskError.h"

#include <QString>

// Every text the program shows in a message box, in one place.
namespace shared::messages {

struct Message
{
    QString text;
    QString title;
};

// Generate
Message galleryExists(const QString &galleryName);
Message galleryCreated(const QString &galleryFolder);
Message galleryNotCreated();
Message noPictureFolderYet();
Message unusableGalleryName(const QString &galleryName);
Message applicationFolderUnknown();
Message applicationFolderUnreadable(const QString &folder, const QString &reason);
Message fileInTheWay(const QString &path);
Message galleryFolderNotCreated(const QString &folder, const QString &reason);
Message applicationFolderNotWritable(const QString &applicationFolder, const QString &folder,
                                     const QString &reason);
// earlierGallery: the folder was there before this Generate, so there is a gallery to keep.
Message galleryTooLarge(const QString &galleryFolder, qint64 needed, qint64 free,
                        bool earlierGallery);
Message tooManyFiles(const QString &galleryFolder, qint64 needed, qint64 free, bool earlierGallery);
Message pageTooLarge(qint64 page, qint64 bytes);
Message tooManyPages(qint64 pages);
Message freeSpaceUnknown(const QString &galleryFolder, const QString &reason);
Message galleryBusy(const QString &galleryFolder);
Message galleryFolderNotOpened(const QString &galleryFolder, const QString &reason);
Message pageInTheWay(const QString &path, const QString &obstacle, bool earlierGallery);
// What keeps page (a name in galleryFolder) from being replaced (Error::inTheWay()): something
// on its name as pageInTheWay says, a mark on the gallery folder, or another user's page.
Message cannotReplace(const QString &galleryFolder, const QString &page,
                      const shared::Error &obstacle, bool earlierGallery);
Message pageNotWritten(const QString &path, const QString &reason, bool earlierGallery);
Message outOfMemory(qint64 page, bool earlierGallery);
Message buildCancelled(bool earlierGallery);
Message pagesNotSaved(const QString &galleryFolder, const QString &reason, bool earlierGallery);
Message pageNotPutInPlace(const QString &path, const QString &reason, qsizetype replaced,
                          bool earlierGallery);
Message folderNotSaved(const QString &galleryFolder, const QString &reason);
// A rename after the first failed: the later pages stay staged for the recovery.
Message pagesKeptToPutInPlace(const QString &path, const QString &reason, qsizetype replaced,
                              qsizetype kept);
// A replacement stopped after it was committed: finished now, pages put in place.
Message galleryCompleted(const QString &galleryName, qsizetype pages);
// Its record refused (nothing renamed), or a rename that failed again (failedPath not empty),
// or no way to hold the folder; left: pages still staged.
Message galleryNotCompleted(const QString &galleryName, const QString &recordPath, bool refused,
                            const QString &failedPath, const QString &reason, qsizetype left);
QString writingPage(qint64 page, qint64 totalPages);
QString savingToDisk(qint64 saved, qint64 totalPages);
QString puttingPageInPlace(qint64 page, qint64 totalPages);
// What stands on a page's name that the new page cannot replace.
QString folderInTheWay();
QString unchangeableFileInTheWay();
QString folderAppendOnly();
QString folderImmutable();
QString othersFileInTheWay(quint32 owner);
// Sentences added to a closing message: replaced pages that could not keep their group (the
// first one's) or their access ACL, and staged files that could not be removed again.
QString groupsNotKept(qsizetype pages, quint32 group);
QString aclsNotKept(qsizetype pages);
QString stagedFilesLeft(qsizetype files, const QString &reason);

// Preview in Browser and Open Folder
// A refusal of Generate's, when it stopped a preview.
Message previewRefused(Message refusal);
Message noPictureFolderForPreview();
Message previewInsideProgramFolder(const QString &previewFolder, const QString &programFolder);
// A folder of the preview's own (kvx-vellomar, preview, the gallery's) that is not written to.
Message previewFolderIsLink(const QString &folder);
Message previewFolderInTheWay(const QString &folder);
Message previewFolderOfOthers(const QString &folder, quint32 owner);
Message previewFolderOpenToOthers(const QString &folder);
// The cache folder that holds them (or, while it is not there, the folder it is made in).
Message cacheFolderOfOthers(const QString &folder, quint32 owner);
Message cacheFolderOpenToOthers(const QString &folder);
Message browserNotStarted(const QString &firstPage);
Message fileManagerNotStarted(const QString &folder);

// Setup
Message pictureFolderUnreadable(const QString &folder, const QString &reason);
Message templateUnreadable(const QString &path, const QString &reason);
Message settingsNotSaved(const QString &path, const QString &reason);
Message settingsSetAside(const QString &path, const QString &keptAs);
Message settingsNotRead(const QString &path, const QString &reason);
// A save found the settings file unfit to replace (reason as for settingsNotRead).
Message settingsNotSavedToFile(const QString &path, const QString &reason);
// A value that would make the settings file larger than a settings file can be.
Message settingTooLarge(const QString &section, const QString &key, const QString &path,
                        qint64 fileSize, qint64 limit);
// Reason: a regular file that is not one, as a settings file.
QString notASettingsFile();
QString settingsFileChanged();

// Why the disk refused, as the messages above show it after "could not be read:" and the like.
QString reason(const shared::Error &error);

// Reasons a file is not read, shown after "could not be read:"
QString notARegularFile(shared::FileKind kind);
QString fileTooLarge(qint64 size, shared::FileUse use);
QString notEnoughMemoryToRead(qint64 size);

} // namespace shared::messages
