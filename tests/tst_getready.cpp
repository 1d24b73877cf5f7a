/*
 * Runs GetReady against real folders and checks both sides of each case: the result it gives and
 * what is left on disk. The init slot builds a new sandbox with an "app" folder and a new
 * TestHost, which supplies the program's folder, holds the answers queued for questions and
 * records the boxes shown. Most tests go through the getReady helper, which adds the refusal
 * message, so the recorded boxes can be compared with what a user would read. The permission test
 * runs the same helper in a child process under another user and brings the result and the boxes
 * back as bytes.
 */
#include "app/GenerateMessages.h"
#include "gallery/GetReady.h"
#include "shared/Messages.h"

#include "InChild.h"
#include "RootOnly.h"
#include "TestFiles.h"
#include "TestHost.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace {

// GetReady as Generate runs it: a refusal is told as the window tells it.
GetReadyResult getReady(const QString &TheDir, TestHost &host)
{
    const GetReadyOutcome outcome = GetReady(TheDir, host.programFolder(), host);
    // Only a refusal adds a box here. Created, Ready and Declined add none, so a test that counts
    // one box after Ready or Declined has counted the question GetReady itself asked.
    if (outcome.result == GetReadyResult::Refused)
        host.tell(app::getReadyMessage(outcome));
    return outcome.result;
}

// The box an ordinary user is shown when the application folder cannot be written.
QString notWritableText(const QString &appFolder, const QString &reason)
{
    // Both values go into one arg call, which fills the places in a single pass: %1 is filled
    // twice, and a percent sign inside the folder's path is not taken for a place.
    return QString("The gallery folder %1/Gallery1 could not be made:\r\n%2\r\n\r\n"
                   "Galleries are made beside the program, in the folder that holds KVX Vellomar: "
                   "%1. That folder cannot be written.\r\n"
                   "Install KVX Vellomar for yourself with \"bash scripts/setup.sh install\", or "
                   "start a copy of it kept in a folder of your own.")
        .arg(appFolder, reason);
}

// GetReady run by the user "nobody" in a child process: root passes every permission check.
// Gives the result and the texts shown, or nothing when the child could not drop to nobody.
std::optional<std::pair<GetReadyResult, QStringList>> getReadyAsNobody(const QString &TheDir,
                                                                       TestHost &host)
{
    // Used as the user id and as the group id, so that the child keeps no group rights of root's
    // either.
    constexpr uid_t Nobody = 65534;
    // The result, then each box shown as "title|text", each ended by a zero byte.
    const auto work = [&] {
        // The child adds boxes to its own copy of the host, which the caller never sees, so what
        // was shown has to travel in these bytes. getReady must run before the loop, because it
        // fills the list the loop reads.
        QByteArray bytes = QByteArray::number(int(getReady(TheDir, host))) + '\0';
        for (const TestHost::Shown &box : host.shown)
            bytes += box.title.toUtf8() + '|' + box.text.toUtf8() + '\0';
        return bytes;
    };
    // The first function changes the user and the second does the work, so the file calls in
    // getReady are made as nobody.
    const std::optional<QByteArray> out
        = inchild::run([] { return inchild::becomeUser(Nobody, Nobody); }, work);
    if (!out)
        return std::nullopt;
    // One box gives three parts: the number, "title|text" and an empty one after the last zero
    // byte, which the loop below leaves out. split gives at least one part, so takeFirst has
    // something to take.
    QList<QByteArray> parts = out->split('\0');
    const auto result = GetReadyResult(parts.takeFirst().toInt());
    QStringList shown;
    for (const QByteArray &box : parts)
        if (!box.isEmpty())
            shown.append(QString::fromUtf8(box));
    return std::pair {result, shown};
}

} // namespace

class TestGetReady : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows never
    // see one another's folders or boxes.
    void init();
    void createsAMissingFolderWithoutAsking();
    void asksBeforeReusingAnExistingFolder_data();
    void asksBeforeReusingAnExistingFolder();
    void secondRunWithTheSameNameAsks();
    void matchesOnlyTheExactName_data();
    void matchesOnlyTheExactName();
    void refusesNamesThatAreNotOneFolder_data();
    void refusesNamesThatAreNotOneFolder();
    void refusesControlCharactersAndSaysWhy_data();
    void refusesControlCharactersAndSaysWhy();
    void takesCharactersBesideTheRefusedOnes_data();
    void takesCharactersBesideTheRefusedOnes();
    void unknownApplicationFolderCreatesNothing();
    void plainFileInTheWayIsExplained();
    void unreadableApplicationFolderIsExplained();
    void readOnlyMediumIsExplained();
    void unwritableApplicationFolderIsExplained();

private:
    // Held by pointer so that init can put a new one in its place; destroying the old
    // QTemporaryDir removes its folder from disk.
    std::unique_ptr<QTemporaryDir> m_sandbox;
    std::unique_ptr<QDir> m_appDir;
    TestHost m_host;
};

void TestGetReady::init()
{
    // The application folder sits alone in a folder of its own, so that a name climbing out
    // of it would show up there.
    m_sandbox = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sandbox->isValid());
    QVERIFY(QDir(m_sandbox->path()).mkdir("app"));
    m_appDir = std::make_unique<QDir>(m_sandbox->filePath("app"));
    // Drops the boxes and queued answers of the row before; without this the checks on the number
    // of boxes would count old ones.
    m_host = TestHost();
    m_host.appDir = m_appDir->path();
}

void TestGetReady::createsAMissingFolderWithoutAsking()
{
    QCOMPARE(getReady("Gallery1", m_host), GetReadyResult::Created);
    QVERIFY(QFileInfo(m_appDir->filePath("Gallery1")).isDir());
    QVERIFY(m_host.shown.isEmpty());
}

void TestGetReady::asksBeforeReusingAnExistingFolder_data()
{
    QTest::addColumn<host::Answer>("answer");
    QTest::addColumn<bool>("expected");
    QTest::newRow("yes reuses it") << host::Answer::Yes << true;
    QTest::newRow("no declines") << host::Answer::No << false;
}

void TestGetReady::asksBeforeReusingAnExistingFolder()
{
    QFETCH(host::Answer, answer);
    QFETCH(bool, expected);

    QVERIFY(QDir(m_appDir->path()).mkdir("My Gallery"));
    // A page inside the folder shows whether GetReady empties or remakes it: either would lose
    // page7.html.
    QVERIFY(writeBytes(m_appDir->filePath("My Gallery/page7.html"), "old page"));
    const QStringList before = entriesOf(m_appDir->path());

    m_host.answers = {answer};
    QCOMPARE(getReady("My Gallery", m_host),
             expected ? GetReadyResult::Ready : GetReadyResult::Declined);

    // One box for either answer: declining is not followed by a refusal message.
    QCOMPARE(m_host.shown.size(), 1);
    const TestHost::Shown &question = m_host.shown.first();
    QCOMPARE(question.title, QString("Gallery exists"));
    QCOMPARE(question.text,
             QString("My Gallery : Gallery already exists. Would you like to "
                     "proceed?\r\nCaution: This will replace the previous gallery"));
    QCOMPARE(question.buttons, host::Buttons::YesNo);
    // The folder is used as it is, whatever the answer.
    QCOMPARE(entriesOf(m_appDir->path()), before);
    // Holds after Yes too. Despite the caution in the question, GetReady itself removes nothing.
    QCOMPARE(entriesOf(m_appDir->filePath("My Gallery")), QStringList {"page7.html"});
}

void TestGetReady::secondRunWithTheSameNameAsks()
{
    QCOMPARE(getReady("Gallery1", m_host), GetReadyResult::Created);
    // Checked before the answer is queued, so the first run is known to have asked nothing. The
    // boxes are not cleared in between, and the single title at the end covers both runs.
    QVERIFY(m_host.shown.isEmpty());
    m_host.answers = {host::Answer::Yes};
    QCOMPARE(getReady("Gallery1", m_host), GetReadyResult::Ready);
    QCOMPARE(m_host.titles(), QStringList {"Gallery exists"});
}

// Each existing folder is a near miss that a looser comparison would take for the name: one that
// ignores case, one that trims spaces, one that looks only at the beginning.
void TestGetReady::matchesOnlyTheExactName_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("name");
    QTest::newRow("differs in letter case") << "gallery1"
                                            << "Gallery1";
    QTest::newRow("trailing space") << "Gallery1 "
                                    << "Gallery1";
    QTest::newRow("longer name") << "Gallery10"
                                 << "Gallery1";
}

void TestGetReady::matchesOnlyTheExactName()
{
    QFETCH(QString, existing);
    QFETCH(QString, name);
    QVERIFY(QDir(m_appDir->path()).mkdir(existing));

    QCOMPARE(getReady(name, m_host), GetReadyResult::Created);
    QVERIFY(m_host.shown.isEmpty());
    QVERIFY(QFileInfo(m_appDir->filePath(name)).isDir());
    // Both folders must be there side by side, so the row that differs in case needs a file system
    // that tells "gallery1" from "Gallery1".
    QVERIFY(QFileInfo(m_appDir->filePath(existing)).isDir());
}

void TestGetReady::refusesNamesThatAreNotOneFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("climbs out") << "../outside";
    QTest::newRow("nested") << "a/b";
    QTest::newRow("absolute") << "/kvx-vellomar-absolute-gallery";
    // Put together from pieces because a plain literal would end at the zero character and leave
    // just "a".
    QTest::newRow("NUL") << QString("a") + QChar(u'\0') + QString("b");
}

void TestGetReady::refusesNamesThatAreNotOneFolder()
{
    QFETCH(QString, name);
    const QString parent = m_sandbox->path();

    QCOMPARE(getReady(name, m_host), GetReadyResult::Refused);

    QCOMPARE(m_host.shown.size(), 1);
    QCOMPARE(m_host.shown.first().title, QString("No gallery"));
    // The name is quoted as given, so the empty name must give a message that starts with two
    // quotation marks.
    QVERIFY(m_host.shown.first().text.startsWith("\"" + name + "\" cannot be used"));
    QVERIFY(entriesOf(m_appDir->path()).isEmpty());
    // "../outside" would land here, next to "app", where a look into the application folder alone
    // would miss it.
    QCOMPARE(entriesOf(parent), QStringList {"app"});
    QVERIFY(!QFileInfo::exists("/kvx-vellomar-absolute-gallery"));
}

void TestGetReady::refusesControlCharactersAndSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("named"); // the refused characters as the message names them
    QTest::newRow("pasted line break") << "Gallery1\n"
                                       << "U+000A LINE FEED";
    // Characters are named in the order they appear in the name, two of them joined by "and".
    QTest::newRow("two lines") << "Cats\r\nDogs"
                               << "U+000D CARRIAGE RETURN and U+000A LINE FEED";
    QTest::newRow("tab") << "Cats\tDogs"
                         << "U+0009 CHARACTER TABULATION";
    QTest::newRow("first control byte")
        << QString("a") + QChar(u'\x01') << "U+0001 START OF HEADING";
    QTest::newRow("last control byte")
        << QString("a") + QChar(u'\x1f') << "U+001F INFORMATION SEPARATOR ONE";
    QTest::newRow("DEL") << QString("a") + QChar(u'\x7f') << "U+007F DELETE";
    QTest::newRow("NUL") << QString("a") + QChar(u'\0') + "b"
                         << "U+0000 NULL";
    QTest::newRow("line separator")
        << QString::fromUtf8("Cats\u2028Dogs") << "U+2028 LINE SEPARATOR";
    QTest::newRow("paragraph separator")
        << QString::fromUtf8("Cats\u2029Dogs") << "U+2029 PARAGRAPH SEPARATOR";
    QTest::newRow("next line") << QString::fromUtf8("Cats\u0085Dogs") << "U+0085 NEXT LINE";
    // This row and the next hold the two ends of the range U+0080 to U+009F, as the rows for
    // U+0001 and U+001F do near the low end.
    QTest::newRow("first C1 control")
        << QString::fromUtf8("Cats\u0080") << "U+0080 PADDING CHARACTER";
    QTest::newRow("last C1 control")
        << QString::fromUtf8("\u009fCats") << "U+009F APPLICATION PROGRAM COMMAND";
    // The emoji takes two UTF-16 units, so the separator is the third unit though the second
    // character. The pair must not be refused or named.
    QTest::newRow("separator after an emoji")
        << QString::fromUtf8("\U0001F431\u2028") << "U+2028 LINE SEPARATOR";
    // Two tabs are named once: a character that comes again is not listed again.
    QTest::newRow("tabs and a separator")
        << QString::fromUtf8("\tCats\tDogs\u2028")
        << "U+0009 CHARACTER TABULATION and U+2028 LINE SEPARATOR";
    // The order is that of the name and not of the code points: U+0085 stands before U+001B. Three
    // kinds are joined by a comma and then "and". The escape character comes last because \x would
    // also swallow hex digits that followed it.
    QTest::newRow("three kinds") << QString::fromUtf8("a\rb\u0085c\x1b")
                                 << "U+000D CARRIAGE RETURN, U+0085 NEXT LINE and U+001B ESCAPE";
}

void TestGetReady::refusesControlCharactersAndSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, named);

    QCOMPARE(getReady(name, m_host), GetReadyResult::Refused);

    QCOMPARE(m_host.titles(), QStringList {"No gallery"});
    // The full stop and line break right after the list make sure nothing more is named than
    // expected. On failure the whole text is printed.
    QVERIFY2(m_host.shown.first().text.contains(" cannot be used as a gallery name. It contains "
                                                + named + ".\r\n"),
             qPrintable(m_host.shown.first().text));
    QVERIFY(m_host.shown.first().text.startsWith("\"" + name + "\" cannot be used"));
    QVERIFY(
        m_host.shown.first().text.contains("a control character such as a line break or a tab"));
    // Has to come before the last check, which makes a folder here.
    QVERIFY(entriesOf(m_appDir->path()).isEmpty());
    // Names next to the refused ones are fine.
    QCOMPARE(getReady(QString::fromUtf8("Cats \xc3\xa9 ~ Dogs"), m_host), GetReadyResult::Created);
}

// Some rows sit right at the edges: U+00A0 follows U+009F, and U+2027 comes just before U+2028.
// The soft hyphen and the two joiners are invisible format characters, which a test for anything
// unprintable would wrongly refuse.
void TestGetReady::takesCharactersBesideTheRefusedOnes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no-break space") << QString::fromUtf8("Cats\u00a0Dogs");
    QTest::newRow("soft hyphen") << QString::fromUtf8("Cats\u00adDogs");
    QTest::newRow("hyphenation point") << QString::fromUtf8("Cats\u2027Dogs");
    QTest::newRow("emoji joined by ZWJ") << QString::fromUtf8("\U0001F468\u200d\U0001F469");
    QTest::newRow("Persian with ZWNJ") << QString::fromUtf8("\u0645\u06cc\u200c\u0631\u0648\u0645");
    QTest::newRow("ideographic space") << QString::fromUtf8("Cats\u3000Dogs");
}

void TestGetReady::takesCharactersBesideTheRefusedOnes()
{
    QFETCH(QString, name);
    QCOMPARE(getReady(name, m_host), GetReadyResult::Created);
    QVERIFY(m_host.shown.isEmpty());
    // The folder on disk must carry the very same name, with nothing trimmed, replaced or
    // normalised.
    QCOMPARE(entriesOf(m_appDir->path()), QStringList {name});
}

void TestGetReady::unknownApplicationFolderCreatesNothing()
{
    TestHost host;
    // The process id keeps the name apart from other runs, since the checks at the end look in
    // places outside the sandbox.
    const QString name
        = "kvx-vellomar-nowhere-" + QString::number(QCoreApplication::applicationPid());

    // Calls GetReady directly, because the helper would pass the host's own folder; the message is
    // therefore told by hand below.
    const GetReadyOutcome outcome = GetReady(name, QString(), host);
    QCOMPARE(outcome.result, GetReadyResult::Refused);
    host.tell(app::getReadyMessage(outcome));

    QCOMPARE(host.titles(), QStringList {"No gallery"});
    QCOMPARE(host.shown.first().text,
             QString("The folder that holds KVX Vellomar could not be found, so there is no place "
                     "for the gallery. Nothing was created."));
    // An empty folder joined to the name with a slash would point at the root, and the bare name
    // at the current directory. Neither may have been made.
    QVERIFY(!QFileInfo::exists("/" + name));
    QVERIFY(!QFileInfo::exists(name));
}

void TestGetReady::plainFileInTheWayIsExplained()
{
    QVERIFY(writeBytes(m_appDir->filePath("Gallery1"), "not a folder"));

    QCOMPARE(getReady("Gallery1", m_host), GetReadyResult::Refused);

    QCOMPARE(m_host.shown.size(), 1);
    QVERIFY(m_host.shown.first().text.contains(m_appDir->filePath("Gallery1")));
    QVERIFY(m_host.shown.first().text.contains("a file of that name is in the way"));
    QCOMPARE(m_host.shown.first().buttons, host::Buttons::Ok);
    // The file in the way is neither removed nor turned into a folder.
    QVERIFY(QFileInfo(m_appDir->filePath("Gallery1")).isFile());
}

void TestGetReady::unreadableApplicationFolderIsExplained()
{
    // This folder is never made, so reading it fails with ENOENT. The last check makes sure
    // GetReady did not create it on the way to the gallery.
    m_host.appDir = m_appDir->filePath("gone");

    QCOMPARE(getReady("Gallery1", m_host), GetReadyResult::Refused);

    QCOMPARE(m_host.shown.size(), 1);
    QCOMPARE(
        m_host.shown.first().text,
        QString("The folder %1/ could not be read:\r\n%2").arg(m_host.appDir, reasonOf(ENOENT)));
    QVERIFY(!QFileInfo::exists(m_host.appDir));
}

void TestGetReady::readOnlyMediumIsExplained()
{
    MOUNT_OR_SKIP(mounts::bindReadOnly(m_appDir->path()));
    // Declared before the guard, which holds it by reference, so it still exists when the guard
    // unmounts. The guard also runs when a failing check returns early; a folder still mounted
    // could not be removed with the sandbox.
    const QString folder = m_appDir->path();
    auto cleanup = qScopeGuard([&] { mounts::unmount(folder); });

    QCOMPARE(getReady("Gallery1", m_host), GetReadyResult::Refused);

    QCOMPARE(m_host.shown.size(), 1);
    QCOMPARE(m_host.shown.first().title, QString("No gallery"));
    QCOMPARE(m_host.shown.first().text, notWritableText(folder, reasonOf(EROFS)));
    QVERIFY(entriesOf(folder).isEmpty());
}

// The program installed where its user may not write, as in /usr/local/bin.
void TestGetReady::unwritableApplicationFolderIsExplained()
{
    ROOT_OR_SKIP(::geteuid() == 0, "dropping to another user");
    const QString folder = m_appDir->path();
    // QTemporaryDir makes its folder for the owner alone, so nobody could not even pass through it
    // to "app". With 0755 on both, nobody can enter and list them but not write, which leaves
    // making the gallery as the step that fails.
    for (const QString &path : {m_sandbox->path(), folder})
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);

    const auto outcome = getReadyAsNobody("Gallery1", m_host);
    // An empty outcome means the child could not become nobody. That fails the test here, before
    // the outcome is read below.
    QVERIFY(outcome);
    QCOMPARE(outcome->first, GetReadyResult::Refused);
    QCOMPARE(outcome->second,
             QStringList {"No gallery|" + notWritableText(folder, reasonOf(EACCES))});
    QVERIFY(entriesOf(folder).isEmpty());
}

// Makes a main with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestGetReady)
#include "tst_getready.moc"
