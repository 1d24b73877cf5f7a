/*
 * Checks the host's file system on real folders: staging and committing pages, replacing a file
 * that was read before, reading, listing and free space. Tests call it through m_disk, which
 * init() points at the TestHost member. A page is first staged under a hidden temporary name and
 * takes its real name at commit(); writeOne() does both steps in one call. Tests that need a full
 * disk, an exact size or ACLs mount a small tmpfs inside the temporary folder, and skip where that
 * cannot be done. File names that are not UTF-8 are made and checked as raw bytes.
 */
#include "host/Disk.h"
#include "host/FileSteps.h"

#include "shared/FileNames.h"

#include "Acls.h"
#include "InChild.h"
#include "RootOnly.h"
#include "TestFiles.h"
#include "TestHost.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// Lets a FileUse travel through a test-data column, whose values are stored by meta type.
Q_DECLARE_METATYPE(shared::FileUse)

namespace {

// Makes empty files. A failure ends the whole run through qFatal(), since a QVERIFY here would
// return from this helper alone and let the test go on without its files.
void makeFilesIn(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        QFile file(folder + "/" + name);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(file.fileName()));
    }
}

mode_t modeOf(const QString &path)
{
    // Zeroed first, so a path that stat() cannot read gives mode 0. stat() follows links, so for a
    // link this is the mode of its target.
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // Drops the file-type bits and keeps the permissions with setuid, setgid and sticky.
    return info.st_mode & 07777;
}

// The listing's names in byte order, to compare with a list.
QStringList sortedNames(const host::FolderListing &listing)
{
    QStringList names;
    for (qsizetype i = 0; i < listing.size(); ++i)
        names.append(listing.name(i));
    names.sort();
    return names;
}

// The name filter for stagePages() that takes every name as one of the caller's own pages;
// removesOnlyOwnLeftovers() passes a narrower one.
bool anyName(QStringView)
{
    return true;
}

} // namespace

class TestDisk : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stagedFilesAppearOnlyOnCommit();
    void replacementKeepsThePermissions();
    void failedRenameLeavesNoTrace();
    void replacesOnlyTheFileThatWasRead_data();
    void replacesOnlyTheFileThatWasRead();
    void fullDiskKeepsTheEarlierFile();
    void replacedFileKeepsItsGroup_data();
    void replacedFileKeepsItsGroup();
    void replacedFileKeepsItsAccessAcl_data();
    void replacedFileKeepsItsAccessAcl();
    void discardAndDestructionRemoveStagedFiles();
    void removesOnlyOwnLeftovers();
    void reportsFreeSpace();
    void readsEveryByte();
    void reportsWhyAFileCannotBeRead();
    void refusedReadsCarryTheirCode_data();
    void refusedReadsCarryTheirCode();
    void listsEntriesAndTellsFolders();
    void folderListingTellsWhatEachEntryIs();
    void namesThatAreNotUtf8KeepTheirBytes();
    void applicationDirectoryHoldsTheExecutable();

private:
    // Stages one file and commits it.
    shared::Result<host::CommitStatus> writeOne(const QString &folder, const QString &name,
                                                const QByteArray &text);

    std::unique_ptr<QTemporaryDir> m_dir;
    // Points at m_host and does not own it.
    host::FileSystem *m_disk = nullptr;
    TestHost m_host;
};

// Each test and each data row starts in an empty folder; the one before is deleted by the
// assignment.
void TestDisk::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_disk = &m_host;
}

// An error in staging is returned as it is, without a commit. The staging object ends with this
// call, so a failed write also takes its temporary file with it.
shared::Result<host::CommitStatus> TestDisk::writeOne(const QString &folder, const QString &name,
                                                      const QByteArray &text)
{
    const auto staging = m_disk->stagePages(folder, anyName, {});
    const shared::Error staged = staging->stage(name, {text});
    if (!staged.ok())
        return staged;
    return staging->commit({});
}

void TestDisk::stagedFilesAppearOnlyOnCommit()
{
    const auto staging = m_disk->stagePages(m_dir->path(), anyName, {});
    // The pieces are joined without anything between them, and bytes that are not UTF-8 must come
    // through unchanged. An empty list of pieces, as for page2.html, makes an empty file.
    QVERIFY(staging->stage("page1.html", {"<p>\x80\xff</p>", "\r\n"}).ok());
    QVERIFY(staging->stage("page2.html", {}).ok());
    const QStringList hidden = entriesOf(m_dir->path());
    QCOMPARE(hidden.size(), 2);
    // Until the commit the folder holds one temporary entry per page, and none under the real
    // names.
    QVERIFY(host::isUnfinishedReplacement(hidden.at(0), u"page1.html"));
    QVERIFY(host::isUnfinishedReplacement(hidden.at(1), u"page2.html"));

    const shared::Result<host::CommitStatus> committed = staging->commit({});
    QVERIFY(committed.ok());
    QCOMPARE(committed.value().replaced, 2);
    QCOMPARE(entriesOf(m_dir->path()), (QStringList {"page1.html", "page2.html"}));
    QCOMPARE(fileBytes(m_dir->filePath("page1.html")), QByteArray("<p>\x80\xff</p>\r\n"));
    QCOMPARE(fileBytes(m_dir->filePath("page2.html")), QByteArray());
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow);
    // A new page gets the mode of an ordinarily created file: 0644 with a umask of 022.
    QCOMPARE(modeOf(m_dir->filePath("page1.html")), mode_t(0666 & ~umaskNow));
}

void TestDisk::replacementKeepsThePermissions()
{
    const QString path = m_dir->filePath("page1.html");
    QVERIFY(writeOne(m_dir->path(), "page1.html", "old").ok());
    // A mode that a new file would not get under the common umask 022, so finding it afterwards
    // shows that it was carried over.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(writeOne(m_dir->path(), "page1.html", "new").ok());
    QCOMPARE(modeOf(path), mode_t(0640));
    QCOMPARE(fileBytes(path), QByteArray("new"));
}

void TestDisk::failedRenameLeavesNoTrace()
{
    const QString path = m_dir->filePath("page1.html");
    QVERIFY(QDir(m_dir->path()).mkdir("page1.html")); // a folder where the page should go
    const shared::Result<host::CommitStatus> status = writeOne(m_dir->path(), "page1.html", "text");
    QVERIFY(!status.ok());
    QVERIFY(status.error().inTheWay()); // seen first
    QCOMPARE(shared::messages::reason(status.error()),
             QString("a folder of that name is in its place"));
    // The result carries its value beside the error, so the caller can tell which page failed and
    // how many were replaced before it.
    QCOMPARE(status.value().failedName, QString("page1.html"));
    QCOMPARE(status.value().replaced, 0);
    // The single entry is the folder itself; the staged file is gone.
    QCOMPARE(entriesOf(m_dir->path()), QStringList {"page1.html"});
    QVERIFY(QFileInfo(path).isDir());
}

void TestDisk::replacesOnlyTheFileThatWasRead_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("nothing") << "";
    QTest::newRow("another file renamed over it") << "file";
    QTest::newRow("a link put in its place") << "link";
    QTest::newRow("a file where there was none") << "new";
}

// Between the read and the replacement, the name may come to stand for something else;
// that is left as it is.
void TestDisk::replacesOnlyTheFileThatWasRead()
{
    QFETCH(QString, meanwhile);
    const QString path = m_dir->filePath("Gallery.ini");
    const QByteArray name = QFile::encodeName(path);
    // The target of the link in the "link" row. Its bytes are checked at the end in each row, to
    // show that nothing was written through the link.
    const QString victim = m_dir->filePath("victim");
    QVERIFY(rawnames::makeFile(QFile::encodeName(victim), "someone's"));
    // The "new" row starts without the file, so the read fails there.
    if (meanwhile != "new") {
        QVERIFY(rawnames::makeFile(name, "[Rows]\r\nRows=1\r\n"));
        QVERIFY(::chmod(name.constData(), 0640) == 0);
    }
    const shared::Result<host::FileContent> read
        = m_disk->readFile(path, shared::FileUse::Settings);
    QCOMPARE(read.ok(), meanwhile != "new");

    QByteArray expected = "[Rows]\r\nRows=2\r\n";
    if (meanwhile == "file") {
        QVERIFY(rawnames::makeFile(name + ".other", "other"));
        // The rename puts a different file under the same name, so comparing names would not
        // notice the change; the identity taken at the read must.
        QVERIFY(::rename((name + ".other").constData(), name.constData()) == 0);
        expected = "other";
    } else if (meanwhile == "link") {
        QVERIFY(::unlink(name.constData()) == 0);
        QVERIFY(::symlink(QFile::encodeName(victim).constData(), name.constData()) == 0);
        expected = "someone's";
    } else if (meanwhile == "new") {
        QVERIFY(rawnames::makeFile(name, "made meanwhile"));
        expected = "made meanwhile";
    }

    // After the failed read in the "new" row, the identity stands for "there was no file", so a
    // file that has appeared since must be kept.
    const shared::Error replaced
        = m_disk->replaceFile(path, "[Rows]\r\nRows=2\r\n", read.value().identity);
    QCOMPARE(replaced.ok(), meanwhile.isEmpty());
    QCOMPARE(fileBytes(path), expected);
    QCOMPARE(fileBytes(victim), QByteArray("someone's"));
    // The link must still be a link: a refused replacement neither follows it nor takes its place.
    QCOMPARE(QFileInfo(path).isSymLink(), meanwhile == "link");
    if (meanwhile.isEmpty())
        QCOMPARE(modeOf(path), mode_t(0640));
    // Refused or not, the replacement leaves no temporary file behind.
    const QStringList left = entriesOf(m_dir->path());
    QVERIFY2(left.filter(".tmp-").isEmpty(), qPrintable(left.join(u' ')));
}

void TestDisk::fullDiskKeepsTheEarlierFile()
{
    const QString mountPoint = m_dir->filePath("disk");
    QVERIFY(QDir(m_dir->path()).mkdir("disk"));
    // The size is in KiB. With pages of 4 KiB the earlier file takes 20480 of the 49152 bytes and
    // leaves 28672, too few for the 40000 to come.
    MOUNT_OR_SKIP(mounts::mountTinyTmpfs(mountPoint, 48));
    // Unmounts on an early return from a failed check as well, so that the temporary folder can be
    // deleted afterwards.
    auto cleanup = qScopeGuard([&] { mounts::unmount(mountPoint); });

    const QString path = mountPoint + "/page1.html";
    const QByteArray earlier(20000, 'e');
    QVERIFY(writeOne(mountPoint, "page1.html", earlier).ok());

    // Larger than what is left, but smaller than the disk: part of it fits.
    const shared::Result<host::CommitStatus> status
        = writeOne(mountPoint, "page1.html", QByteArray(40000, 'n'));
    QVERIFY(!status.ok());
    QCOMPARE(status.error(), shared::Error::system(ENOSPC));
    QCOMPARE(fileBytes(path), earlier);
    // The part that did fit was in a staged file, and that has been removed.
    QCOMPARE(entriesOf(mountPoint), QStringList {"page1.html"});
}

void TestDisk::replacedFileKeepsItsGroup_data()
{
    QTest::addColumn<bool>("asRoot"); // else a user who is not in the file's group
    QTest::newRow("by root") << true;
    QTest::newRow("by a user outside the group") << false;
}

// The settings file, shared through its group, stays so; a group the user may not give it
// becomes theirs, and the save goes through all the same.
void TestDisk::replacedFileKeepsItsGroup()
{
    QFETCH(bool, asRoot);
    // Giving a file to another owner or to a group one is not in takes root.
    ROOT_OR_SKIP(::geteuid() == 0, "making files of other groups");
    constexpr uid_t User = 4242;
    constexpr gid_t Group = 4344;
    const QString path = m_dir->filePath("Gallery.ini");
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(rawnames::makeFile(name, "[Rows]\r\nRows=1\r\n"));
    // QTemporaryDir makes its folder for its owner alone. The user of the second row has to enter
    // it and create the replacement there, so the folder is opened and handed over before the
    // save.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    QVERIFY(::chown(QFile::encodeName(m_dir->path()).constData(), asRoot ? 0 : User, 0) == 0);
    QVERIFY(::chown(name.constData(), asRoot ? 0 : User, Group) == 0);
    QVERIFY(::chmod(name.constData(), 0640) == 0);

    // Reads and replaces in one go, so both happen as the same user. The outcome is given as text,
    // to have one type whether it runs here or through inchild::run().
    auto save = [&] {
        const shared::Result<host::FileContent> read
            = m_disk->readFile(path, shared::FileUse::Settings);
        const shared::Error saved
            = m_disk->replaceFile(path, "[Rows]\r\nRows=2\r\n", read.value().identity);
        return QByteArray(read.ok() && saved.ok() ? "saved" : "failed");
    };
    const auto outcome = asRoot
        ? std::optional(save())
        : inchild::run([] { return inchild::becomeUser(User, User); }, save);
    QCOMPARE(outcome, std::optional(QByteArray("saved")));

    QCOMPARE(fileBytes(path), QByteArray("[Rows]\r\nRows=2\r\n"));
    struct stat info = {};
    QVERIFY(::stat(name.constData(), &info) == 0);
    // Root can give the new file group 4344. User 4242 is not in that group, so the file ends up
    // with that user's own group, 4242.
    QCOMPARE(info.st_gid, asRoot ? Group : gid_t(User));
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
}

void TestDisk::replacedFileKeepsItsAccessAcl_data()
{
    QTest::addColumn<bool>("ownAcl"); // else it has none, only its mode
    QTest::newRow("its own ACL") << true;
    QTest::newRow("none, in a folder with a default ACL") << false;
}

// The settings file shared with another user through its ACL stays so; one without an ACL
// does not take the folder's default one.
void TestDisk::replacedFileKeepsItsAccessAcl()
{
    QFETCH(bool, ownAcl);
    const QString mountPoint = m_dir->filePath("disk");
    QVERIFY(QDir(m_dir->path()).mkdir("disk"));
    MOUNT_OR_SKIP(mounts::mountTinyTmpfs(mountPoint, 256)); // a file system that keeps ACLs
    auto cleanup = qScopeGuard([&] { mounts::unmount(mountPoint); });
    const QString path = mountPoint + "/Gallery.ini";
    // Made before the folder gets its default ACL, so the file does not inherit it. The
    // replacement is created afterwards and would, unless the code under test takes it off.
    QVERIFY(rawnames::makeFile(QFile::encodeName(path), "[Rows]\r\nRows=1\r\n"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    ROOT_OR_SKIP(acls::set(mountPoint, acls::Default,
                           {{acls::UserObj, 7},
                            {acls::User, 6, 4242},
                            {acls::GroupObj, 5},
                            {acls::Mask, 7},
                            {acls::Other, 5}}),
                 "an ACL on tmpfs");
    if (ownAcl) {
        // User 4243 may read, and the mask of 4 lets that through; the file's own group gets
        // nothing.
        QVERIFY(acls::set(path, acls::Access,
                          {{acls::UserObj, 6},
                           {acls::User, 4, 4243},
                           {acls::GroupObj, 0},
                           {acls::Mask, 4},
                           {acls::Other, 0}}));
    }
    // Both are read after the ACL is set, because that changes the mode: the group bits then show
    // the mask, and 0600 becomes 0640.
    const QByteArray acl = acls::accessOf(path);
    const mode_t mode = modeOf(path);

    const shared::Result<host::FileContent> read
        = m_disk->readFile(path, shared::FileUse::Settings);
    QVERIFY(m_disk->replaceFile(path, "[Rows]\r\nRows=2\r\n", read.value().identity).ok());

    QCOMPARE(fileBytes(path), QByteArray("[Rows]\r\nRows=2\r\n"));
    // The readable form is compared first, so that a failure shows which entry differs; the raw
    // bytes follow.
    QCOMPARE(acls::text(acls::accessOf(path)),
             ownAcl ? QString("user::rw-,user:4243:r--,group::---,mask::r--,other::---")
                    : QString());
    QCOMPARE(acls::accessOf(path), acl);
    QCOMPARE(modeOf(path), mode);
}

void TestDisk::discardAndDestructionRemoveStagedFiles()
{
    {
        const auto staging = m_disk->stagePages(m_dir->path(), anyName, {});
        QVERIFY(staging->stage("page1.html", {"a"}).ok());
        // Discarding removes the staged file but leaves the object usable. The page staged after
        // it is left without a commit, for the destructor to remove at the end of the block.
        staging->discard();
        QCOMPARE(entriesOf(m_dir->path()), QStringList());
        QVERIFY(staging->stage("page1.html", {"b"}).ok());
    }
    QCOMPARE(entriesOf(m_dir->path()), QStringList());
}

void TestDisk::removesOnlyOwnLeftovers()
{
    // A leftover is a dot, a page name, ".tmp-" and eight lower-case letters or digits.
    const QStringList leftovers {".page1.html.tmp-a1b2c3d4", ".page12.html.tmp-zzzzzzzz"};
    // Each of the first four misses one condition: the ending is too short, the filter does not
    // know notes.txt, the leading dot is missing, the ending is in capitals. The last is an
    // ordinary file.
    const QStringList others {".page1.html.tmp-short", ".notes.txt.tmp-a1b2c3d4",
                              "page1.html.tmp-a1b2c3d4", ".page1.html.tmp-A1B2C3D4", "notes.txt"};
    makeFilesIn(m_dir->path(), leftovers + others);
    // Opening a staging does the clean-up by itself; nothing is staged or committed here.
    m_disk->stagePages(m_dir->path(), [](QStringView name) { return name.startsWith(u"page"); },
                       {});
    QStringList expected = others;
    expected.sort();
    QCOMPARE(entriesOf(m_dir->path()), expected);
}

void TestDisk::reportsFreeSpace()
{
    const QString mountPoint = m_dir->filePath("disk");
    QVERIFY(QDir(m_dir->path()).mkdir("disk"));
    MOUNT_OR_SKIP(mounts::mountTinyTmpfs(mountPoint, 256));
    auto cleanup = qScopeGuard([&] { mounts::unmount(mountPoint); });
    // The space of the folder a staging holds.
    const auto freeSpace = [&](const QString &folder) {
        // The staging is made for this one question and goes away with it. A missing folder does
        // not stop it from being made; the error comes from freeSpace().
        return m_disk->stagePages(folder, anyName, {})->freeSpace();
    };
    const shared::Result<host::FreeSpace> before = freeSpace(mountPoint);
    QVERIFY(before.ok());
    QCOMPARE(before.value().bytes, 256 * 1024);
    // 100 KiB fills whole 4 KiB pages, so the space left is exactly 256 - 100 = 156 KiB.
    QVERIFY(writeOne(mountPoint, "page1.html", QByteArray(qsizetype(100) * 1024, 'x')).ok());
    QCOMPARE(freeSpace(mountPoint).value().bytes, 156 * 1024);
    QVERIFY(!freeSpace(m_dir->filePath("missing")).ok());
}

void TestDisk::readsEveryByte()
{
    // The length is given because the zero byte would otherwise end the text. Ten bytes are
    // written out; the eleventh is the literal's closing zero.
    const QByteArray bytes("a\r\nb\nc\td\x00\xfe", 11);
    const QString path = m_dir->filePath("t.html");
    QVERIFY(writeBytes(path, bytes));
    const shared::Result<host::FileContent> content = m_disk->readFile(path);
    QVERIFY(content.ok());
    QCOMPARE(content.value().bytes, bytes);
}

void TestDisk::reportsWhyAFileCannotBeRead()
{
    const shared::Result<host::FileContent> missing
        = m_disk->readFile(m_dir->filePath("none.html"));
    QVERIFY(!missing.ok());
    QCOMPARE(missing.error(), shared::Error::system(ENOENT));
    // A folder exists but cannot be read as a file, so it has to fail too.
    QVERIFY(!m_disk->readFile(m_dir->path()).ok());
}

void TestDisk::refusedReadsCarryTheirCode_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<shared::FileUse>("use");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    using Code = shared::Error::Code;
    QTest::newRow("missing") << "missing" << shared::FileUse::Template << int(Code::System)
                             << reasonOf(ENOENT);
    QTest::newRow("folder") << "folder" << shared::FileUse::Template << int(Code::NotARegularFile)
                            << "It is a folder, not a file.";
    QTest::newRow("pipe") << "pipe" << shared::FileUse::Settings << int(Code::NotARegularFile)
                          << "It is a named pipe, not a regular file.";
    // An absolute path, which the test uses as it stands; the other names are taken inside the
    // temporary folder.
    QTest::newRow("device") << "/dev/null" << shared::FileUse::Template
                            << int(Code::NotARegularFile) << "It is a device, not a regular file.";
    // One byte above the limit. Rounded, both sizes read 1 MiB, so the message needs the exact
    // bytes to make sense.
    QTest::newRow("too large for settings")
        << "large" << shared::FileUse::Settings << int(Code::TooLarge)
        << "It is 1 MiB (1048577 bytes); a settings file can be at most 1 MiB (1048576 bytes).";
}

// The reason travels as a code and reads as the user has always seen it.
void TestDisk::refusedReadsCarryTheirCode()
{
    QFETCH(QString, what);
    QFETCH(shared::FileUse, use);
    QFETCH(int, code);
    QFETCH(QString, text);
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    // Nothing writes to this pipe, so a plain blocking open for reading would hang the test; the
    // read has to refuse it without waiting.
    QVERIFY(::mkfifo(QFile::encodeName(m_dir->filePath("pipe")).constData(), 0600) == 0);
    {
        // The block closes the file before it is read. resize() sets the length without any data
        // being written.
        QFile large(m_dir->filePath("large"));
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(shared::MaxSettingsBytes + 1));
    }

    const QString path = what.startsWith('/') ? what : m_dir->filePath(what);
    const shared::Result<host::FileContent> content = m_disk->readFile(path, use);
    QCOMPARE(int(content.error().code), code);
    QCOMPARE(shared::messages::reason(content.error()), text);
    // The flag tells a file that is not there from one that is there but was refused.
    QCOMPARE(content.value().missing, what == "missing");
}

void TestDisk::listsEntriesAndTellsFolders()
{
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    makeFilesIn(m_dir->path(), {"file"});
    QCOMPARE(sortedNames(m_disk->listFolder(m_dir->path() + "/").value()),
             (QStringList {"file", "folder"}));
    QVERIFY(m_disk->isDirectory(m_dir->filePath("folder")));
    QVERIFY(!m_disk->isDirectory(m_dir->filePath("file")));
    QVERIFY(!m_disk->listFolder(m_dir->filePath("missing")).ok());
}

void TestDisk::folderListingTellsWhatEachEntryIs()
{
    const QByteArray base = QFile::encodeName(m_dir->path()) + '/';
    // Removes the tree by raw bytes, because one of the names in it is not UTF-8.
    auto removeAll = qScopeGuard([&] { rawnames::removeTree(QFile::encodeName(m_dir->path())); });
    QVERIFY(rawnames::makeFolder(base + "folder"));
    QVERIFY(rawnames::makeFile(base + "file"));
    QVERIFY(rawnames::makeFile(base + "n\xe9"));
    // The targets are relative, so they are looked up in the folder that holds the link.
    QVERIFY(::symlink("folder", base + "to folder") == 0);
    QVERIFY(::symlink("file", base + "to file") == 0);
    QVERIFY(::symlink("missing", base + "broken") == 0);
    QVERIFY(::mkfifo(base + "pipe", 0644) == 0);

    const shared::Result<host::FolderListing> listed = m_disk->listFolder(m_dir->path());
    QVERIFY(listed.ok());
    const host::FolderListing &listing = listed.value();
    QMap<QString, QPair<bool, bool>> kinds; // name: (directory, regular file)
    for (qsizetype i = 0; i < listing.size(); ++i) {
        // Turning the decoded name back into bytes must give the name as it is on disk, also for
        // the one that is not UTF-8.
        QCOMPARE(shared::encodeFileName(listing.name(i)), listing.rawName(i).toByteArray());
        kinds.insert(listing.name(i), {listing.isDirectory(i), listing.isRegularFile(i)});
    }
    // Links count as what they lead to. A broken link and a pipe are neither a directory nor a
    // regular file.
    const QMap<QString, QPair<bool, bool>> expected {
        {"folder", {true, false}},
        {"file", {false, true}},
        {shared::decodeFileName("n\xe9"), {false, true}},
        {"to folder", {true, false}},
        {"to file", {false, true}},
        {"broken", {false, false}},
        {"pipe", {false, false}}};
    QCOMPARE(kinds, expected);
    // The map keeps one entry per name, so a name listed twice would show up here and not in the
    // comparison above.
    QCOMPARE(listing.size(), expected.size()); // "." and ".." left out

    const shared::Result<host::FolderListing> missing
        = m_disk->listFolder(m_dir->filePath("missing"));
    QCOMPARE(missing.error(), shared::Error::system(ENOENT));
    // On an error the value is an empty listing, which can be walked without a check.
    QCOMPARE(missing.value().size(), 0);
}

void TestDisk::namesThatAreNotUtf8KeepTheirBytes()
{
    const QByteArray base = QFile::encodeName(m_dir->path());
    auto removeAll = qScopeGuard([&] { rawnames::removeTree(base); });
    const QString folder = shared::decodeFileName(base + "/d\xe9");
    const QString page = shared::decodeFileName(base + "/d\xe9/p\xff.html");

    QVERIFY(m_disk->createDirectory(folder).ok());
    // The empty identity says that no file is expected under the name, so this creates one.
    QVERIFY(m_disk->replaceFile(page, "x", {}).ok());
    QCOMPARE(rawnames::fileBytes(base + "/d\xe9/p\xff.html"), QByteArray("x"));
    QVERIFY(m_disk->isDirectory(folder));
    QVERIFY(!m_disk->isDirectory(page));
    // Differs from the folder made above in one byte, E8 for E9. A decoding that put the same sign
    // for both would find a folder here.
    QVERIFY(!m_disk->isDirectory(shared::decodeFileName(base + "/d\xe8")));

    QCOMPARE(sortedNames(m_disk->listFolder(folder + "/").value()),
             (QStringList {shared::decodeFileName("p\xff.html")}));
}

void TestDisk::applicationDirectoryHoldsTheExecutable()
{
    const QString folder = host::programFolder();
    QCOMPARE(folder, QCoreApplication::applicationDirPath());
    // Holds as long as the test program is built under the name tst_disk.
    QVERIFY(QFileInfo::exists(folder + "/tst_disk"));
}

// Creates a QCoreApplication, which applicationDirPath() needs, and does without a display.
QTEST_GUILESS_MAIN(TestDisk)
#include "tst_disk.moc"
