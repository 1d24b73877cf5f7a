/*
 * Exercises setup::IniSettingsStore on real files in a temporary folder, with the message boxes it
 * raises collected in m_host.shown. A test typically puts bytes at m_file, opens a store on that
 * path, calls WriteSetting and then judges the file's bytes, its stamp or snapshot, and the titles
 * told. What was saved is read back through a second store, because the one that wrote can answer
 * from what it remembers. The tests share m_dir, m_host and m_file, which init() sets anew before
 * each run. Concurrent saves are tested with forked processes and a thread, coordinated by pipes
 * and by flock() on the settings folder.
 */
#include "setup/SettingsStore.h"

#include "shared/FileNames.h"

#include "RootOnly.h"
#include "TestHost.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using setup::IniSettingsStore;

namespace {

// Lets a table give a path as raw bytes, such as "/caf\xe9/", which is not valid UTF-8. It uses
// the same decoding that shared::encodeFileName reverses in valuesComeBackExactly.
QString bytesName(QByteArrayView bytes)
{
    return shared::decodeFileName(bytes);
}

// What changes whenever the file is written: a replacement is a new file.
struct FileStamp
{
    // Tells a replaced file from the old one even when both were written within the same clock
    // tick.
    ino_t inode = 0;
    timespec modified {};
    // Compared field by field, because timespec has no equality operator of its own.
    bool operator==(const FileStamp &other) const
    {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec
            && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// Follows links, so for a linked settings file this is the stamp of the target. A path that cannot
// be looked up gives a stamp of zeros, and two such stamps compare equal.
FileStamp stampOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_ino, info.st_mtim};
}

// Everything about an entry that a write could change, links not followed; the bytes only
// for a regular file (a device or a pipe is never read by the test).
struct Snapshot
{
    mode_t mode = 0;
    ino_t inode = 0;
    dev_t rdev = 0;
    off_t size = 0;
    QByteArray bytes;
    QStringList entries; // of a folder
    bool operator==(const Snapshot &) const = default;
};

// Uses lstat, so a link is described as a link and its target needs a snapshot of its own. An
// absent entry gives the default Snapshot, so "absent before and after" compares as unchanged.
Snapshot snapshotOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    Snapshot snapshot {info.st_mode, info.st_ino, info.st_rdev, info.st_size, {}, {}};
    // Opening a named pipe for reading blocks until a writer comes, and a device may have no end,
    // so only regular files are read.
    if (S_ISREG(info.st_mode))
        snapshot.bytes = rawnames::fileBytes(QFile::encodeName(path));
    // The System flag makes QDir list pipes, devices and broken links too, so a stray entry of
    // such a kind is seen as well.
    if (S_ISDIR(info.st_mode))
        snapshot.entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    return snapshot;
}

// QCOMPARE finds this by argument-dependent lookup and prints its text when two snapshots differ.
// QTest frees the result with delete[], which is why it comes from qstrdup.
char *toString(const Snapshot &snapshot)
{
    // The bytes and the entries go in by one two-argument arg() call. Percent-encoded bytes can
    // hold text such as "%5B", and a further arg() call after them would take its "%5" for the
    // place of the entries.
    return qstrdup(QStringLiteral("mode %1 inode %2 size %3 bytes %4 entries %5")
                       .arg(snapshot.mode, 0, 8)
                       .arg(snapshot.inode)
                       .arg(snapshot.size)
                       .arg(QString::fromLatin1(snapshot.bytes.left(40).toPercentEncoding()),
                            snapshot.entries.join(u','))
                       .toLocal8Bit()
                       .constData());
}

// How the settings file stops being one that may be replaced while a store is open on it. The last
// kind differs: the file stays fit and the value is what cannot be saved.
enum class Unfit {
    LinkToLargeFile,
    LinkToDevice,
    LinkToNamedPipe,
    FolderInItsPlace,
    Unreadable,
    EditedIntoGarbage,
    ValueOverTheLimit
};

// What the settings file is when the program starts.
enum class AtStartUp { Absent, LinkToNamedPipe, Unreadable, LinkToLargeFile };

} // namespace

// Lets these types travel through QVariant, which is how QTest keeps the columns of a data table
// between addColumn and QFETCH.
Q_DECLARE_METATYPE(Unfit)
Q_DECLARE_METATYPE(AtStartUp)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void valuesComeBackExactly_data();
    void valuesComeBackExactly();
    void neverWrittenAndEmptyReadTheSame();
    void everyWriteReachesTheFileAtOnce();
    void readsWhatAPersonWrites_data();
    void readsWhatAPersonWrites();
    void oneWriteChangesOnlyItsLine_data();
    void oneWriteChangesOnlyItsLine();
    void keepsSixEntriesAsIniText();
    void unreadableFileIsKeptBeside_data();
    void unreadableFileIsKeptBeside();
    void equalValueLeavesTheFileAlone();
    void heldWritesReachTheFileOnceOrNotAtAll();
    void editsMadeWhileRunningAreKept();
    void twoWindowsKeepTheLastChange_data();
    void twoWindowsKeepTheLastChange();
    void unfitFileIsLeftAloneUntilItIsFit_data();
    void unfitFileIsLeftAloneUntilItIsFit();
    void defaultsEchoedOverARefusedFileAreNotSaved_data();
    void defaultsEchoedOverARefusedFileAreNotSaved();
    void fileAtTheLimitIsWrittenAndReadBack();
    void startUpLeavesAFileTooLargeAlone();
    void fileGrownMeanwhileIsNotPushedOverTheLimit();
    void leftoverOfAKilledSaveIsRemoved_data();
    void leftoverOfAKilledSaveIsRemoved();
    void linkedFileStaysALink();
    void twoProcessesSavingAtOnceAreBothSaved();
    void saveWaitsWhileAnotherHoldsTheFolder();
    void messageOfASaveLeavesTheFolderFree_data();
    void messageOfASaveLeavesTheFolderFree();
    void failedWriteIsToldOnceAndKeepsTheFile_data();
    void failedWriteIsToldOnceAndKeepsTheFile();
    void fileLivesInTheUsersConfigFolder_data();
    void fileLivesInTheUsersConfigFolder();

private:
    void writeSettingsFile(const QByteArray &bytes);

    // Held by pointer so that init() can put a new folder in its place; destroying the old
    // QTemporaryDir removes the files of the run before.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Stands in for the user: it records the boxes in shown, can make a read fail through
    // readFault, and calls whileShown while a box is up.
    TestHost m_host;
    // The path given to the stores. In some tests it is a link, a pipe or a folder and not a plain
    // file.
    QString m_file;
};

// QTest calls this before each test function and again before each row of its table, so no row
// sees the file or the messages of another.
void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A fresh host also drops the readFault and whileShown callbacks. whileShown is set to a
    // lambda that captures local variables by reference, and it must not outlive the test that set
    // it.
    m_host = TestHost();
    // Neither config nor kvx-vellomar exists yet. A test that starts by writing through a store
    // therefore also checks that the store makes the folders itself.
    m_file = m_dir->filePath("config/kvx-vellomar/Gallery.ini");
}

// Creates the folders on the way and puts exactly these bytes in the file, past the store. A
// failing QVERIFY here leaves only this helper; the calling test goes on, though it is marked as
// failed.
void TestSettings::writeSettingsFile(const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(m_file).path()));
    QVERIFY(rawnames::makeFile(QFile::encodeName(m_file), bytes));
}

// Values that an INI file would spoil if they were written as they are: spaces at the ends would
// be trimmed, line breaks would split the entry, and backslashes could be read as escapes.
void TestSettings::valuesComeBackExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("leading at sign") << "@Variant(abc)";
    QTest::newRow("commas") << "a,b,,c";
    QTest::newRow("quotes") << "\"quoted\" and 'single'";
    QTest::newRow("backslashes") << "C:\\Pictures\\\\x41\\";
    QTest::newRow("spaces at both ends") << "  spaced  ";
    QTest::newRow("one space") << " ";
    QTest::newRow("hash and semicolon") << "#not a comment ;nor this";
    QTest::newRow("section and equals") << "[Dir]\nPath=/x/";
    QTest::newRow("line breaks and tab") << "a\r\nb\nc\td";
    // The NUL is added as a QChar because a string literal converted to QString would end at it.
    QTest::newRow("NUL and DEL") << QString("a") + QChar(u'\0') + QChar(u'\x7f') + "b";
    QTest::newRow("non-ASCII") << QString::fromUtf8(
        "/home/j\xc3\xbcrgen/\xe7\x94\xbb\xe5\x83\x8f/");
    QTest::newRow("latin-1 folder") << bytesName("/caf\xe9/");
    QTest::newRow("undecodable bytes and escapes") << bytesName("\xff\xfe\\x41\xc3");
    // One slash and 400 times five characters: a path of 2001 characters on a single line.
    QTest::newRow("long path") << "/" + QString("deep/").repeated(400);
}

// Writes each value to two sections, reads it in the same store and then in a new one that knows
// only the file. The expected five line breaks are two headers, two entries and the blank line
// between the sections, so a line break inside the value must have been escaped.
void TestSettings::valuesComeBackExactly()
{
    QFETCH(QString, value);
    {
        // The braces end this store before the next one is opened, so nothing can still be waiting
        // to be written by its destructor when the file is read.
        IniSettingsStore store(m_file, m_host);
        store.WriteSetting("Remote", "Path", value);
        store.WriteSetting("Dir", "Path", value);
        QCOMPARE(store.ReadSetting("Remote", "Path"), value);
    }
    const IniSettingsStore later(m_file, m_host); // the next run
    QCOMPARE(later.ReadSetting("Remote", "Path"), value);
    QCOMPARE(later.ReadSetting("Dir", "Path"), value);
    // Two names that look alike can still stand for different bytes on disk, so the path is also
    // compared as the bytes a file would be opened with.
    QCOMPARE(shared::encodeFileName(later.ReadSetting("Dir", "Path")),
             shared::encodeFileName(value));
    // One line per value, whatever it holds.
    QCOMPARE(fileBytes(m_file).count('\n'), 5);
    QVERIFY(m_host.shown.isEmpty());
}

// An entry that was not written and one stored as empty both read as an empty string, since
// QString compares null and empty as equal. They differ in the file: storing "" over nothing still
// adds the line "Width=".
void TestSettings::neverWrittenAndEmptyReadTheSame()
{
    IniSettingsStore store(m_file, m_host);
    QCOMPARE(store.ReadSetting("Graphic", "Width"), QString());
    store.WriteSetting("Graphic", "Width", "");
    QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting("Graphic", "Width"), QString());
    QCOMPARE(fileBytes(m_file), QByteArray("[Graphic]\r\nWidth=\r\n"));
}

// Typing a number stores it digit by digit, and each step must be on disk at once. The last step
// clears the value, which is a change like the others and must not leave "120" behind.
void TestSettings::everyWriteReachesTheFileAtOnce()
{
    IniSettingsStore store(m_file, m_host);
    for (const QString value : {"1", "12", "120", ""}) {
        store.WriteSetting("Graphic", "Width", value);
        // Another reader sees it while the writer is still alive.
        QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting("Graphic", "Width"), value);
    }
}

// Each row is a whole file, the entry asked for and the value expected. Together they fix what the
// reader accepts beyond the form the writer produces.
void TestSettings::readsWhatAPersonWrites_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("as we write it") << QByteArray("[Dir]\r\nPath=/pics/\r\n") << "Dir"
                                    << "Path"
                                    << "/pics/";
    // The three bytes of the UTF-8 mark stand before "[Dir]"; unless they are skipped, the first
    // line is no section header.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Dir]\r\nPath=/pics/\r\n") << "Dir"
                                     << "Path"
                                     << "/pics/";
    QTest::newRow("space after the section") << QByteArray("[Graphic] \nWidth=64\n") << "Graphic"
                                             << "Width"
                                             << "64";
    QTest::newRow("spaces and tabs around the name")
        << QByteArray("  [ Graphic\t]\t\nWidth=64\n") << "Graphic"
        << "Width"
        << "64";
    // The writer would store this tab as \x09, but a plain one typed by hand is accepted inside a
    // value.
    QTest::newRow("a tab inside a value") << QByteArray("[Remote]\nPath=/a\tb/\n") << "Remote"
                                          << "Path"
                                          << "/a\tb/";
    QTest::newRow("spaces around key and equals")
        << QByteArray("[Remote]\n  Path = /x/ \n") << "Remote"
        << "Path"
        << "/x/";
    QTest::newRow("LF only") << QByteArray("[Rows]\nRows=3\n[Columns]\nColumns=7\n") << "Columns"
                             << "Columns"
                             << "7";
    QTest::newRow("no line break at the end") << QByteArray("[Rows]\r\nRows=3") << "Rows"
                                              << "Rows"
                                              << "3";
    // The two lines that set 9 and 8 are comments, one for each comment sign, so only the 3
    // counts.
    QTest::newRow("comments and blank lines") << QByteArray(
        "; mine\r\n# also mine\r\n\r\n   \r\n[Rows]\r\n; Rows=9\r\n#Rows=8\r\nRows=3\r\n")
                                              << "Rows"
                                              << "Rows"
                                              << "3";
    // The reader and the writer have to agree on which of two equal keys counts. A row of
    // oneWriteChangesOnlyItsLine_data checks that the writer changes the last one too.
    QTest::newRow("the last of two keys counts") << QByteArray("[Rows]\nRows=1\nRows=2\n") << "Rows"
                                                 << "Rows"
                                                 << "2";
    QTest::newRow("a section that comes twice")
        << QByteArray("[Rows]\nRows=1\n[Dir]\nPath=/a/\n[Rows]\nRows=7\n") << "Rows"
        << "Rows"
        << "7";
    QTest::newRow("foreign sections around ours")
        << QByteArray("[Mine]\nPath=/no/\n[Dir]\nPath=/yes/\n[Other]\nPath=/no/\n") << "Dir"
        << "Path"
        << "/yes/";
    QTest::newRow("latin-1 value") << QByteArray("[Dir]\nPath=/caf\xe9/\n") << "Dir"
                                   << "Path" << bytesName("/caf\xe9/");
    // In the file this reads /a\\b\x41\xe9\x20, which gives a backslash, an "A", the byte E9 and a
    // closing space. The space survives because it is still an escape when the ends of the line
    // are trimmed.
    QTest::newRow("escapes we write") << QByteArray("[Dir]\nPath=/a\\\\b\\x41\\xe9\\x20\n") << "Dir"
                                      << "Path" << bytesName("/a\\bA\xe9 ");
    // A person types Windows paths with single backslashes. "\P" is no escape and the last
    // backslash has nothing after it, so both stay as they are.
    QTest::newRow("a lone backslash reads as itself")
        << QByteArray("[Dir]\nPath=C:\\Pictures\\\n") << "Dir"
        << "Path"
        << "C:\\Pictures\\";
    // An escape needs two hex digits: "g" is none, and "\x4" has only one before the line ends.
    // Both stay as text and are not dropped.
    QTest::newRow("backslash without hex digits") << QByteArray("[Dir]\nPath=\\xg1\\x4\n") << "Dir"
                                                  << "Path"
                                                  << "\\xg1\\x4";
    // Only the first equals sign parts the key from the value.
    QTest::newRow("equals in the value") << QByteArray("[Remote]\nPath=/a=b/\n") << "Remote"
                                         << "Path"
                                         << "/a=b/";
    // Path stands above the first header, so it must not be found under Dir, although Dir is the
    // section that follows.
    QTest::newRow("a key before any section is in none")
        << QByteArray("Path=/top/\n[Dir]\n") << "Dir"
        << "Path"
        << "";
    // Neither [dir] with Path nor [Dir] with path matches, so the result is empty.
    QTest::newRow("letter case counts") << QByteArray("[dir]\nPath=/x/\n[Dir]\npath=/y/\n") << "Dir"
                                        << "Path"
                                        << "";
    QTest::newRow("empty file") << QByteArray() << "Dir"
                                << "Path"
                                << "";
    QTest::newRow("written by the earlier version") << QByteArray(
        "[Columns]\r\nColumns=0\r\n\r\n[Dir]\r\nPath=/pics/\r\n\r\n[Graphic]\r\nHeight=116\r\n"
        "Width=102\r\n\r\n[Remote]\r\nPath=C:\\\\web\\x09\r\n")
                                                    << "Remote"
                                                    << "Path"
                                                    << "C:\\web\t";
}

void TestSettings::readsWhatAPersonWrites()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeSettingsFile(file);

    // Const on purpose: this test only reads, and the comparison at its end shows that opening a
    // readable file does not tidy it either.
    const IniSettingsStore store(m_file, m_host);
    QCOMPARE(store.ReadSetting(section, key), expected);
    QVERIFY(m_host.shown.isEmpty());
    QCOMPARE(fileBytes(m_file), file); // reading writes nothing
}

// Each row is a file, one write, and the full bytes expected afterwards, so a change anywhere else
// in the file fails the row as well.
void TestSettings::oneWriteChangesOnlyItsLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    // The indent, the spaces around the equals sign and the bare LF stay, while the spaces behind
    // the old value go with it. The other Path, under [Mine], is not touched.
    QTest::newRow("in place, keeping its spacing and line ending")
        << QByteArray("; mine\n[Dir] \n  Path = /old/  \n[Mine]\nx=a\\b\nPath=\xe9\n") << "Dir"
        << "Path"
        << "/new/" << QByteArray("; mine\n[Dir] \n  Path = /new/\n[Mine]\nx=a\\b\nPath=\xe9\n");
    QTest::newRow("keeps the byte-order mark")
        << QByteArray("\xEF\xBB\xBFPath=/top/\r\n[Dir]\r\nPath=/a/\r\n") << "Dir"
        << "Path"
        << "/b/" << QByteArray("\xEF\xBB\xBFPath=/top/\r\n[Dir]\r\nPath=/b/\r\n");
    // The new line goes directly behind Width=1, ahead of the comment and the blank line, so that
    // it does not drift towards the next section. Added lines end in CRLF even in a file that uses
    // LF.
    QTest::newRow("added after the last entry of its section")
        << QByteArray("[Graphic]\nWidth=1\n; note\n\n[Remote]\nPath=/a/\n") << "Graphic"
        << "Height"
        << "2" << QByteArray("[Graphic]\nWidth=1\nHeight=2\r\n; note\n\n[Remote]\nPath=/a/\n");
    QTest::newRow("added after the last of three entries of its section")
        << QByteArray("[Remote]\nPath=/a/\nUser=me\n; keep\nHost=h\n\n[Dir]\nPath=/p/\n")
        << "Remote"
        << "Port"
        << "80"
        << QByteArray(
               "[Remote]\nPath=/a/\nUser=me\n; keep\nHost=h\nPort=80\r\n\n[Dir]\nPath=/p/\n");
    // The header is the last line and has no line break. It gets one first, or the entry would be
    // glued to it as "[Graphic]Width=64".
    QTest::newRow("added under a header without entries, at the end without a line break")
        << QByteArray("[Mine]\nk=v\n[Graphic]") << "Graphic"
        << "Width"
        << "64" << QByteArray("[Mine]\nk=v\n[Graphic]\r\nWidth=64\r\n");
    // Two breaks are added after "k=v": one ends that line and one makes the blank line before the
    // new header.
    QTest::newRow("a new section at the end")
        << QByteArray("[Mine]\nk=v") << "Rows"
        << "Rows"
        << "4" << QByteArray("[Mine]\nk=v\r\n\r\n[Rows]\r\nRows=4\r\n");
    // The file ends in a blank line already, so no second one is added.
    QTest::newRow("a new section after a blank line")
        << QByteArray("top=1\r\n\r\n") << "Dir"
        << "Path"
        << "/a/" << QByteArray("top=1\r\n\r\n[Dir]\r\nPath=/a/\r\n");
    QTest::newRow("the last of two keys is the one that changes")
        << QByteArray("[Rows]\nRows=1\nRows=2\n") << "Rows"
        << "Rows"
        << "5" << QByteArray("[Rows]\nRows=1\nRows=5\n");
    QTest::newRow("latin-1 written as its bytes")
        << QByteArray("[Dir]\r\nPath=/x/\r\n") << "Dir"
        << "Path" << bytesName("/caf\xe9/") << QByteArray("[Dir]\r\nPath=/caf\xe9/\r\n");
    // The value starts and ends with a space and holds a backslash and a tab; it is stored as
    // \x20a\\b\x09c\x20. The single backslashes in the line under [Mine] are not rewritten to
    // match.
    QTest::newRow("escapes on our line only")
        << QByteArray("[Mine]\nPath=C:\\x\\\n[Remote]\nPath=/a/\n") << "Remote"
        << "Path" << QString(" a\\b\tc ")
        << QByteArray("[Mine]\nPath=C:\\x\\\n[Remote]\nPath=\\x20a\\\\b\\x09c\\x20\n");
    // The CR left at the end is half of a line break. Adding just LF completes it; adding a full
    // CRLF would leave a stray CR in the line.
    QTest::newRow("a new section after a last line ending in a lone CR")
        << QByteArray("[Dir]\r\nPath=/pics/\r\n[Rows]\r\nRows=7\r") << "Columns"
        << "Columns"
        << "3"
        << QByteArray("[Dir]\r\nPath=/pics/\r\n[Rows]\r\nRows=7\r\n\r\n[Columns]\r\nColumns=3\r\n");
    QTest::newRow("added after a last entry ending in a lone CR")
        << QByteArray("[Rows]\r\nRows=7\r") << "Rows"
        << "Other"
        << "1" << QByteArray("[Rows]\r\nRows=7\r\nOther=1\r\n");
    // Here the lone CR is a line of its own. Once completed to CRLF it is the blank line before
    // the new section, so no other is needed.
    QTest::newRow("a new section after a last line that is a lone CR")
        << QByteArray("[Rows]\r\nRows=7\r\n\r") << "Dir"
        << "Path"
        << "/a/" << QByteArray("[Rows]\r\nRows=7\r\n\r\n[Dir]\r\nPath=/a/\r\n");
    // With nothing before it, the first section starts at the first byte, without a blank line.
    QTest::newRow("empty file") << QByteArray() << "Remote"
                                << "Path"
                                << "/x/" << QByteArray("[Remote]\r\nPath=/x/\r\n");
}

void TestSettings::oneWriteChangesOnlyItsLine()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    writeSettingsFile(file);

    // A store that lives for this one statement, so the comparisons below see what is left once it
    // is gone.
    IniSettingsStore(m_file, m_host).WriteSetting(section, key, value);

    QCOMPARE(fileBytes(m_file), expected);
    QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting(section, key), value);
    QVERIFY(m_host.shown.isEmpty());
}

// Sections appear in the order of their first write, and Height joins Width in the section that is
// there already. Columns is written twice, first "0" and then "4", and keeps its place with only
// the value changed.
void TestSettings::keepsSixEntriesAsIniText()
{
    IniSettingsStore store(m_file, m_host);
    store.WriteSetting("Dir", "Path", "/pics/");
    store.WriteSetting("Rows", "Rows", "4");
    store.WriteSetting("Columns", "Columns", "0");
    store.WriteSetting("Graphic", "Width", "102");
    store.WriteSetting("Graphic", "Height", "116");
    store.WriteSetting("Remote", "Path", "/Images/Avatars/");
    store.WriteSetting("Columns", "Columns", "4");
    QCOMPARE(
        fileBytes(m_file),
        QByteArray(
            "[Dir]\r\nPath=/pics/\r\n\r\n[Rows]\r\nRows=4\r\n\r\n[Columns]\r\nColumns=4\r\n\r\n"
            "[Graphic]\r\nWidth=102\r\nHeight=116\r\n\r\n[Remote]\r\n"
            "Path=/Images/Avatars/\r\n"));
}

// Each file holds something that is neither a header, an entry, a comment nor a blank line. Such a
// file is moved aside and not overwritten, as the user may still want it.
void TestSettings::unreadableFileIsKeptBeside_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("earlierOneThere");

    QByteArray noise(7000, Qt::Uninitialized);
    // A fixed seed gives the same 7000 bytes in each run, so a failure can be repeated.
    QRandomGenerator random(9);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << noise << false;
    // The length is given because the literal holds a NUL: six bytes for the header line and
    // eleven for "Path=/a", NUL, "b/" and LF make 17.
    QTest::newRow("a NUL byte") << QByteArray("[Dir]\nPath=/a\0b/\n", 17) << false;
    // A CR by itself does not separate lines. It is tolerated only at the very end of a file, as
    // the rows of oneWriteChangesOnlyItsLine_data show.
    QTest::newRow("lone CRs for line breaks")
        << QByteArray("[Dir]\rPath=/a/\r[Rows]\rRows=1\r") << false;
    QTest::newRow("a line that is none of the kinds")
        << QByteArray("[Dir]\nPath=/a/\nthis is not a setting\n") << false;
    QTest::newRow("an earlier unreadable file is kept too") << QByteArray("<html>\n") << true;
}

// The store must start empty, keep the old bytes under another name, tell the user both paths
// once, and then write a new file holding only what was stored since.
void TestSettings::unreadableFileIsKeptBeside()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, earlierOneThere);
    writeSettingsFile(file);
    const QString aside = m_file + ".unreadable";
    if (earlierOneThere)
        QVERIFY(rawnames::makeFile(QFile::encodeName(aside), "earlier"));
    // With .unreadable taken, the next name is .unreadable-2, so the file kept earlier is not
    // overwritten.
    const QString keptAs = earlierOneThere ? aside + "-2" : aside;

    IniSettingsStore store(m_file, m_host);
    QCOMPARE(store.ReadSetting("Dir", "Path"), QString());
    store.WriteSetting("Rows", "Rows", "2");
    store.WriteSetting("Dir", "Path", "/b/");

    QCOMPARE(m_host.titles(), QStringList {"Settings not read"});
    QVERIFY2(m_host.shown.first().text.contains(m_file), qPrintable(m_host.shown.first().text));
    QVERIFY2(m_host.shown.first().text.contains(keptAs), qPrintable(m_host.shown.first().text));
    QCOMPARE(fileBytes(keptAs), file);
    if (earlierOneThere)
        QCOMPARE(fileBytes(aside), QByteArray("earlier"));
    QCOMPARE(fileBytes(m_file), QByteArray("[Rows]\r\nRows=2\r\n\r\n[Dir]\r\nPath=/b/\r\n"));
    // Told once: the next run reads the new file without a word.
    QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting("Dir", "Path"), QString("/b/"));
    QCOMPARE(m_host.shown.size(), 1);
}

// Compares by value and not by spelling: "Path = /av/ " already means "/av/", so storing that
// again must not even reformat the line. The stamp shows it, since a rewrite with equal bytes
// would still be a new file.
void TestSettings::equalValueLeavesTheFileAlone()
{
    const QByteArray file(
        "[Remote]\r\nPath = /av/ \r\n[Dir]\r\nPath=/caf\xe9/\r\n[Graphic]\r\nWidth=\r\n");
    writeSettingsFile(file);
    const FileStamp before = stampOf(m_file);

    IniSettingsStore store(m_file, m_host);
    store.WriteSetting("Remote", "Path", "/av/");
    store.WriteSetting("Dir", "Path", bytesName("/caf\xe9/"));
    store.WriteSetting("Graphic", "Width", "");
    QCOMPARE(stampOf(m_file), before);
    QCOMPARE(fileBytes(m_file), file);

    // The counter-check: a real change does move the stamp, so the equal stamps above mean that
    // nothing was written.
    store.WriteSetting("Graphic", "Width", "1");
    QVERIFY(!(stampOf(m_file) == before));
}

// Between holdWrites and releaseWrites the file stays as it is. On release only the net result
// counts: 4 to 0 and back to 4 writes nothing, while Rows from 2 to 3 writes once.
void TestSettings::heldWritesReachTheFileOnceOrNotAtAll()
{
    const QByteArray file("[Columns]\r\nColumns=4\r\n[Rows]\r\nRows=2\r\n");
    writeSettingsFile(file);
    const FileStamp before = stampOf(m_file);

    IniSettingsStore store(m_file, m_host);
    store.holdWrites();
    store.WriteSetting("Columns", "Columns", "0"); // a passing value during start-up
    QCOMPARE(fileBytes(m_file), file);
    store.WriteSetting("Columns", "Columns", "4");
    store.releaseWrites();
    QCOMPARE(stampOf(m_file), before);

    store.holdWrites();
    store.WriteSetting("Rows", "Rows", "3");
    QCOMPARE(fileBytes(m_file), file);
    store.releaseWrites();
    QCOMPARE(fileBytes(m_file), QByteArray("[Columns]\r\nColumns=4\r\n[Rows]\r\nRows=3\r\n"));
    store.WriteSetting("Rows", "Rows", "5"); // written at once again
    QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting("Rows", "Rows"), QString("5"));
}

// The open store read the file before two others changed it. Its save has to start from what the
// file holds now; writing out its own older picture would lose the comment, the [Mine] section and
// the new rows.
void TestSettings::editsMadeWhileRunningAreKept()
{
    writeSettingsFile("[Graphic]\r\nWidth=10\r\n");
    IniSettingsStore first(m_file, m_host);
    // The user edits the file by hand, and a second window stores its rows.
    writeSettingsFile("; mine\n[Graphic]\nWidth=10\n[Mine]\nx=\\y\n");
    IniSettingsStore(m_file, m_host).WriteSetting("Rows", "Rows", "2");

    first.WriteSetting("Graphic", "Width", "12");
    QCOMPARE(fileBytes(m_file),
             QByteArray("; mine\n[Graphic]\nWidth=12\n[Mine]\nx=\\y\n\r\n[Rows]\r\nRows=2\r\n"));
}

// One change of one window: its store, the entry and the value.
struct WindowChange
{
    // 0 for the first store and 1 for the second, as an index into the array in
    // twoWindowsKeepTheLastChange.
    int window;
    QString section;
    QString key;
    QString value;
};
using WindowChanges = QList<WindowChange>;

// Each row is a sequence of changes by two stores that are open on the same file. Whether a write
// is needed must be judged against the file, not against what the store remembers, which may be
// out of date.
void TestSettings::twoWindowsKeepTheLastChange_data()
{
    QTest::addColumn<WindowChanges>("changes");
    QTest::addColumn<bool>("lastWrites"); // whether the last change replaces the file

    // Window 1 still remembers the value the file held before window 0's second change.
    QTest::newRow("width back to an earlier value")
        << WindowChanges {{0, "Graphic", "Width", "50"},
                          {1, "Remote", "Path", "/web/"},
                          {0, "Graphic", "Width", "60"},
                          {1, "Graphic", "Width", "50"}}
        << true;
    QTest::newRow("rows back to an earlier position")
        << WindowChanges {{0, "Rows", "Rows", "2"},
                          {1, "Columns", "Columns", "3"},
                          {0, "Rows", "Rows", "7"},
                          {1, "Rows", "Rows", "2"}}
        << true;
    // Window 1 has not seen the Height that window 0 stored. It must notice that the file holds 40
    // already and leave it alone.
    QTest::newRow("a window that never saw the entry")
        << WindowChanges {{1, "Remote", "Path", "/web/"},
                          {0, "Graphic", "Height", "40"},
                          {1, "Graphic", "Height", "40"}}
        << false;
    // What the file holds already is not written again, whatever the window remembers.
    QTest::newRow("the value the file holds now") << WindowChanges {{0, "Graphic", "Width", "50"},
                                                                    {1, "Graphic", "Width", "60"},
                                                                    {0, "Graphic", "Width", "60"}}
                                                  << false;
}

// Replays the changes of a row and checks three things: whether the last one replaced the file,
// that the file and the window agree on it, and that no earlier change to another entry was lost.
void TestSettings::twoWindowsKeepTheLastChange()
{
    QFETCH(WindowChanges, changes);
    QFETCH(bool, lastWrites);
    writeSettingsFile("[Graphic]\r\nWidth=10\r\n");
    IniSettingsStore first(m_file, m_host);
    IniSettingsStore second(m_file, m_host);
    IniSettingsStore *windows[] = {&first, &second};

    FileStamp before;
    for (const WindowChange &change : changes) {
        // Taken anew before each change, so after the loop it is the state just before the last
        // one.
        before = stampOf(m_file);
        windows[change.window]->WriteSetting(change.section, change.key, change.value);
    }
    const WindowChange &last = changes.constLast();
    QCOMPARE(stampOf(m_file) == before, !lastWrites);
    // The file keeps what the user did last, and the window shows the same.
    QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting(last.section, last.key), last.value);
    QCOMPARE(windows[last.window]->ReadSetting(last.section, last.key), last.value);
    // And every other change stays as its window made it last.
    QHash<QString, QString> latest;
    // A later insert replaces an earlier one under the same name, which leaves the last value for
    // each entry. In the first row Width goes 50, 60, 50 and ends as 50.
    for (const WindowChange &change : changes)
        latest.insert(change.section + u'/' + change.key, change.value);
    const IniSettingsStore reader(m_file, m_host);
    for (auto entry = latest.cbegin(); entry != latest.cend(); ++entry) {
        const QStringList parts = entry.key().split(u'/');
        QCOMPARE(reader.ReadSetting(parts.at(0), parts.at(1)), entry.value());
    }
    QVERIFY(m_host.shown.isEmpty());
}

// The reason is a piece of the text the user must be shown, so each kind of obstacle has to be
// named and not only reported as a failure.
void TestSettings::unfitFileIsLeftAloneUntilItIsFit_data()
{
    QTest::addColumn<Unfit>("unfit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("link to a large file")
        << Unfit::LinkToLargeFile << "a settings file can be at most 1 MiB (1048576 bytes)";
    QTest::newRow("link to a device") << Unfit::LinkToDevice << "It is a device";
    QTest::newRow("link to a named pipe") << Unfit::LinkToNamedPipe << "It is a named pipe";
    QTest::newRow("a folder in its place") << Unfit::FolderInItsPlace << "It is a folder";
    QTest::newRow("a file it may not read") << Unfit::Unreadable << reasonOf(EACCES);
    QTest::newRow("edited into garbage")
        << Unfit::EditedIntoGarbage << "It is not a settings file KVX Vellomar understands";
    QTest::newRow("a value over the limit") << Unfit::ValueOverTheLimit << "The web path is";
}

// While the program runs, the file turns into something that is not a settings file it may
// replace, or a value would make it too large: the writes after that leave it exactly as it
// is, say so once, and keep the values; once it is fit again, the next save carries them.
void TestSettings::unfitFileIsLeftAloneUntilItIsFit()
{
    QFETCH(Unfit, unfit);
    QFETCH(QString, reason);
    // Parsed by the store while it is still fit, so Width reads as 10 from memory even after the
    // file has been replaced by something else.
    const QByteArray handWritten("; mine\n[Graphic]\nWidth=10\n");
    writeSettingsFile(handWritten);
    IniSettingsStore store(m_file, m_host);

    // What the settings file's name comes to stand for, and what is watched.
    const QString other = m_dir->filePath("other");
    QString watched = m_file;
    const QByteArray name = QFile::encodeName(m_file);
    // Swaps the settings file for a link to target, and from then on watches the target too: a
    // save that follows the link would harm that one. The QVERIFYs leave only the lambda, not the
    // test.
    auto linkTo = [&](const QString &target) {
        QVERIFY(::unlink(name.constData()) == 0);
        QVERIFY(::symlink(QFile::encodeName(target).constData(), name.constData()) == 0);
        watched = target;
    };
    const QByteArray otherName = QFile::encodeName(other);
    switch (unfit) {
    case Unfit::LinkToLargeFile: {
        // One byte over the limit, from a fixed seed. The content is noise, but the size is what
        // the message has to name.
        QByteArray data(int(shared::MaxSettingsBytes) + 1, Qt::Uninitialized);
        QRandomGenerator random(3);
        for (char &c : data)
            c = char(random.bounded(256));
        QVERIFY(rawnames::makeFile(otherName, data));
        linkTo(other);
        break;
    }
    case Unfit::LinkToDevice:
        // A node of its own, not a link to /dev/zero: a faulty save replaces only this one.
        ROOT_OR_SKIP(::mknod(otherName.constData(), S_IFCHR | 0640, makedev(1, 5)) == 0,
                     "making a device node");
        linkTo(other);
        break;
    case Unfit::LinkToNamedPipe:
        QVERIFY(::mkfifo(otherName.constData(), 0600) == 0);
        linkTo(other);
        break;
    // The file inside makes a removal of the folder show in the snapshot, which lists the entries.
    case Unfit::FolderInItsPlace:
        QVERIFY(::unlink(name.constData()) == 0);
        QVERIFY(::mkdir(name.constData(), 0750) == 0);
        QVERIFY(rawnames::makeFile(name + "/inside", "kept"));
        break;
    // The file is edited first, so that it differs from what the store read. Mode 0 does not stop
    // root from reading, so readFault reports EACCES for this path as well; the row then works for
    // any user.
    case Unfit::Unreadable:
        writeSettingsFile(handWritten + "[Mine]\nadded=while it ran\n");
        QVERIFY(::chmod(name.constData(), 0) == 0);
        m_host.readFault = [&](const QString &path) { return path == m_file ? EACCES : 0; };
        break;
    // At start-up such a file would be moved aside, as in unreadableFileIsKeptBeside. While the
    // program runs it is left where it is.
    case Unfit::EditedIntoGarbage:
        writeSettingsFile("not a settings file\n");
        break;
    case Unfit::ValueOverTheLimit:
        break;
    }
    // Two snapshots, because the path may be a link by now: one of what it points to and one of
    // the link itself. Without a link they describe the same entry.
    const Snapshot before = snapshotOf(watched);
    const Snapshot nameBefore = snapshotOf(m_file);
    // The names in the folder show whether a refused save left a temporary file or moved something
    // aside.
    const QStringList folderBefore
        = QDir(QFileInfo(m_file).path()).entryList(QDir::AllEntries | QDir::Hidden);

    const bool tooLarge = unfit == Unfit::ValueOverTheLimit;
    // The value alone is as long as the whole file may be, so with its header and key it cannot
    // fit.
    const QString huge(int(shared::MaxSettingsBytes), QLatin1Char('p'));
    if (!tooLarge)
        store.WriteSetting("Graphic", "Width", "12");
    store.WriteSetting("Remote", "Path", tooLarge ? huge : "/a/");
    // A different value from the one before, so it is a second attempt that fails and not a
    // repeated value that could be skipped. The user must still be told only once.
    store.WriteSetting("Remote", "Path", tooLarge ? huge + "p" : "/av/");

    QCOMPARE(snapshotOf(watched), before);
    QCOMPARE(snapshotOf(m_file), nameBefore);
    QCOMPARE(QDir(QFileInfo(m_file).path()).entryList(QDir::AllEntries | QDir::Hidden),
             folderBefore);
    QCOMPARE(m_host.titles(), QStringList {"Settings not saved"});
    const QString told = m_host.shown.first().text;
    QVERIFY2(told.contains(m_file), qPrintable(told));
    QVERIFY2(told.contains(reason), qPrintable(told));
    QVERIFY2(told.contains(tooLarge ? "for this run only" : "not being saved"), qPrintable(told));
    // Kept for this run; a value too large to save is not taken at all.
    QCOMPARE(store.ReadSetting("Graphic", "Width"), QString(tooLarge ? "10" : "12"));
    // An entry refused for its size reads as it did before, here empty. One held back by an unfit
    // file reads as the newest value.
    QCOMPARE(store.ReadSetting("Remote", "Path"), QString(tooLarge ? "" : "/av/"));

    // Fit again: a plain settings file of the user's, with a line of their own.
    m_host.readFault = {};
    // The path may be a file, a link or a folder with something in it. The target of a link must
    // survive this, which the last comparison checks.
    rawnames::removeTree(name);
    writeSettingsFile("[Mine]\nx=y\n");
    // Only Height is written here, yet Width and the web path must reach the file with it: they
    // were held back while the file was unfit and are still owed to it.
    store.WriteSetting("Graphic", "Height", "7");
    // The values over the limit were not kept, so there is nothing to carry over and a short one
    // has to be stored anew.
    if (tooLarge)
        store.WriteSetting("Remote", "Path", "/short/");

    const IniSettingsStore next(m_file, m_host);
    QCOMPARE(next.ReadSetting("Graphic", "Height"), QString("7"));
    // In the oversized case Width was only read from the old file and not changed, so it is not
    // brought into the new one.
    QCOMPARE(next.ReadSetting("Graphic", "Width"), QString(tooLarge ? "" : "12"));
    QCOMPARE(next.ReadSetting("Remote", "Path"), QString(tooLarge ? "/short/" : "/av/"));
    QVERIFY(fileBytes(m_file).startsWith("[Mine]\nx=y\n"));
    QCOMPARE(m_host.shown.size(), 1);
    if (watched != m_file)
        QCOMPARE(snapshotOf(watched), before);
}

void TestSettings::defaultsEchoedOverARefusedFileAreNotSaved_data()
{
    QTest::addColumn<AtStartUp>("atStartUp");
    QTest::newRow("no file yet: the defaults are stored") << AtStartUp::Absent;
    QTest::newRow("a link to a named pipe") << AtStartUp::LinkToNamedPipe;
    QTest::newRow("a file it may not read") << AtStartUp::Unreadable;
    QTest::newRow("a link to a file over the limit") << AtStartUp::LinkToLargeFile;
}

// Refused at start-up, the store starts from the defaults, and start-up writes them back as
// it restores the window. Those are not the user's choices: once the user makes the file fit
// again, a change of one setting saves that setting and leaves the user's others alone.
void TestSettings::defaultsEchoedOverARefusedFileAreNotSaved()
{
    // The case without a file is the control: there the same writes must be stored. In the other
    // three the store could not read the file, so it cannot know what the user had.
    QFETCH(AtStartUp, atStartUp);
    QVERIFY(QDir().mkpath(QFileInfo(m_file).path()));
    const QByteArray name = QFile::encodeName(m_file);
    const QString other = m_dir->filePath("other");
    const QByteArray otherName = QFile::encodeName(other);
    switch (atStartUp) {
    case AtStartUp::Absent:
        break;
    case AtStartUp::LinkToNamedPipe:
        QVERIFY(::mkfifo(otherName.constData(), 0600) == 0);
        QVERIFY(::symlink(otherName.constData(), name.constData()) == 0);
        break;
    case AtStartUp::Unreadable:
        writeSettingsFile("[Graphic]\r\nWidth=120\r\n");
        m_host.readFault = [&](const QString &path) { return path == m_file ? EACCES : 0; };
        break;
    case AtStartUp::LinkToLargeFile:
        // A single comment line two bytes over the limit: its syntax is fine, so only the size can
        // be the reason to refuse it.
        QVERIFY(
            rawnames::makeFile(otherName, "; " + QByteArray(int(shared::MaxSettingsBytes), 'c')));
        QVERIFY(::symlink(otherName.constData(), name.constData()) == 0);
        break;
    }
    // For the row without a file this is the default Snapshot, and only the refused rows compare
    // with it.
    const Snapshot before = snapshotOf(m_file);

    // Start-up's restore, as the window does it from an empty store.
    IniSettingsStore store(m_file, m_host);
    // Held as at start-up, so passing values such as the "0" for Columns stay out of the file.
    // After the release the store holds a value for each of the six entries.
    store.holdWrites();
    store.WriteSetting("Dir", "Path", "/root/");
    store.WriteSetting("Columns", "Columns", "0");
    store.WriteSetting("Rows", "Rows", "4");
    store.WriteSetting("Columns", "Columns", "4");
    store.WriteSetting("Graphic", "Width", "");
    store.WriteSetting("Graphic", "Height", "");
    store.WriteSetting("Remote", "Path", "");
    store.WriteSetting("Remote", "Path", "/Images/Avatars/");
    store.releaseWrites();

    const bool refused = atStartUp != AtStartUp::Absent;
    if (refused) {
        QCOMPARE(m_host.titles(), QStringList {"Settings not read"});
        QCOMPARE(snapshotOf(m_file), before);
    } else {
        QVERIFY(m_host.shown.isEmpty());
        QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting("Remote", "Path"),
                 QString("/Images/Avatars/"));
        QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting("Rows", "Rows"), QString("4"));
    }

    // The user points the name at their own settings, then changes the rows.
    const QString mine = m_dir->filePath("mine.ini");
    // Each value differs from what start-up stored, so an echoed default that slipped through
    // would show in the comparison.
    const QByteArray theirs("[Dir]\r\nPath=/pictures/\r\n[Rows]\r\nRows=7\r\n"
                            "[Columns]\r\nColumns=3\r\n[Graphic]\r\nWidth=120\r\nHeight=90\r\n"
                            "[Remote]\r\nPath=/mine/\r\n");
    QVERIFY(rawnames::makeFile(QFile::encodeName(mine), theirs));
    m_host.readFault = {};
    // In the row without a file this removes the file that start-up has just stored; in the
    // others, the obstacle.
    rawnames::removeTree(name);
    QVERIFY(::symlink(QFile::encodeName(mine).constData(), name.constData()) == 0);
    // Rows went from the default 4 to 2 after the release, which makes it a change by the user. It
    // is the one entry that may be saved.
    store.WriteSetting("Rows", "Rows", "2");

    QByteArray expected = theirs;
    expected.replace("Rows=7", "Rows=2");
    QCOMPARE(fileBytes(mine), expected);
    // The save has to go through the link to mine.ini. Replacing the link by a plain file would
    // cut the user's settings off from it.
    QVERIFY(QFileInfo(m_file).isSymLink());
    QCOMPARE(m_host.shown.size(), refused ? 1 : 0);
}

// The writer's limit is the reader's: a file of exactly the largest size is saved and read
// back, one byte more is not saved.
void TestSettings::fileAtTheLimitIsWrittenAndReadBack()
{
    IniSettingsStore store(m_file, m_host);
    store.WriteSetting("Remote", "Path", "x");
    // The file with the value "x" takes 18 bytes, 10 for the header line and 8 for the entry. That
    // leaves 1048558, and with the one character there already the value can have 1048559.
    const qsizetype room = shared::MaxSettingsBytes - fileBytes(m_file).size();
    const QString fits = QString(int(room) + 1, QLatin1Char('x'));
    store.WriteSetting("Remote", "Path", fits);
    QCOMPARE(fileBytes(m_file).size(), shared::MaxSettingsBytes);
    QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting("Remote", "Path"), fits);
    QVERIFY(m_host.shown.isEmpty());

    store.WriteSetting("Remote", "Path", fits + "x");
    // The file still has the size of the save before, so the longer value was refused whole and
    // not cut to fit.
    QCOMPARE(fileBytes(m_file).size(), shared::MaxSettingsBytes);
    QCOMPARE(m_host.titles(), QStringList {"Settings not saved"});
}

// Named as the settings file's limit, and saved to once it is small again.
void TestSettings::startUpLeavesAFileTooLargeAlone()
{
    // Nine bytes before the value, 1048576 of it and a line break make 1048586. Rounded, both
    // sizes in the message are 1 MiB, which is why it gives the exact bytes too.
    const QByteArray large = "[Mine]\nx=" + QByteArray(int(shared::MaxSettingsBytes), 'x') + "\n";
    writeSettingsFile(large);
    IniSettingsStore store(m_file, m_host);
    store.WriteSetting("Rows", "Rows", "3");
    QCOMPARE(fileBytes(m_file), large);
    // Only the start-up message: the write that follows must not raise a second one about the same
    // file.
    QCOMPARE(m_host.titles(), QStringList {"Settings not read"});
    QVERIFY2(
        m_host.shown.first().text.contains(
            "It is 1 MiB (1048586 bytes); a settings file can be at most 1 MiB (1048576 bytes)"),
        qPrintable(m_host.shown.first().text));
    QVERIFY2(m_host.shown.first().text.contains("kept for this run only"),
             qPrintable(m_host.shown.first().text));

    writeSettingsFile("[Mine]\nx=y\n");
    // Rows=3 was stored while the file was refused, and it is saved together with this change. It
    // was not part of a held start-up as in defaultsEchoedOverARefusedFileAreNotSaved, so it
    // counts as the user's.
    store.WriteSetting("Graphic", "Width", "9");
    QCOMPARE(fileBytes(m_file),
             QByteArray("[Mine]\nx=y\n\r\n[Rows]\r\nRows=3\r\n\r\n[Graphic]\r\nWidth=9\r\n"));
    QCOMPARE(m_host.shown.size(), 1);
}

// The size has to be judged from the file as it is at the time of the save. Against the small file
// the store opened, the longer path would have seemed to fit.
void TestSettings::fileGrownMeanwhileIsNotPushedOverTheLimit()
{
    writeSettingsFile("[Remote]\nPath=/av/\n");
    IniSettingsStore store(m_file, m_host);
    // The comment and the entry add up to 1048568 bytes, 8 below the limit. The 29-character path
    // replaces one of 4 and would end 17 bytes over it; "/av2/" adds one byte and fits.
    const QByteArray grown
        = "; " + QByteArray(int(shared::MaxSettingsBytes) - 30, 'c') + "\n[Remote]\nPath=/av/\n";
    writeSettingsFile(grown);

    store.WriteSetting("Remote", "Path", "/a longer web path than fits/");
    QCOMPARE(fileBytes(m_file), grown);
    QCOMPARE(m_host.titles(), QStringList {"Settings not saved"});
    QVERIFY2(m_host.shown.first().text.contains("The web path is too long"),
             qPrintable(m_host.shown.first().text.right(300)));

    // The refusal concerned that one value and not the file, so a shorter value is saved at once
    // and without another message.
    store.WriteSetting("Remote", "Path", "/av2/");
    QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting("Remote", "Path"), QString("/av2/"));
    QVERIFY(fileBytes(m_file).startsWith("; cc"));
    QCOMPARE(m_host.shown.size(), 1);
}

// What counts as a leftover: a regular file named ".Gallery.ini.tmp-" and eight small letters or
// digits. The other rows miss this by one detail each and must stay, since they may belong to
// someone else.
void TestSettings::leftoverOfAKilledSaveIsRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("ours") << ".Gallery.ini.tmp-k3x9a0qz"
                          << "file" << true;
    QTest::newRow("capital letters") << ".Gallery.ini.tmp-K3X9A0QZ"
                                     << "file" << false;
    QTest::newRow("seven letters") << ".Gallery.ini.tmp-k3x9a0q"
                                   << "file" << false;
    QTest::newRow("another file's") << ".Other.ini.tmp-k3x9a0qz"
                                    << "file" << false;
    QTest::newRow("not hidden") << "Gallery.ini.tmp-k3x9a0qz"
                                << "file" << false;
    QTest::newRow("a link with our name") << ".Gallery.ini.tmp-k3x9a0qz"
                                          << "link" << false;
    QTest::newRow("a folder with our name") << ".Gallery.ini.tmp-k3x9a0qz"
                                            << "folder" << false;
}

// Puts one entry beside the settings file, saves once and looks whether the entry is gone. The
// half-written content stands for a save that was killed in the middle.
void TestSettings::leftoverOfAKilledSaveIsRemoved()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    writeSettingsFile("[Graphic]\r\nWidth=10\r\n");
    const QString linkTarget = m_dir->filePath("linked");
    QVERIFY(rawnames::makeFile(QFile::encodeName(linkTarget), "someone's"));
    const QByteArray path = QFile::encodeName(QFileInfo(m_file).path() + "/" + name);
    if (kind == "file")
        QVERIFY(rawnames::makeFile(path, "[Graphic]\r\nWid"));
    else if (kind == "link")
        QVERIFY(::symlink(QFile::encodeName(linkTarget).constData(), path.constData()) == 0);
    else
        QVERIFY(rawnames::makeFolder(path));

    IniSettingsStore store(m_file, m_host);
    // Opening the store is not enough to clean up: the entry must still be there until the first
    // save.
    QVERIFY(QFileInfo::exists(QFile::decodeName(path)));
    store.WriteSetting("Graphic", "Width", "12");

    struct stat info = {};
    // lstat looks at the entry itself, so a link that was kept counts as kept whatever its target
    // is. The next comparison shows that the target was not written through the link.
    QCOMPARE(::lstat(path.constData(), &info) != 0, removed);
    QCOMPARE(fileBytes(linkTarget), QByteArray("someone's"));
    QCOMPARE(fileBytes(m_file), QByteArray("[Graphic]\r\nWidth=12\r\n"));
    QVERIFY(m_host.shown.isEmpty());
}

void TestSettings::linkedFileStaysALink()
{
    const QString real = m_dir->filePath("dotfiles/Gallery.ini");
    QVERIFY(QDir().mkpath(m_dir->filePath("dotfiles")));
    QVERIFY(QDir().mkpath(QFileInfo(m_file).path()));
    QVERIFY(rawnames::makeFile(QFile::encodeName(real), "[Graphic]\r\nWidth=10\r\n"));
    // The link text is relative and is resolved from the folder of the link: two levels up from
    // config/kvx-vellomar and down into dotfiles. Taken from the working directory it would lead
    // elsewhere.
    QVERIFY(QFile::link("../../dotfiles/Gallery.ini", m_file));

    IniSettingsStore(m_file, m_host).WriteSetting("Graphic", "Width", "12");

    QVERIFY(QFileInfo(m_file).isSymLink());
    QCOMPARE(fileBytes(real), QByteArray("[Graphic]\r\nWidth=12\r\n"));
    QVERIFY(m_host.shown.isEmpty());
}

// Two windows, each a process of its own, change one entry each as fast as they can: every
// save goes through, and the file ends with the last value of each.
void TestSettings::twoProcessesSavingAtOnceAreBothSaved()
{
    constexpr int Saves = 200;
    writeSettingsFile("[Graphic]\r\nWidth=10\r\nHeight=10\r\n");
    // A starting gate: both children block reading it, and closing the write end lets them go
    // together.
    int start[2];
    QVERIFY(::pipe(start) == 0);
    struct Saver
    {
        pid_t pid = -1;
        int told = -1; // what the window told the user, read to its end
    };
    // Forks a child that waits at the gate, makes its saves with a host and a store of its own,
    // and sends back the text of any message. A pid of -1 means that the pipe or the fork failed.
    auto startSaver = [&](const QString &key) {
        int told[2];
        if (::pipe(told) != 0)
            return Saver();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            ::close(told[0]);
            char go = 0;
            // A read gives 0 only when no write end is open any more. That is why the child closes
            // its own copy first; with it open, the child would wait for itself.
            if (::read(start[0], &go, 1) != 0) // returns once the test closes its end
                ::_exit(2);
            // The child's copy of m_host cannot be seen by the parent, so the messages are
            // gathered here and sent through the pipe.
            TestHost host;
            IniSettingsStore store(m_file, host);
            for (int i = 1; i <= Saves; ++i)
                store.WriteSetting("Graphic", key, QString::number(i));
            QByteArray texts;
            for (const TestHost::Shown &box : host.shown)
                texts += box.text.toUtf8() + '\n';
            // The child leaves through _exit, which runs no destructors; its copy of m_dir would
            // otherwise remove the folder that the others are still using.
            const bool written
                = ::write(told[1], texts.constData(), size_t(texts.size())) == texts.size();
            ::_exit(written ? 0 : 1);
        }
        ::close(told[1]);
        return Saver {pid, told[0]};
    };
    const Saver savers[] = {startSaver("Width"), startSaver("Height")};
    ::close(start[0]);
    ::close(start[1]); // both go
    for (const Saver &saver : savers) {
        QVERIFY(saver.pid > 0);
        QByteArray told;
        char buffer[4096];
        // Ends when the child exits and the last write end closes, as the parent closed its own in
        // startSaver. Reading before waitpid matters: a child with more text than the pipe holds
        // could not exit until someone reads it.
        for (ssize_t n; (n = ::read(saver.told, buffer, sizeof buffer)) > 0;)
            told.append(buffer, n);
        ::close(saver.told);
        int status = 0;
        QCOMPARE(::waitpid(saver.pid, &status, 0), saver.pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY2(told.isEmpty(), told.constData());
    }

    // A save that rewrites the file from an old reading would undo the other process's entry. Both
    // must end at 200.
    const IniSettingsStore reader(m_file, m_host);
    QCOMPARE(reader.ReadSetting("Graphic", "Width"), QString::number(Saves));
    QCOMPARE(reader.ReadSetting("Graphic", "Height"), QString::number(Saves));
    QCOMPARE(QDir(QFileInfo(m_file).path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {"Gallery.ini"});
}

namespace {

// Whether the process pid waits, in flock(), for the lock of the file or folder inode.
bool waitsForLock(pid_t pid, ino_t inode)
{
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // "3: -> FLOCK  ADVISORY  WRITE 1234 fe:01:5678 0 EOF": a request that waits.
    const QByteArray waiting = " " + QByteArray::number(pid) + " ";
    // The colon and the space bound the number, as the spaces do for the pid: inode 567 must not
    // match "fe:01:5678".
    const QByteArray on = ":" + QByteArray::number(quint64(inode)) + " ";
    for (const QByteArray &line : locks.readAll().split('\n')) {
        if (line.contains("-> FLOCK") && line.contains(waiting) && line.contains(on))
            return true;
    }
    return false;
}

} // namespace

// Another window is in the middle of its save: it holds the folder, and its temporary file is
// being written. A save here waits for it, leaves that file alone and then saves over what the
// other one saved.
void TestSettings::saveWaitsWhileAnotherHoldsTheFolder()
{
    writeSettingsFile("[Graphic]\r\nWidth=10\r\n");
    const QByteArray folder = QFile::encodeName(QFileInfo(m_file).path());
    // Named just like a leftover of a killed save. A save that did not wait for the folder would
    // take it for one and remove it.
    const QByteArray temporary = folder + "/.Gallery.ini.tmp-k3x9a0qz";
    // The child reports on ready that it holds the lock; the test closes go to let it finish.
    int ready[2];
    int go[2];
    QVERIFY(::pipe(ready) == 0 && ::pipe(go) == 0);
    // Forked before the saver thread is started, since a child gets only the thread that calls
    // fork and any lock another one held would stay locked in it.
    const pid_t other = ::fork();
    if (other == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The lock belongs to the open folder and is not given up before the child exits, so the
        // rename below still happens under it.
        const bool saving = folderFd >= 0 && ::flock(folderFd, LOCK_EX) == 0
            && rawnames::makeFile(temporary, "[Graphic]\r\nWidth=10\r\nHeight=7\r\n");
        const char state = saving ? 'y' : 'n';
        char nothing = 0;
        const bool told = ::write(ready[1], &state, 1) == 1;
        // Blocks until the test closes its end of go, which keeps the folder locked for as long as
        // the test needs.
        const bool released = ::read(go[0], &nothing, 1) == 0; // once the test closes its end
        // Its temporary file is still there to be put in place.
        ::_exit(told && released && saving
                        && ::rename(temporary.constData(), QFile::encodeName(m_file).constData())
                            == 0
                    ? 0
                    : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    QVERIFY(other > 0);
    char state = 0;
    // Waits for the child's report, so the save below cannot start before the lock is taken. If
    // the child dies first, the read gives 0 and the test fails instead of hanging.
    QCOMPARE(::read(ready[0], &state, 1), ssize_t(1));
    ::close(ready[0]);

    IniSettingsStore store(m_file, m_host);
    std::atomic<bool> saved = false;
    // On a thread of its own, because WriteSetting blocks while the child has the folder and the
    // test has to watch that from outside.
    std::thread saver([&] {
        store.WriteSetting("Graphic", "Width", "12");
        saved = true;
    });
    int otherStatus = -1;
    // Cleans up when a check below returns early. The pipe must be closed first: the saver waits
    // for the child and the child for the pipe, so joining first would hang. Declared after the
    // thread, it runs before the thread's destructor, which would end the process if it were still
    // joinable.
    auto end = qScopeGuard([&] {
        if (go[1] >= 0)
            ::close(go[1]);
        ::waitpid(other, &otherStatus, 0);
        saver.join();
    });
    // Checked only now, with the guard in place, so that a child that failed to lock is still
    // reaped and the thread joined.
    QCOMPARE(state, 'y');
    struct stat held = {};
    QVERIFY(::stat(folder.constData(), &held) == 0);
    // Waits until the save is seen blocked on this folder's lock, not for a fixed time. It also
    // stops when the save has gone through, which the next check then reports without waiting for
    // the time limit.
    QVERIFY(QTest::qWaitFor([&] { return saved || waitsForLock(::getpid(), held.st_ino); }));
    QVERIFY(!saved);
    QVERIFY(QFileInfo::exists(QFile::decodeName(temporary)));

    ::close(std::exchange(go[1], -1));
    // The guard's steps are done by hand from here, as the child's status has to be checked and
    // neither waitpid nor join may run twice.
    end.dismiss();
    QCOMPARE(::waitpid(other, &otherStatus, 0), other);
    saver.join();
    QVERIFY(WIFEXITED(otherStatus) && WEXITSTATUS(otherStatus) == 0);
    // Height=7 exists only in what the other process saved, and Width=12 only in this save.
    // Finding both shows that the file was read again after the lock was obtained.
    QCOMPARE(fileBytes(m_file), QByteArray("[Graphic]\r\nWidth=12\r\nHeight=7\r\n"));
    QCOMPARE(QDir(QString::fromLocal8Bit(folder))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {"Gallery.ini"});
    QVERIFY(m_host.shown.isEmpty());
}

void TestSettings::messageOfASaveLeavesTheFolderFree_data()
{
    QTest::addColumn<bool>("tooLarge"); // else the file is a named pipe by the time of the save
    QTest::newRow("a value too large") << true;
    QTest::newRow("a file that is unfit now") << false;
}

// While the user reads why a save did not go through, another window's saves go on.
void TestSettings::messageOfASaveLeavesTheFolderFree()
{
    QFETCH(bool, tooLarge);
    writeSettingsFile("[Graphic]\r\nWidth=10\r\n");
    const QByteArray folder = QFile::encodeName(QFileInfo(m_file).path());
    IniSettingsStore store(m_file, m_host);
    // Swapped after the store has opened the file, so the save and not the start-up meets the
    // pipe.
    if (!tooLarge) {
        QVERIFY(QFile::remove(m_file));
        QVERIFY(::mkfifo(QFile::encodeName(m_file).constData(), 0600) == 0);
    }
    // Stays empty if no box is shown, so the last comparison fails also when the callback did not
    // run.
    std::optional<bool> free;
    m_host.whileShown = [&](const TestHost::Shown &) {
        // A separate open() gives a lock owner of its own, so flock() conflicts with the store's
        // lock even within one process. LOCK_NB makes it fail at once where a plain request would
        // hang the test.
        const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        free = folderFd >= 0 && ::flock(folderFd, LOCK_EX | LOCK_NB) == 0;
        ::close(folderFd);
    };

    store.WriteSetting("Remote", "Path",
                       tooLarge ? QString(shared::MaxSettingsBytes, 'r') : QString("/web/"));

    QCOMPARE(m_host.shown.size(), 1);
    QCOMPARE(free, std::optional(true));
}

void TestSettings::failedWriteIsToldOnceAndKeepsTheFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << false << reasonOf(EROFS);
    QTest::newRow("full disk") << true << reasonOf(ENOSPC);
}

// One save goes through first, so there is a good file to lose. Then the disk is filled or the
// folder made read-only, and two more writes must leave the file's bytes and its neighbours as
// they were, with a single message.
void TestSettings::failedWriteIsToldOnceAndKeepsTheFile()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);

    const QString folder = m_dir->filePath("config");
    QVERIFY(QDir().mkpath(folder));
    if (fullDisk)
        MOUNT_OR_SKIP(mounts::mountTinyTmpfs(folder, 32));
    // Set up only after the mount: where mounting is not possible the test has been skipped by
    // then and there is nothing to undo.
    auto unmountTmpfs = qScopeGuard([&] {
        if (fullDisk)
            mounts::unmount(folder);
    });

    IniSettingsStore store(m_file, m_host);
    // Done while the folder can still be written, in both cases; it also creates the kvx-vellomar
    // folder that is listed below.
    store.WriteSetting("Dir", "Path", "/pictures/");
    const QByteArray before = fileBytes(m_file);
    QVERIFY(before.contains("/pictures/"));

    if (fullDisk) {
        // Leave one page free, so that the new file fits in part.
        QFile filler(folder + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QCOMPARE(filler.write(QByteArray(20480, 'f')), qint64(20480));
        QVERIFY(filler.flush());
    } else {
        MOUNT_OR_SKIP(mounts::bindReadOnly(folder));
    }
    // Guards run in reverse order and each acts for one of the two cases only, so the folder is
    // unmounted once.
    auto unmountReadOnly = qScopeGuard([&] {
        if (!fullDisk)
            mounts::unmount(folder);
    });
    const QStringList entriesBefore
        = QDir(folder + "/kvx-vellomar").entryList(QDir::AllEntries | QDir::Hidden);

    // Long enough that the new file needs more than the one page left free, so on the full disk
    // the writing itself fails and not just the creation of the file.
    store.WriteSetting("Remote", "Path", QString(12000, 'r'));
    store.WriteSetting("Graphic", "Width", "120");

    QCOMPARE(fileBytes(m_file), before);
    QCOMPARE(m_host.shown.size(), 1);
    QCOMPARE(m_host.shown.first().title, QString("Settings not saved"));
    QVERIFY2(m_host.shown.first().text.contains(m_file), qPrintable(m_host.shown.first().text));
    QVERIFY2(m_host.shown.first().text.contains(reason), qPrintable(m_host.shown.first().text));
    // No temporary or probe file is left beside it.
    QCOMPARE(QDir(folder + "/kvx-vellomar").entryList(QDir::AllEntries | QDir::Hidden),
             entriesBefore);
}

// Each row gives the two variables and the path expected from them. An absolute XDG_CONFIG_HOME
// wins, then .config below an absolute HOME, then .config below the home folder in the user
// database.
void TestSettings::fileLivesInTheUsersConfigFolder_data()
{
    // An environment variable's bytes, or unset.
    QTest::addColumn<std::optional<QByteArray>>("xdgConfigHome");
    QTest::addColumn<std::optional<QByteArray>>("home");
    // "~" stands for the user's home folder in the user database.
    QTest::addColumn<QString>("expected");
    // Not the same as an empty value: setTo removes the variable for this one and sets it to
    // nothing for the other.
    const std::optional<QByteArray> unset;
    const std::optional<QByteArray> home("/home/me");

    QTest::newRow("XDG_CONFIG_HOME set")
        << std::optional<QByteArray>("/cfg") << home << "/cfg/kvx-vellomar/Gallery.ini";
    QTest::newRow("not set") << unset << home << "/home/me/.config/kvx-vellomar/Gallery.ini";
    // A relative folder would depend on where the program was started, so it is passed over as if
    // it were not set.
    QTest::newRow("relative is ignored")
        << std::optional<QByteArray>("rel") << home << "/home/me/.config/kvx-vellomar/Gallery.ini";
    QTest::newRow("empty is ignored")
        << std::optional<QByteArray>("") << home << "/home/me/.config/kvx-vellomar/Gallery.ini";
    QTest::newRow("not UTF-8") << std::optional<QByteArray>("/cfg\xe9") << home
                               << bytesName("/cfg\xe9/kvx-vellomar/Gallery.ini");
    QTest::newRow("slash at the end")
        << std::optional<QByteArray>("/cfg/") << home << "/cfg/kvx-vellomar/Gallery.ini";
    // The folder is only a slash, and joining it with another one would give "//kvx-vellomar".
    QTest::newRow("the root folder")
        << std::optional<QByteArray>("/") << home << "/kvx-vellomar/Gallery.ini";
    QTest::newRow("HOME unset") << unset << unset << "~/.config/kvx-vellomar/Gallery.ini";
    QTest::newRow("HOME empty") << unset << std::optional<QByteArray>("")
                                << "~/.config/kvx-vellomar/Gallery.ini";
    QTest::newRow("HOME relative")
        << unset << std::optional<QByteArray>("me") << "~/.config/kvx-vellomar/Gallery.ini";
    QTest::newRow("HOME is the root folder")
        << unset << std::optional<QByteArray>("/") << "/.config/kvx-vellomar/Gallery.ini";
    QTest::newRow("HOME with a slash at the end") << unset << std::optional<QByteArray>("/home/me/")
                                                  << "/home/me/.config/kvx-vellomar/Gallery.ini";
}

// Sets the two variables for the length of a row and asks for the default path. No store is
// opened, so nothing is created at paths such as /cfg.
void TestSettings::fileLivesInTheUsersConfigFolder()
{
    QFETCH(std::optional<QByteArray>, xdgConfigHome);
    QFETCH(std::optional<QByteArray>, home);
    QFETCH(QString, expected);
    const passwd *user = ::getpwuid(::geteuid());
    QVERIFY2(user && user->pw_dir && user->pw_dir[0] == '/', "no home in the user database");
    // Copied into a QString at once: getpwuid returns storage that a later lookup may overwrite,
    // and defaultFilePath may make one for the rows that expect "~".
    const QString fromDatabase = bytesName(user->pw_dir);
    // A home folder of "/" counts as empty text here, so that "~/.config" becomes "/.config" and
    // not "//.config".
    if (expected.startsWith(u'~'))
        expected = (fromDatabase == "/" ? QString() : fromDatabase) + expected.mid(1);

    const auto setTo = [](const char *name, const std::optional<QByteArray> &value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    };
    // qgetenv gives an empty array for an unset variable too, so whether it is set is asked
    // separately. Otherwise the restore would leave an empty HOME where there was none.
    const auto earlier = [](const char *name) {
        return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                               : std::nullopt;
    };
    const std::optional<QByteArray> savedXdg = earlier("XDG_CONFIG_HOME");
    const std::optional<QByteArray> savedHome = earlier("HOME");
    // A failing comparison returns early, and the rows after it run in the same process, so the
    // variables are put back by a guard.
    const auto restore = qScopeGuard([&] {
        setTo("XDG_CONFIG_HOME", savedXdg);
        setTo("HOME", savedHome);
    });
    setTo("XDG_CONFIG_HOME", xdgConfigHome);
    setTo("HOME", home);

    const QString path = IniSettingsStore::defaultFilePath();
    QCOMPARE(path, expected);
    QVERIFY(!path.contains(QLatin1String("//")));
}

// Needs no display: the application object is a QCoreApplication, and the boxes go to TestHost
// instead of the screen.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
