/*
 * Runs the template chooser against a test host whose file dialog gives queued answers, then
 * checks the bytes returned, the messages shown and the folder each dialog opened in. A test puts
 * paths in the host's answer list, calls choose() and reads back what the host recorded. The
 * chooser carries its last folder from call to call, so the order of calls within a test matters.
 * Between tests nothing carries over, because init() replaces the folder, the host and the
 * chooser.
 */
#include "setup/TemplateLoading.h"

#include "OddFiles.h"
#include "TestFiles.h"
#include "TestHost.h"

#include "host/Host.h"
#include "shared/FileNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs the private slots as tests and pairs each with the slot of the same name plus
// _data, which supplies its rows. writeTemplate() is kept out of the slots so that it is not run
// as a test.
class TestTemplateLoading : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cancelChangesNothing();
    void contentArrivesByteForByte_data();
    void contentArrivesByteForByte();
    void unreadableFileIsExplained();
    void opensWhereTheLastTemplateWas();
    void opensBesideTheProgramFirst_data();
    void opensBesideTheProgramFirst();
    void refusesWhatIsNotAPlainFile_data();
    void refusesWhatIsNotAPlainFile();
    void readsAFileAtTheLimit();
    void starterTemplateUsesEveryPlaceholder();

private:
    QString writeTemplate(const QString &name, const QByteArray &bytes);

    // Held by pointer so that init() can swap in a new folder; destroying the old object removes
    // its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    TestHost m_host;
    setup::TemplateChooser m_chooser;
};

// Qt Test calls this before each test function and again before each data row, so one row's dialog
// records cannot leak into the next.
void TestTemplateLoading::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_host = TestHost();
    m_chooser = setup::TemplateChooser();
}

QString TestTemplateLoading::writeTemplate(const QString &name, const QByteArray &bytes)
{
    QString path = m_dir->filePath(name);
    // Creates missing parents, so a name such as "one/a.html" works in an empty folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeBytes(path, bytes);
    return path;
}

void TestTemplateLoading::cancelChangesNothing()
{
    // No answer is queued, which the host treats as a cancelled dialog.
    QVERIFY(!m_chooser.choose(m_host, m_host.programFolder()).has_value());
    QCOMPARE(m_host.dialogRequests.size(), 1);
    QCOMPARE(m_host.dialogRequests.first().title, QString("Choose a template"));
    QCOMPARE(m_host.dialogRequests.first().filter, QString("HTML Templates|*.html;*.htm"));
    QCOMPARE(m_host.dialogRequests.first().startFolder, shared::homeFolder());
    QVERIFY(m_host.shown.isEmpty());
}

void TestTemplateLoading::contentArrivesByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("mixed line ends") << QByteArray("<html>\r\n<body>\n\n##TABLE##\r\n</html>\r\n");
    // These high bytes are not valid UTF-8, so a round trip through QString would change them.
    QTest::newRow("tabs and high bytes") << QByteArray("\t<p>caf\xe9 \x80\xff</p>");
    QTest::newRow("no final line break") << QByteArray("<p>end</p>");
    // The explicit length is needed: without it the array would end at the NUL and hold only "a".
    QTest::newRow("NUL byte") << QByteArray("a\0b", 3);
    QTest::newRow("empty file") << QByteArray();
}

void TestTemplateLoading::contentArrivesByteForByte()
{
    QFETCH(QByteArray, bytes);
    m_host.fileDialogAnswers = {writeTemplate("t.htm", bytes)};
    const std::optional<QByteArray> text = m_chooser.choose(m_host, m_host.programFolder());
    // For the empty file this separates a successful read of nothing from a cancel, which gives no
    // value.
    QVERIFY(text.has_value());
    QCOMPARE(*text, bytes);
}

void TestTemplateLoading::unreadableFileIsExplained()
{
    // The path is never created, so the read fails with ENOENT.
    const QString path = m_dir->filePath("typed-name.html");
    m_host.fileDialogAnswers = {path};
    QVERIFY(!m_chooser.choose(m_host, m_host.programFolder()).has_value());
    QCOMPARE(m_host.shown.size(), 1);
    QCOMPARE(m_host.shown.first().title, QString("Template"));
    QVERIFY(
        m_host.shown.first().text.startsWith("The template " + path + " could not be read:\r\n"));
    QVERIFY(m_host.shown.first().text.contains(reasonOf(ENOENT)));
}

void TestTemplateLoading::opensWhereTheLastTemplateWas()
{
    const QString first = writeTemplate("one/a.html", "a");
    // The empty string in the middle is a cancel. The fourth call below finds the list used up and
    // is a cancel too, but its request still records the start folder.
    m_host.fileDialogAnswers = {first, QString(), writeTemplate("two/b.html", "b")};
    QCOMPARE(m_chooser.choose(m_host, m_host.programFolder()).value(), QByteArray("a"));
    QVERIFY(
        !m_chooser.choose(m_host, m_host.programFolder()).has_value()); // a cancel keeps the folder
    QCOMPARE(m_chooser.choose(m_host, m_host.programFolder()).value(), QByteArray("b"));
    QCOMPARE(m_host.dialogRequests.at(1).startFolder, m_dir->filePath("one"));
    QCOMPARE(m_host.dialogRequests.at(2).startFolder, m_dir->filePath("one"));
    QVERIFY(!m_chooser.choose(m_host, m_host.programFolder()).has_value());
    QCOMPARE(m_host.dialogRequests.at(3).startFolder, m_dir->filePath("two"));
}

void TestTemplateLoading::opensBesideTheProgramFirst_data()
{
    QTest::addColumn<QString>("made"); // below the program's folder: a folder, or a file
    QTest::addColumn<bool>("there");
    // The trailing slash makes the test create a folder with a file in it; without the slash,
    // "templates" itself becomes a plain file, and the dialog must fall back to the home folder.
    QTest::newRow("templates folder") << "templates/" << true;
    QTest::newRow("none") << QString() << false;
    QTest::newRow("a file of that name") << "templates" << false;
}

void TestTemplateLoading::opensBesideTheProgramFirst()
{
    QFETCH(QString, made);
    QFETCH(bool, there);
    m_host.appDir = m_dir->filePath("app");
    // The "none" row writes nothing under app, so the folder has to be made here.
    QVERIFY(QDir().mkpath(m_host.appDir));
    if (made.endsWith('/'))
        writeTemplate("app/" + made + "starter.html", "s");
    else if (!made.isEmpty())
        writeTemplate("app/" + made, "not a folder");
    const QString chosen = writeTemplate("mine/t.html", "t");
    // Cancel, choose, then cancel again when the list runs out: the first two dialogs must open in
    // the default folder, the third in "mine".
    m_host.fileDialogAnswers = {QString(), chosen};
    QVERIFY(!m_chooser.choose(m_host, m_host.programFolder()).has_value());
    QCOMPARE(m_chooser.choose(m_host, m_host.programFolder()).value(), QByteArray("t"));
    QVERIFY(!m_chooser.choose(m_host, m_host.programFolder()).has_value());
    const QString first = there ? m_host.appDir + "/templates" : QDir::homePath();
    QCOMPARE(m_host.dialogRequests.at(0).startFolder, first);
    QCOMPARE(m_host.dialogRequests.at(1).startFolder, first); // a cancel chose nothing
    QCOMPARE(m_host.dialogRequests.at(2).startFolder, m_dir->filePath("mine"));
}

void TestTemplateLoading::refusesWhatIsNotAPlainFile_data()
{
    oddfiles::templateRefusalRows();
}

void TestTemplateLoading::refusesWhatIsNotAPlainFile()
{
    QFETCH(oddfiles::Kind, kind);
    QFETCH(QString, reason);
    const QString path = oddfiles::make(kind, m_dir->filePath("odd.html"));
    // An empty path would act as a cancel, and no file would be tried.
    QVERIFY(!path.isEmpty());
    const QString next = writeTemplate("next.html", "<p>##TABLE##</p>");
    m_host.fileDialogAnswers = {path, next};

    std::optional<QByteArray> text;
    {
        // Opening a pipe for reading can block until a writer appears, so the watchdog must exist
        // before choose() and is asked afterwards whether the read had waited.
        oddfiles::PipeWatchdog watchdog(path);
        text = m_chooser.choose(m_host, m_host.programFolder());
        QVERIFY2(!watchdog.finish(), "the read waited on the pipe");
    }
    QVERIFY(!text.has_value());
    QCOMPARE(m_host.shown.size(), 1);
    QCOMPARE(m_host.shown.first().title, QString("Template"));
    QCOMPARE(m_host.shown.first().text,
             "The template " + path + " could not be read:\r\n" + reason);

    // The same chooser must still work after a refusal. The fallback text turns a missing value
    // into a failed comparison instead of an exception.
    QCOMPARE(m_chooser.choose(m_host, m_host.programFolder()).value_or("<none>"),
             QByteArray("<p>##TABLE##</p>"));
    QCOMPARE(m_host.shown.size(), 1);
}

void TestTemplateLoading::readsAFileAtTheLimit()
{
    const QString path = m_dir->filePath("limit.html");
    {
        // The inner block closes the file, so the last byte is flushed before choose() reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Growing the file and then writing one byte at its end gives exactly the limit: were it
        // 10, offsets 0 to 8 would be zero, "!" would sit at 9 and the size would be 10.
        QVERIFY(file.resize(shared::MaxReadBytes - 1));
        file.seek(shared::MaxReadBytes - 1);
        file.write("!");
    }
    m_host.fileDialogAnswers = {path};
    const std::optional<QByteArray> text = m_chooser.choose(m_host, m_host.programFolder());
    QVERIFY(m_host.shown.isEmpty());
    QVERIFY(text.has_value());
    QCOMPARE(text->size(), shared::MaxReadBytes);
    QCOMPARE(text->back(), '!');
    QCOMPARE(text->front(), '\0');
}

void TestTemplateLoading::starterTemplateUsesEveryPlaceholder()
{
    // The macro must expand to a string literal, since QStringLiteral accepts nothing else.
    m_host.fileDialogAnswers = {QStringLiteral(VELLOMAR_STARTER_TEMPLATE)};
    const QByteArray text = m_chooser.choose(m_host, m_host.programFolder()).value_or("<not read>");
    // The match includes bare line feeds, so a copy saved with CRLF line ends fails here.
    QVERIFY(text.startsWith("<!DOCTYPE html>\n<html lang=\"en\">\n"));
    QVERIFY(text.contains("<meta charset=\"utf-8\">"));
    // Passing the placeholder as the message makes a failure name the one that is absent.
    for (const char *placeholder : {"##HEADER##", "##PAGES##", "##PREV##", "##NEXT##", "##TABLE##"})
        QVERIFY2(text.contains(placeholder), placeholder);
    QVERIFY(text.trimmed().endsWith("</html>"));
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestTemplateLoading)
#include "tst_templateloading.moc"
