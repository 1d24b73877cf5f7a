/*
 * Drives the main window as a user would, with keys, clicks and template dialogs, and checks what
 * it shows, stores and writes to disk. init() gives each run a fresh temporary folder and driver.
 * A test typically fills the store and the folders, calls start(), opens a template, since the
 * tabs and Generate are hidden before that, and then types or presses. Results are read from the
 * recorded store writes, the message boxes and progress noted by the test host, the session and
 * the files in the host's program folder. Some build tests also hook the host's progress calls to
 * act in the middle of a run.
 */
#include "FormDriver.h"
#include "OddFiles.h"
#include "PageCells.h"
#include "WriteList.h"
#include "app/GenerateMessages.h"
#include "app/Layout.h"
#include "app/TabControl.h"

#include "desktop/QtHost.h"
#include "shared/Messages.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace settingkeys = shared::settingkeys;
namespace layout = app::layout;

using Write = RecordingStore::Write;

namespace {

// Returns the path so that the call can stand inside openTemplate(). The file is opened without
// text translation, so CR LF and bytes that are not UTF-8 arrive as given, and an existing file is
// cut to the new content.
QString writeTemplateFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

// Qt Test runs init() before each data row, so no test sees the window, store or folders of
// another. A slot ending in _data fills the table for the slot it is named after. The two
// startWithPictures() helpers bring a window to the point where Generate can be pressed.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstRunWithAnEmptyStore();
    void restoresStoredListPositions_data();
    void restoresStoredListPositions();
    void unusableStoredPositionsFallBackToFive_data();
    void unusableStoredPositionsFallBackToFive();
    void storedWebPathIsShownAsStored_data();
    void storedWebPathIsShownAsStored();
    void sizeFieldsTakeThreeDigitsOnly_data();
    void sizeFieldsTakeThreeDigitsOnly();
    void pastedTextFollowsTheDigitsRule();
    void typingStoresEveryChange();
    void unsavableSettingIsToldOnceAndTheFieldKeepsIt_data();
    void unsavableSettingIsToldOnceAndTheFieldKeepsIt();
    void defaultsShownOverARefusedFileAreNotSavedLater();
    void fieldLengthLimits();
    void helpPageShowsTheHelpText();
    void windowHasAFixedSizeAndOneMenu();
    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void everyControlIsInTheLayout();
    void focusMovesInTheLayoutOrder();
    void desktopKeys_data();
    void desktopKeys();
    void folderNamesCarryTheirDepthApart();
    void everyFieldHasAnAccessibleName_data();
    void everyFieldHasAnAccessibleName();
    void everyCaptionIsFullyVisible_data();
    void everyCaptionIsFullyVisible();
    void hintSaysWhereToBeginUntilATemplateIsOpen();
    void templateLoading();
    void unreadableTemplateChangesNothing();
    void refusedTemplateLeavesTheWindowWorking_data();
    void refusedTemplateLeavesTheWindowWorking();
    void generateBeforeAnyFolderIsRefused();
    void returnAndEnterPressAFocusedGenerate_data();
    void returnAndEnterPressAFocusedGenerate();
    void wholeRunFromStartToPages();
    void declinedFolderBuildsNoPage();
    void refusedFolderShowsOneBox_data();
    void refusedFolderShowsOneBox();
    void generateUsesThePageCountOfThePicturesListed_data();
    void generateUsesThePageCountOfThePicturesListed();
    void generateShowsItsPageCountAsTheListsDo();
    void progressBlocksTheWindowAndCancelLeavesTheGallery();
    void secondWindowOnTheSameGalleryIsToldAndWritesNothing();
    void folderNamedLikeAPageStopsTheBuildBeforeAnyWrite();
    void progressWindowThroughTheSyncAndTheRenames_data();
    void progressWindowThroughTheSyncAndTheRenames();
    void newFolderRefusedForSpaceIsRemovedAgain();

private:
    // The window started on a folder of count pictures, a template open, the folder chosen.
    void startWithPictures(int count);
    // Takes the driver as an argument, so that a test can set up a second window over the same
    // m_dir.
    void startWithPictures(FormDriver &app, int count);

    // Declared before m_app because members are destroyed in reverse order: the window goes first,
    // then the folder it works in.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FormDriver> m_app;
};

// The program folder starts out empty, and the tests put their templates and pictures beside it,
// not in it. Checks that nothing was generated rely on this.
void TestForm1::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_app = std::make_unique<FormDriver>();
    m_app->host.appDir = m_dir->filePath("app");
    QVERIFY(QDir().mkpath(m_app->host.appDir));
}

void TestForm1::firstRunWithAnEmptyStore()
{
    m_app->start();

    QCOMPARE(m_app->find<QComboBox>("cmbRows")->currentText(), QString("5"));
    QCOMPARE(m_app->find<QComboBox>("cmbColumns")->currentText(), QString("5"));
    QCOMPARE(m_app->find<QComboBox>("cmbRows")->count(), 10);
    // The lists run from 1 to 10, so position 9 is the entry "10". This shift by one applies
    // wherever a stored position is compared with a shown number.
    QCOMPARE(m_app->find<QComboBox>("cmbRows")->itemText(9), QString("10"));
    QCOMPARE(m_app->find<QLineEdit>("txtGraphicW")->text(), QString());
    QCOMPARE(m_app->find<QLineEdit>("txtGraphicH")->text(), QString());
    QCOMPARE(m_app->find<QLineEdit>("txtRemotePath")->text(), QString("/Images/Avatars/"));
    QCOMPARE(m_app->find<QLineEdit>("Text1")->text(), QString("Gallery1"));
    // The web path is written twice, first empty and then with its default. Rows and Columns do
    // not appear: their default of 5 is shown but not stored while no folder is listed.
    COMPARE_WRITES(m_app->store.writes,
                   (QList<Write> {{"Graphic", "Width", ""},
                                  {"Graphic", "Height", ""},
                                  {"Remote", "Path", ""},
                                  {"Remote", "Path", "/Images/Avatars/"}}));
    // Only the menu can be used until a template is open.
    QVERIFY(!m_app->find<QWidget>("Tab1")->isVisible());
    QVERIFY(!m_app->find<QWidget>("Command1")->isVisible());
    QVERIFY(m_app->host.shown.isEmpty());

    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "<p>##TABLE##</p>"));
    QVERIFY(m_app->find<QWidget>("Tab1")->isVisible());
    QVERIFY(m_app->find<QWidget>("Command1")->isVisible());
    // The first template brings up the Settings tab, the one that holds the rows and columns
    // lists.
    QCOMPARE(m_app->form->findChild<QTabBar *>()->tabText(
                 m_app->form->findChild<QTabBar *>()->currentIndex()),
             QString("Settings"));
    QVERIFY(m_app->find<QWidget>("cmbRows")->isVisible());
}

void TestForm1::restoresStoredListPositions_data()
{
    QTest::addColumn<bool>("withFolder");
    QTest::newRow("no folder listed") << false;
    QTest::newRow("folder listed") << true;
}

// The stored values are positions, not counts: "0" must show 1 and "9" must show 10. The folder
// variant matters because a listed folder makes the window count pages while it restores the
// lists.
void TestForm1::restoresStoredListPositions()
{
    QFETCH(bool, withFolder);
    m_app->store.write(settingkeys::Rows, "0");
    m_app->store.write(settingkeys::Columns, "9");
    if (withFolder) {
        makeFiles(m_dir->filePath("pics"), numberedGifs(12));
        m_app->store.write(settingkeys::PictureFolder, m_dir->filePath("pics") + "/");
    }
    // Drops the writes the test has just made itself, leaving those of the start-up.
    m_app->store.writes.clear();
    m_app->start();

    QCOMPARE(m_app->find<QComboBox>("cmbRows")->currentText(), QString("1"));
    QCOMPARE(m_app->find<QComboBox>("cmbColumns")->currentText(), QString("10"));
    QCOMPARE(m_app->store.read(settingkeys::Rows), QString("0"));
    QCOMPARE(m_app->store.read(settingkeys::Columns), QString("9"));
    // 1 row of 10 columns holds 10 of the 12 pictures, so a second page is needed. Without a
    // folder the page count stays empty, not "0".
    QCOMPARE(m_app->session.TotalPages, withFolder ? QString("2") : QString());
    QList<Write> expected;
    // Restoring the rows stores column position 0 over the stored 9, and the last write puts 9
    // back. The 9 must therefore have been read before the first of these writes, or it would be
    // lost.
    if (withFolder) // rows first selects column position 0, nested
        expected = {{"Dir", "Path", m_dir->filePath("pics") + "/"},
                    {"Columns", "Columns", "0"},
                    {"Rows", "Rows", "0"},
                    {"Columns", "Columns", "9"}};
    expected += {{"Graphic", "Width", ""},
                 {"Graphic", "Height", ""},
                 {"Remote", "Path", ""},
                 {"Remote", "Path", "/Images/Avatars/"}};
    COMPARE_WRITES(m_app->store.writes, expected);
}

// Valid positions are 0 to 9, so "10" is the first one past the end and "-1" the first one before
// the start.
void TestForm1::unusableStoredPositionsFallBackToFive_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("too large") << "10";
    QTest::newRow("negative") << "-1";
    QTest::newRow("not a number") << "five";
}

// Both lists get the same bad value, and both must fall back on their own to the entry "5".
void TestForm1::unusableStoredPositionsFallBackToFive()
{
    QFETCH(QString, stored);
    m_app->store.write(settingkeys::Rows, stored);
    m_app->store.write(settingkeys::Columns, stored);
    m_app->start();
    QCOMPARE(m_app->find<QComboBox>("cmbRows")->currentText(), QString("5"));
    QCOMPARE(m_app->find<QComboBox>("cmbColumns")->currentText(), QString("5"));
}

void TestForm1::storedWebPathIsShownAsStored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("no slashes") << "Images";
    QTest::newRow("leading only") << "/pics";
    QTest::newRow("with spaces") << " /my pics/ ";
}

// The value is neither trimmed nor given slashes at start-up. Slashes are added on Generate, as
// wholeRunFromStartToPages() shows, so opening the program does not change what the user stored.
void TestForm1::storedWebPathIsShownAsStored()
{
    QFETCH(QString, stored);
    m_app->store.write(settingkeys::WebPath, stored);
    m_app->start();
    QCOMPARE(m_app->find<QLineEdit>("txtRemotePath")->text(), stored);
    QCOMPARE(m_app->store.read(settingkeys::WebPath), stored);
}

void TestForm1::sizeFieldsTakeThreeDigitsOnly_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("width, letter refused") << QByteArray("txtGraphicW") << "1x2"
                                           << "12";
    QTest::newRow("width, fourth digit refused") << QByteArray("txtGraphicW") << "1234"
                                                 << "123";
    QTest::newRow("height, signs refused") << QByteArray("txtGraphicH") << "-4+5"
                                           << "45";
    QTest::newRow("height, fourth digit refused") << QByteArray("txtGraphicH") << "9999"
                                                  << "999";
}

// keyClicks() sends one key at a time, so a refused character is dropped while those after it
// still arrive: "1x2" leaves "12", and "-4+5" leaves "45".
void TestForm1::sizeFieldsTakeThreeDigitsOnly()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    auto *edit = m_app->find<QLineEdit>(field.constData());
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
}

void TestForm1::pastedTextFollowsTheDigitsRule()
{
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    auto *width = m_app->find<QLineEdit>("txtGraphicW");
    QGuiApplication::clipboard()->setText("4a");
    QTest::keyClick(width, Qt::Key_V, Qt::ControlModifier);
    // A paste is one edit and is refused as a whole: the digit of "4a" is not kept by itself.
    QCOMPARE(width->text(), QString());
    QGuiApplication::clipboard()->setText("48");
    QTest::keyClick(width, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(width->text(), QString("48"));
}

void TestForm1::typingStoresEveryChange()
{
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    // Start-up has already stored its defaults; the list compared below must begin with the
    // typing.
    m_app->store.writes.clear();
    auto *width = m_app->find<QLineEdit>("txtGraphicW");
    QTest::keyClicks(width, "120");
    QTest::keyClick(width, Qt::Key_Backspace);
    QTest::keyClick(width, Qt::Key_Backspace);
    QTest::keyClick(width, Qt::Key_Backspace);
    auto *webPath = m_app->find<QLineEdit>("txtRemotePath");
    // Select all and Delete make one change, so one empty write is expected, not one for each
    // character removed.
    webPath->selectAll();
    QTest::keyClick(webPath, Qt::Key_Delete);
    QTest::keyClicks(webPath, "Im");
    // Three keys and three Backspaces give six width writes, the last one empty. An emptied field
    // is stored as empty, and no write is held back or merged with the next.
    COMPARE_WRITES(m_app->store.writes,
                   (QList<Write> {{"Graphic", "Width", "1"},
                                  {"Graphic", "Width", "12"},
                                  {"Graphic", "Width", "120"},
                                  {"Graphic", "Width", "12"},
                                  {"Graphic", "Width", "1"},
                                  {"Graphic", "Width", ""},
                                  {"Remote", "Path", ""},
                                  {"Remote", "Path", "I"},
                                  {"Remote", "Path", "Im"}}));
}

// The two rows fail for different reasons: in the first the value is too large for an intact file,
// in the second an ordinary value meets a file that can no longer be written.
void TestForm1::unsavableSettingIsToldOnceAndTheFieldKeepsIt_data()
{
    QTest::addColumn<bool>("pipeInItsPlace");
    QTest::addColumn<QString>("told");
    QTest::newRow("a pasted web path too long for the settings file")
        << false << "The web path is too long to be saved";
    QTest::newRow("the settings file turned into a link to a named pipe")
        << true << "It is a named pipe, not a regular file.";
}

// Typing on after the first refusal shows no further box, and what was typed stays in the
// field; the settings file is not touched.
void TestForm1::unsavableSettingIsToldOnceAndTheFieldKeepsIt()
{
    QFETCH(bool, pipeInItsPlace);
    QFETCH(QString, told);
    const QString settingsFile = m_dir->filePath("config/Gallery.ini");
    QVERIFY(QDir().mkpath(m_dir->filePath("config")));
    const QByteArray handWritten("; mine\n[Remote]\nPath=/av/\n");
    QVERIFY(rawnames::makeFile(QFile::encodeName(settingsFile), handWritten));
    // A real settings file takes the place of the recording store here, because the refusal comes
    // from the file itself. It is handed over before start(), so start-up already reads and writes
    // it.
    setup::IniSettingsStore store(settingsFile, m_app->host);
    m_app->realStore = &store;
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    QVERIFY(m_app->host.shown.isEmpty());
    // Read after start-up, which has added its defaults behind the handwritten part; the next
    // check shows that part still at the front, byte for byte.
    const QByteArray before = fileBytes(settingsFile); // with what start-up stored
    QVERIFY(before.startsWith(handWritten));

    const QString pipe = m_dir->filePath("pipe");
    if (pipeInItsPlace) {
        // Opening a named pipe normally waits for the other end, so the store has to recognise it
        // without a plain open. The regular file must be removed before the link can take its
        // name.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QVERIFY(QFile::remove(settingsFile));
        QVERIFY(QFile::link(pipe, settingsFile));
    }
    auto *webPath = m_app->find<QLineEdit>("txtRemotePath");
    QString typed = webPath->text();
    if (!pipeInItsPlace) {
        // The pasted text alone is as long as the largest settings file allowed, so with the rest
        // of the file around it there can be no room.
        const QString pasted(int(shared::MaxSettingsBytes), QLatin1Char('w'));
        QGuiApplication::clipboard()->setText(pasted);
        // Puts the cursor at the end, so that the paste is appended and the text kept in "typed"
        // matches the field.
        webPath->end(false);
        QTest::keyClick(webPath, Qt::Key_V, Qt::ControlModifier);
        typed += pasted;
    }
    QTest::keyClicks(webPath, "abc");
    typed += "abc";

    // One box for several refusals: the long path is refused at the paste and again at a, b and c,
    // and the pipe at each of the three letters.
    QCOMPARE(m_app->host.titles(), QStringList {"Settings not saved"});
    QVERIFY2(m_app->host.shown.first().text.contains(told),
             qPrintable(m_app->host.shown.first().text.left(400)));
    QCOMPARE(webPath->text(), typed);
    if (pipeInItsPlace) {
        struct stat info = {};
        // The link must not have been replaced by a regular file, and the pipe behind it must
        // still be a pipe. lstat looks at the entry itself.
        QVERIFY(QFileInfo(settingsFile).isSymLink());
        QVERIFY(::lstat(QFile::encodeName(pipe).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    } else {
        QCOMPARE(fileBytes(settingsFile), before);
    }
}

// The settings file is a link to a named pipe at start-up, so the window starts from the
// defaults. The user then points the link at their own settings and types a width: only the
// width reaches their file.
void TestForm1::defaultsShownOverARefusedFileAreNotSavedLater()
{
    const QString settingsFile = m_dir->filePath("config/Gallery.ini");
    QVERIFY(QDir().mkpath(m_dir->filePath("config")));
    const QString pipe = m_dir->filePath("pipe");
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    QVERIFY(QFile::link(pipe, settingsFile));
    setup::IniSettingsStore store(settingsFile, m_app->host);
    m_app->realStore = &store;
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    // The refusal is reported once, at start-up, and the window goes on with its defaults.
    QCOMPARE(m_app->host.titles(), QStringList {"Settings not read"});
    QCOMPARE(m_app->find<QLineEdit>("txtRemotePath")->text(), QString("/Images/Avatars/"));

    const QString mine = m_dir->filePath("mine.ini");
    // Each value differs from what the window shows, so any default saved along with the width
    // would be visible in the file.
    const QByteArray theirs("; mine\n[Graphic]\nWidth=120\nHeight=90\n[Remote]\nPath=/mine/\n");
    QVERIFY(rawnames::makeFile(QFile::encodeName(mine), theirs));
    QVERIFY(QFile::remove(settingsFile));
    QVERIFY(QFile::link(mine, settingsFile));
    // The width field is empty because the defaults are showing, so this key makes the whole value
    // "5" and does not extend the 120 in the file.
    QTest::keyClicks(m_app->find<QLineEdit>("txtGraphicW"), "5");

    // Height and Path keep the user's values although the window still shows an empty height and
    // its own default path. A change saves the field that was edited, not everything on display.
    QCOMPARE(fileBytes(mine),
             QByteArray("; mine\n[Graphic]\nWidth=5\nHeight=90\n[Remote]\nPath=/mine/\n"));
    // Still the one box from start-up: the write through the new link succeeded without another.
    QCOMPARE(m_app->host.shown.size(), 1);
}

void TestForm1::fieldLengthLimits()
{
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    auto *name = m_app->find<QLineEdit>("Text1");
    name->selectAll();
    QTest::keyClicks(name, QString(300, 'g'));
    // Of 300 typed characters the first 255 stay and the rest are refused.
    QCOMPARE(name->text().size(), 255);
    // Longer than a line edit takes by default, pasted as a user would.
    auto *webPath = m_app->find<QLineEdit>("txtRemotePath");
    QGuiApplication::clipboard()->setText(QString(40000, 'p'));
    webPath->selectAll();
    QTest::keyClick(webPath, Qt::Key_V, Qt::ControlModifier);
    // A QLineEdit stops at 32767 characters unless told otherwise, so 40000 only fit if the field
    // raises that limit.
    QCOMPARE(webPath->text().size(), 40000);
}

void TestForm1::helpPageShowsTheHelpText()
{
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    m_app->showTab(2);
    auto *help = m_app->find<QPlainTextEdit>("txtHelp");
    QVERIFY(help->isVisible());
    QVERIFY(help->isReadOnly());
    // Read-only must not cost the user the means to select and copy the text.
    QVERIFY(help->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(help->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Splitting text that ends in a line break leaves an empty last element. It is taken off and
    // checked, and the 47 lines remain to be counted.
    QStringList lines = help->toPlainText().split('\n');
    QCOMPARE(lines.takeLast(), QString()); // every line ends in a line break, the last one too
    QCOMPARE(lines.size(), 47);
    QCOMPARE(lines.first(),
             QString("This is a gallery compiler that you can use on your webpage."));
    QCOMPARE(lines.at(4), QString("1) Choose a directory that your avatars are in. You should "));
    QCOMPARE(lines.at(16),
             QString("   Make sure that you put a \"/\" at the begining and the path"));
    QCOMPARE(lines.at(27),
             QString("   \"Gallery\" in the KVX Vellomar folder with the names page(x).html."));
    QCOMPARE(lines.at(34), QString("   "));
    QCOMPARE(lines.last(), QString("and then open the template in KVX Vellomar. Tada!"));
    // Spaces at a line's end are part of the text. These lines show that they have not been
    // trimmed.
    for (int trailing : {4, 23, 26})
        QVERIFY(lines.at(trailing).endsWith(' '));

    const QString before = help->toPlainText();
    help->setFocus();
    // Keys sent to the focused field must leave the text as it was.
    QTest::keyClicks(help, "typed");
    QCOMPARE(help->toPlainText(), before);
}

void TestForm1::windowHasAFixedSizeAndOneMenu()
{
    m_app->start();
    app::Form1 &form = *m_app->form;
    QCOMPARE(form.windowTitle(), QString("KVX Vellomar"));
    QCOMPARE(form.centralWidget()->size(), QSize(395, 283));
    // Equal minimum and maximum sizes are what fix the window; the central area is measured apart
    // from the menu and frame.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.windowIcon().availableSizes().value(0), QSize(32, 32));
    QCOMPARE(m_app->find<QLabel>("Image1")->pixmap().size(), QSize(200, 200));

    // The captions as shown and spoken: the "&" of an access key only underlines.
    const QList<QAction *> menus = form.menuBar()->actions();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.first()->text(), QString("&File"));
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(form.menuBar());
    // The accessible name is asked for separately because the action's own text still contains the
    // "&", which a screen reader should not speak.
    QCOMPARE(bar->child(0)->text(QAccessible::Name), QString("File"));
    const QList<QAction *> commands = menus.first()->menu()->actions();
    QCOMPARE(commands.size(), 2);
    QCOMPARE(commands.at(0)->text(), QString("&Open Template"));
    QCOMPARE(commands.at(0)->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(commands.at(1)->text(), QString("&Preview in Browser"));
    QVERIFY(commands.at(1)->shortcut().isEmpty());
    QVERIFY(!commands.at(1)->isEnabled()); // until a template is open
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(menus.first()->menu());
    QCOMPARE(menu->child(0)->text(QAccessible::Name), QString("Open Template"));
    QCOMPARE(menu->child(1)->text(QAccessible::Name), QString("Preview in Browser"));

    // Centred on the screen when first shown.
    const QPoint offset
        = form.frameGeometry().center() - form.screen()->availableGeometry().center();
    // Adds the horizontal and vertical distance, so a pixel or so of rounding in each direction is
    // allowed when odd and even sizes are halved.
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestForm1::controlsSitWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QByteArray>("name");
    // The rows come from the layout table itself, so a control added there is tested without a
    // change here.
    for (const layout::Control &entry : layout::controls())
        QTest::newRow(entry.name) << QByteArray(entry.name);
}

// Each control of the layout table is of its kind, on its page and at its place; a label
// that sizes itself to its text keeps its top-left corner.
void TestForm1::controlsSitWhereTheLayoutPutsThem()
{
    QFETCH(QByteArray, name);
    const layout::Control &entry = layout::control(name.constData());
    m_app->start();
    auto *control = m_app->find<QWidget>(name.constData());
    // Tests inheritance and not the exact class, so a control may be a subclass of the kind named
    // in the table.
    QVERIFY2(control->inherits(layout::className(entry.kind)), control->metaObject()->className());
    const QWidget *client = m_app->form->centralWidget();
    // Tab pages are numbered from Graphics in the enumeration, so taking that value off gives the
    // index: Graphics itself is page 0. Controls outside the tabs sit directly on the central
    // widget.
    const QWidget *page = entry.page == layout::Page::Window
        ? client
        : m_app->find<app::TabControl>("Tab1")->page(int(entry.page) - int(layout::Page::Graphics));
    QCOMPARE(control->parentWidget(), page);
    // A control's own position is relative to its page. Mapping it to the central widget puts it
    // in the same coordinates as the table, whose twips are turned into pixels below.
    const QRect placed(control->mapTo(client, QPoint(0, 0)), control->size());
    const QRect expected = layout::pixels(entry.twips);
    if (entry.sizesToText)
        QCOMPARE(placed.topLeft(), expected.topLeft());
    else
        QCOMPARE(placed, expected);
}

// No control is placed outside the table.
void TestForm1::everyControlIsInTheLayout()
{
    m_app->start();
    const auto *tabs = m_app->find<app::TabControl>("Tab1");
    QStringList placed;
    for (const QWidget *parent :
         {m_app->form->centralWidget(), tabs->page(0), tabs->page(1), tabs->page(2)}) {
        // Direct children only: the inner widgets of a list or drop-down belong to Qt and have no
        // entry in the table.
        for (const QWidget *control : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            placed.append(control->objectName());
    }
    QStringList listed;
    for (const layout::Control &entry : layout::controls())
        listed.append(QString(entry.name));
    // Both lists are sorted because the order in which children were created does not matter here.
    // A name that occurs twice still shows up.
    placed.sort();
    listed.sort();
    QCOMPARE(placed.join(", "), listed.join(", ")); // names the odd one
}

void TestForm1::everyCaptionIsFullyVisible_data()
{
    QTest::addColumn<int>("pictures");
    // -1 stands for no stored folder at all, which differs from a folder with no pictures in it.
    QTest::newRow("no folder yet") << -1;
    QTest::newRow("12 pictures") << 12;
    // The longest captions of the test: at one picture to a page, both counts have six digits.
    QTest::newRow("100000 pictures, one to a page") << 100000;
}

// Every label's text within its rectangle, measured with the label's own font, and no
// label under another control of its page. Run at scale factor 1 and 2.
void TestForm1::everyCaptionIsFullyVisible()
{
    QFETCH(int, pictures);
    if (pictures >= 0) {
        makeFiles(m_dir->filePath("pics"), numberedGifs(pictures));
        m_app->store.write(settingkeys::PictureFolder, m_dir->filePath("pics") + "/");
        // Position 0 in both lists means 1 by 1, so the page count equals the picture count and
        // both labels can be checked against the same number.
        m_app->store.write(settingkeys::Rows, "0");
        m_app->store.write(settingkeys::Columns, "0");
    }
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    if (pictures >= 0) {
        const QString count = QString::number(pictures);
        QCOMPARE(m_app->find<QLabel>("lblTotal")->text(), "Total number of pictures : " + count);
        QCOMPARE(m_app->find<QLabel>("lblTotalPages")->text(), "Total pages required : " + count);
    }

    const QList<QLabel *> labels = m_app->form->findChildren<QLabel *>();
    int captions = 0;
    for (const QLabel *label : labels) {
        if (label->text().isEmpty() || label->objectName().isEmpty())
            continue; // the picture, and the path before a folder is chosen
        ++captions;
        const QString name = label->objectName();
        // Text widths depend on the font, so the measurements below mean something only if the
        // expected family is really in use and not a substitute.
        QCOMPARE(QFontInfo(label->font()).family(), QString("DejaVu Sans"));
        const QSize text = label->fontMetrics().size(Qt::TextSingleLine, label->text());
        // The contents rectangle leaves out frame and margins, so this is the room the text really
        // has.
        const QRect room = label->contentsRect();
        QVERIFY2(text.width() <= room.width() && text.height() <= room.height(),
                 qPrintable(QString("%1: \"%2\" needs %3x%4, has %5x%6")
                                .arg(name, label->text())
                                .arg(text.width())
                                .arg(text.height())
                                .arg(room.width())
                                .arg(room.height())));
        // Siblings share one coordinate system, so their rectangles can be compared directly.
        // Children that are windows of their own are skipped because their position is on the
        // screen.
        for (const QObject *object : label->parentWidget()->children()) {
            const auto *other = qobject_cast<const QWidget *>(object);
            if (!other || other == label || other->isWindow())
                continue;
            QVERIFY2(!label->geometry().intersects(other->geometry()),
                     qPrintable(QString("%1 runs under %2").arg(name, other->objectName())));
        }
    }
    // Guards against a loop that passes because it skipped too much. Seven fixed labels and two
    // counts make 9; the path label joins them as the tenth once a folder gives it text.
    QCOMPARE(captions, pictures >= 0 ? 10 : 9); // Label1 to Label7, the counts, the path
}

void TestForm1::everyFieldHasAnAccessibleName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QAccessible::Role>("role");
    // The object name serves twice, as the tag of the row in the test output and as the value used
    // to look the control up.
    const auto row = [](const char *name, const char *spoken, QAccessible::Role role) {
        QTest::newRow(name) << QByteArray(name) << QString(spoken) << role;
    };
    row("cmbRows", "Rows per page", QAccessible::ComboBox);
    row("cmbColumns", "Columns per page", QAccessible::ComboBox);
    row("txtGraphicW", "Graphic width", QAccessible::EditableText);
    row("txtGraphicH", "Graphic height", QAccessible::EditableText);
    row("Text1", "Gallery Name", QAccessible::EditableText);
    row("txtRemotePath", "Path of remote graphics directory", QAccessible::EditableText);
    row("Dir1", "Directory that will contain the graphics", QAccessible::List);
    row("File1", "Graphics in the directory", QAccessible::List);
    row("txtHelp", "Help", QAccessible::EditableText);
    row("Command1", "Generate", QAccessible::Button);
    row("Image1", "A gallery of avatars", QAccessible::Graphic);
}

// Asks through Qt's accessibility interface, as a screen reader does, so a name that is set on the
// widget but not passed on would be noticed. Drop-down lists need a path of their own.
void TestForm1::everyFieldHasAnAccessibleName()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, spoken);
    QFETCH(QAccessible::Role, role);
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    QAccessibleInterface *accessible
        = QAccessible::queryAccessibleInterface(m_app->find<QWidget>(name));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    if (role == QAccessible::ComboBox) {
        // Qt on Linux gives a drop-down list its value as name and its caption as the label
        // it is labelled by, which a screen reader speaks with it.
        const auto labels = accessible->relations(QAccessible::Label);
        // Exactly one label may be tied to the list, and its caption is the spoken name with " :"
        // behind it. The widget's own accessible name has to be set as well.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), spoken + " :");
        QCOMPARE(m_app->find<QWidget>(name)->accessibleName(), spoken);
    } else {
        QCOMPARE(accessible->text(QAccessible::Name), spoken);
    }
}

void TestForm1::focusMovesInTheLayoutOrder()
{
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    // The focus chain is a ring, so any fixed widget can be the start. The tab bar is used, and
    // the walk ends when it comes round again or has gathered 40 names.
    QWidget *start = m_app->form->findChild<QTabBar *>();
    QStringList order;
    for (QWidget *widget = start->nextInFocusChain(); widget != start && order.size() < 40;
         widget = widget->nextInFocusChain()) {
        // Leaves out what a user cannot tab to or would not know as a field: unnamed helpers,
        // widgets that refuse focus, top-level windows and Qt's internal widgets, whose names
        // begin with "qt_".
        if (!widget->objectName().isEmpty() && widget->focusPolicy() != Qt::NoFocus
            && widget->parentWidget() && !widget->objectName().startsWith("qt_"))
            order.append(widget->objectName());
    }
    const QStringList expected {"File1",    "Dir1",        "cmbRows",     "cmbColumns",
                                "Command1", "txtGraphicW", "txtGraphicH", "txtRemotePath",
                                "txtHelp",  "Text1"};
    // Compares the first ten names; whatever follows them in the ring is not checked.
    QCOMPARE(order.mid(0, expected.size()), expected);
}

using KeyPresses = QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>;

// Rows with a template begin on tab 1 with one dialog already counted, because openTemplate() goes
// through the dialog too. That is why Ctrl+O with a template open expects 2 dialogs and Ctrl+Tab
// alone expects 1.
void TestForm1::desktopKeys_data()
{
    QTest::addColumn<bool>("withTemplate");
    QTest::addColumn<KeyPresses>("keys");
    QTest::addColumn<int>("tab"); // the tab shown afterwards; -1: the tabs are hidden
    QTest::addColumn<int>("dialogs"); // template dialogs opened
    QTest::addColumn<bool>("menuOpen");
    QTest::addColumn<bool>("windowOpen");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const auto row = [](const char *name, bool withTemplate, const KeyPresses &keys, int tab,
                        int dialogs, bool menuOpen, bool windowOpen) {
        QTest::newRow(name) << withTemplate << keys << tab << dialogs << menuOpen << windowOpen;
    };
    row("Alt+F opens File", false, {{Qt::Key_F, Qt::AltModifier}}, -1, 0, true, true);
    row("Alt+F then O opens the template dialog", false,
        {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_O, none}}, -1, 1, false, true);
    // The dialog is asked for but no template is loaded, so the tabs stay hidden and the tab
    // column is -1.
    row("Ctrl+O opens the template dialog", false, {{Qt::Key_O, ctrl}}, -1, 1, false, true);
    row("Ctrl+O with a template open", true, {{Qt::Key_O, ctrl}}, 1, 2, false, true);
    row("Ctrl+Q quits", false, {{Qt::Key_Q, ctrl}}, -1, 0, false, false);
    // The tab column has no effect in this row: the window is closed, and the check then expects
    // hidden tabs.
    row("Ctrl+Q quits with a template open", true, {{Qt::Key_Q, ctrl}}, 1, 1, false, false);
    row("Ctrl+Tab", true, {{Qt::Key_Tab, ctrl}}, 2, 1, false, true);
    // Starts on tab 1, goes to 2, the last one, and from there round to 0.
    row("Ctrl+Tab goes round", true, {{Qt::Key_Tab, ctrl}, {Qt::Key_Tab, ctrl}}, 0, 1, false, true);
    row("Ctrl+Shift+Tab", true, {{Qt::Key_Tab, ctrlShift}}, 0, 1, false, true);
    // What X gives for Shift+Tab.
    row("Ctrl+Shift+Backtab", true, {{Qt::Key_Backtab, ctrlShift}}, 0, 1, false, true);
    // The same ring backwards: from 1 to 0, then round to 2.
    row("Ctrl+Shift+Tab goes round", true, {{Qt::Key_Tab, ctrlShift}, {Qt::Key_Tab, ctrlShift}}, 2,
        1, false, true);
    row("Ctrl+PageDown", true, {{Qt::Key_PageDown, ctrl}}, 2, 1, false, true);
    row("Ctrl+PageUp", true, {{Qt::Key_PageUp, ctrl}}, 0, 1, false, true);
    row("Ctrl+PageUp twice", true, {{Qt::Key_PageUp, ctrl}, {Qt::Key_PageUp, ctrl}}, 2, 1, false,
        true);
    row("Ctrl+Tab before a template", false, {{Qt::Key_Tab, ctrl}}, -1, 0, false, true);
}

// Typed where the keyboard is, as a user types them: into an open menu, else into the
// control with the focus.
void TestForm1::desktopKeys()
{
    QFETCH(bool, withTemplate);
    QFETCH(KeyPresses, keys);
    QFETCH(int, tab);
    QFETCH(int, dialogs);
    QFETCH(bool, menuOpen);
    QFETCH(bool, windowOpen);
    m_app->start();
    if (withTemplate) {
        m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
        // The focus is put into a text field on purpose. A line edit handles many keys itself, and
        // the window's shortcuts must work from there too.
        m_app->find<QLineEdit>("txtGraphicW")->setFocus(); // on the Settings page
    } else {
        // With no template the fields are hidden, so the window itself has to be active to receive
        // the keys.
        m_app->form->activateWindow();
    }
    for (const auto &[key, modifiers] : keys) {
        // Looked up anew for each key because the previous one may have moved the keyboard: after
        // Alt+F the O belongs to the open menu, not to the window.
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget() ? QApplication::focusWidget() : m_app->form.get();
        QTest::keyClick(target, key, modifiers);
    }
    auto *tabs = m_app->find<app::TabControl>("Tab1");
    // Hidden tabs count as -1, and so does any tab expectation once the window is closed.
    QCOMPARE(tabs->isVisible() ? tabs->currentIndex() : -1, windowOpen ? tab : -1);
    QCOMPARE(m_app->host.dialogRequests.size(), dialogs);
    auto *file = m_app->find<QMenu>("mnuFile2");
    QCOMPARE(file->isVisible(), menuOpen);
    QCOMPARE(m_app->form->isVisible(), windowOpen);
    // The captions stay as they were.
    QCOMPARE(m_app->form->menuBar()->actions().first()->iconText(), QString("File"));
    QCOMPARE(file->actions().first()->iconText(), QString("Open Template"));
    // An open menu would go on taking the keyboard after this row.
    if (menuOpen)
        file->hide();
}

// The depth of a folder is drawn and told apart from its name: type-ahead finds the name.
void TestForm1::folderNamesCarryTheirDepthApart()
{
    makeFiles(m_dir->filePath("pics"), {"a.gif", "b.gif"});
    // An empty list of names still makes the folder; the row count below includes it.
    makeFiles(m_dir->filePath("other"), {});
    m_app->store.write(settingkeys::PictureFolder, m_dir->path() + "/");
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    m_app->showTab(0);
    auto *list = m_app->find<QListWidget>("Dir1");
    const QStringList chain = m_dir->path().split('/', Qt::SkipEmptyParts);
    // For a temporary folder /tmp/x the chain is tmp and x, so the list has 2 + 4 = 6 entries:
    // "/", tmp, x, app, other and pics.
    QCOMPARE(list->count(), chain.size() + 4); // the root, the chain, app, other and pics
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(list);
    int previousIndent = -1;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem *entry = list->item(row);
        // The root is level 1 and each folder of the chain one deeper. The subfolders share a
        // level: with a chain of 2, rows 3, 4 and 5 are all capped at 3 and give level 4.
        const int level = std::min(row, int(chain.size()) + 1) + 1;
        const QString name = row == 0 ? "/"
            : row <= chain.size()     ? chain.at(row - 1)
                                      : entry->text();
        QCOMPARE(entry->text(), name);
        QAccessibleInterface *cell = accessible->child(row);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), name);
        QCOMPARE(cell->text(QAccessible::Description), QString("Folder, level %1").arg(level));
        // Drawn further in, the deeper it lies: wider than the entry drawn plainly.
        QStyleOptionViewItem option;
        option.initFrom(list);
        const QModelIndex index = list->model()->index(row, 0);
        const QStyledItemDelegate plain;
        // The indent cannot be read directly, so it is taken as the difference in width between
        // the list's own delegate and a plain one for the same entry.
        const int indent = list->itemDelegate()->sizeHint(option, index).width()
            - plain.sizeHint(option, index).width();
        // Checked up to the first subfolder. The subfolders after it lie equally deep, so their
        // indent does not grow. Starting from -1 lets the root pass with no indent at all.
        if (row <= chain.size() + 1)
            QVERIFY2(indent > previousIndent, qPrintable(name));
        previousIndent = indent;
    }

    list->setFocus();
    // Type-ahead compares the start of the entry's text, so "pi" finds pics only if no spaces for
    // the depth stand before the name.
    QTest::keyClicks(list, "pi");
    QCOMPARE(list->currentItem()->text(), QString("pics"));
    // Reaching an entry by typing chooses the folder just as a click would, path label included.
    QCOMPARE(m_app->find<QLabel>("lblPath")->text(), m_dir->filePath("pics") + "/");
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(list->currentItem()->text(), QString("pics"));
    // Once opened, pics is the last row, since it has no subfolders to list below it.
    QCOMPARE(list->item(list->count() - 1)->text(), QString("pics"));
}

// One line in the blank first window, fully readable; gone for good with the first template.
void TestForm1::hintSaysWhereToBeginUntilATemplateIsOpen()
{
    const QString hintText("Open a template with File > Open Template to begin.");
    m_app->start();
    auto *hint = m_app->find<QLabel>("lblHint");
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), hintText);
    const QSize text = hint->fontMetrics().size(Qt::TextSingleLine, hint->text());
    QVERIFY(text.width() <= hint->contentsRect().width());
    QVERIFY(text.height() <= hint->contentsRect().height());
    // The hint must lie wholly inside the window as well as have room for its text.
    QVERIFY(m_app->form->centralWidget()->rect().contains(hint->geometry()));

    m_app->openTemplate(QString()); // cancelled: still nothing to work with
    QVERIFY(hint->isVisible());

    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    // The label must be gone from the window, not merely hidden, so that nothing can show it
    // again.
    QVERIFY(!m_app->form->findChild<QLabel *>("lblHint"));
    for (int page = 0; page < 3; ++page) {
        m_app->showTab(page);
        // Searches by text as well, on all three tabs, in case the hint lives on under another
        // object name.
        for (const QLabel *label : m_app->form->findChildren<QLabel *>())
            QVERIFY(label->text() != hintText);
    }
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("u.html"), "y"));
    QVERIFY(!m_app->form->findChild<QLabel *>("lblHint"));
}

void TestForm1::templateLoading()
{
    m_app->start();
    m_app->openTemplate(QString()); // cancelled
    QVERIFY(!m_app->find<QWidget>("Tab1")->isVisible());
    QVERIFY(m_app->session.TemplateText.isEmpty());

    // Mixes CR LF, a lone LF, a tab and a byte that is not UTF-8. Any decoding or line-ending
    // translation on the way in would change it.
    const QByteArray first("<html>\r\n\t##TABLE##\n\xe9</html>");
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("one.html"), first));
    QCOMPARE(m_app->session.TemplateText, first);
    // Right after loading, the working page is an unchanged copy of the template; a build fills it
    // in later.
    QCOMPARE(m_app->session.WorkingPage, first);
    QCOMPARE(m_app->host.dialogRequests.last().title, QString("Choose a template"));
    QCOMPARE(m_app->host.dialogRequests.last().filter, QString("HTML Templates|*.html;*.htm"));

    m_app->showTab(2);
    // A copy of the list, not a view of it, so it can show that loading a second template stores
    // nothing.
    const QList<Write> writesBefore = m_app->store.writes;
    const QString second = writeTemplateFile(m_dir->filePath("two.htm"), "no placeholders");
    m_app->openTemplate(second);
    QCOMPARE(m_app->session.TemplateText, QByteArray("no placeholders"));
    QCOMPARE(m_app->session.WorkingPage, QByteArray("no placeholders"));
    QCOMPARE(m_app->form->findChild<QTabBar *>()->currentIndex(), 2); // the tab stays
    COMPARE_WRITES(m_app->store.writes, writesBefore);

    // The same path with new content: choosing it again must read the disk and not reuse what was
    // loaded before.
    writeTemplateFile(second, "edited");
    m_app->openTemplate(second);
    QCOMPARE(m_app->session.TemplateText, QByteArray("edited"));

    m_app->openTemplate(QString()); // a cancel once loaded keeps everything
    QCOMPARE(m_app->session.TemplateText, QByteArray("edited"));
    QVERIFY(m_app->find<QWidget>("Tab1")->isVisible());
}

// The failure must be reported once and leave the window in its first state, with tabs and
// Generate still hidden and the session without a template.
void TestForm1::unreadableTemplateChangesNothing()
{
    m_app->start();
    m_app->openTemplate(m_dir->filePath("missing.html"));
    QCOMPARE(m_app->host.titles(), QStringList {"Template"});
    QVERIFY(!m_app->find<QWidget>("Tab1")->isVisible());
    QVERIFY(!m_app->find<QWidget>("Command1")->isVisible());
    QVERIFY(m_app->session.TemplateText.isEmpty());
}

void TestForm1::refusedTemplateLeavesTheWindowWorking_data()
{
    // The rows are shared through the helper, which has to supply the columns "kind" and "reason"
    // fetched below.
    oddfiles::templateRefusalRows();
}

void TestForm1::refusedTemplateLeavesTheWindowWorking()
{
    QFETCH(oddfiles::Kind, kind);
    QFETCH(QString, reason);
    const QString odd = oddfiles::make(kind, m_dir->filePath("odd.html"));
    QVERIFY(!odd.isEmpty());
    m_app->start();

    // Wraps one opening in a watchdog, because a window that waited on a named pipe would
    // otherwise hang the whole test. A failure inside the lambda leaves only the lambda, and the
    // checks after the call still run.
    auto openGuarded = [&] {
        oddfiles::PipeWatchdog watchdog(odd);
        m_app->openTemplate(odd);
        QVERIFY2(!watchdog.finish(), "the window waited on the pipe");
    };
    openGuarded();
    QCOMPARE(m_app->host.titles(), QStringList {"Template"});
    // The message is compared in full: the path as chosen, then the reason on a line of its own.
    QCOMPARE(m_app->host.shown.last().text,
             "The template " + odd + " could not be read:\r\n" + reason);
    QVERIFY(!m_app->find<QWidget>("Tab1")->isVisible());
    QVERIFY(m_app->session.TemplateText.isEmpty());

    // A refusal must not block the next attempt: an ordinary template loads and brings up the
    // tabs.
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("next.html"), "<p>##TABLE##</p>"));
    QVERIFY(m_app->find<QWidget>("Tab1")->isVisible());
    QCOMPARE(m_app->session.TemplateText, QByteArray("<p>##TABLE##</p>"));

    // Refused again once a template is loaded: the loaded one stays.
    openGuarded();
    QCOMPARE(m_app->host.titles(), (QStringList {"Template", "Template"}));
    QCOMPARE(m_app->session.TemplateText, QByteArray("<p>##TABLE##</p>"));
    QCOMPARE(m_app->session.WorkingPage, QByteArray("<p>##TABLE##</p>"));
}

void TestForm1::generateBeforeAnyFolderIsRefused()
{
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    m_app->pressGenerate();
    QCOMPARE(m_app->host.titles(), QStringList {"No gallery"});
    // The refusal comes before the gallery folder is made, so the program folder is still empty.
    QVERIFY(QDir(m_app->host.appDir).isEmpty());
}

// No picture folder is chosen in this test, so a run of Generate ends in exactly one refusal box.
// The boxes column therefore says whether the key pressed the button, 1 for yes and 0 for no.
void TestForm1::returnAndEnterPressAFocusedGenerate_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("onGenerate");
    QTest::addColumn<int>("boxes");
    QTest::newRow("Return on Generate")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true << 1;
    // Qt reports the keypad's Enter as a key of its own with the keypad modifier, so handling
    // Return alone would miss it.
    QTest::newRow("keypad Enter on Generate")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true << 1;
    QTest::newRow("Space on Generate, as before")
        << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true << 1;
    QTest::newRow("Return in a field does not press it")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false << 0;
    QTest::newRow("keypad Enter in a field does not press it")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << 0;
}

// The keys go where the keyboard's focus is, as a real key press does; the focus comes to
// Generate by Shift+Tab from the field after it.
void TestForm1::returnAndEnterPressAFocusedGenerate()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, onGenerate);
    QFETCH(int, boxes);
    m_app->start();
    m_app->openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    auto *width = m_app->find<QLineEdit>("txtGraphicW");
    QTest::mouseClick(width, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), width);
    if (onGenerate) {
        // Relies on Command1 standing directly before txtGraphicW in the focus order, which
        // focusMovesInTheLayoutOrder() checks.
        QTest::keyClick(width, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), m_app->find<QPushButton>("Command1"));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    QCOMPARE(m_app->host.shown.size(), boxes);
    // The text shows that the box comes from the Generate run and not from something else the key
    // set off.
    if (boxes > 0) // the run itself: refused before any folder is chosen
        QCOMPARE(m_app->host.shown.first().text, app::noPictureFolderYet().text);
}

// The one path from a stored folder to finished pages with all settings changed by hand, compared
// byte for byte.
void TestForm1::wholeRunFromStartToPages()
{
    // Four of the five count, as skip.png is not listed. They come out as a9, a10, b and "c d":
    // numbers by value, and the capital extension included.
    makeFiles(m_dir->filePath("pics"), {"b.gif", "a10.gif", "a9.gif", "c d.GIF", "skip.png"});
    m_app->store.write(settingkeys::PictureFolder, m_dir->path() + "/");
    m_app->start();

    // Holds all five placeholders, so the pages show each of them filled in.
    m_app->openTemplate(writeTemplateFile(
        m_dir->filePath("t.html"), "<h1>##HEADER##</h1>##PAGES##|##PREV##|##NEXT##\r\n##TABLE##"));
    m_app->showTab(0);
    m_app->clickFolderEntry("pics");
    m_app->showTab(1);
    m_app->chooseEntry("cmbRows", 0); // 1 row
    m_app->chooseEntry("cmbColumns", 2); // 3 columns
    // 1 row of 3 gives three pictures to a page, so four pictures need 2 pages.
    QCOMPARE(m_app->find<QLabel>("lblTotalPages")->text(), QString("Total pages required : 2"));
    QTest::keyClicks(m_app->find<QLineEdit>("txtGraphicW"), "32");
    QTest::keyClicks(m_app->find<QLineEdit>("txtGraphicH"), "40");
    auto *webPath = m_app->find<QLineEdit>("txtRemotePath");
    webPath->selectAll();
    QTest::keyClicks(webPath, "av");
    auto *name = m_app->find<QLineEdit>("Text1");
    name->selectAll();
    QTest::keyClicks(name, "Cats");

    m_app->pressGenerate();

    const QString folder = m_app->host.appDir + "/Cats";
    QCOMPARE(m_app->host.titles(), QStringList {"Gallery Created"});
    QCOMPARE(m_app->host.shown.first().text, "Gallery created in:\r\n" + folder + "/");
    // The typed "av" has gained its slashes on Generate, both in the field and in the store, and
    // the links below use the same form.
    QCOMPARE(webPath->text(), QString("/av/"));
    QCOMPARE(m_app->store.read(settingkeys::WebPath), QString("/av/"));

    auto cellOf = [](const QByteArray &src, const QByteArray &alt) {
        return cell("/av/" + src, alt, "32", "40");
    };
    // The list of links is the same on both pages; the current page is linked like any other.
    const QByteArray links = "Skip to <a href=\"page1.html\">1</a> | <a href=\"page2.html\">2</a>";
    const QByteArray opening = "<table border=\".5\" width=\"32\" height=\"40\">\r\n";
    // With two pages, previous and next lead to the same one. Page 1 has no page before it, so
    // previous goes round to the last page, page 2.
    QCOMPARE(fileBytes(folder + "/page1.html"),
             "<h1>Page 1 of 2</h1>" + links + "|page2.html|page2.html\r\n" + opening + "<tr>\r\n"
                 + cellOf("a9.gif", "a9.gif") + cellOf("a10.gif", "a10.gif")
                 + cellOf("b.gif", "b.gif") + "</tr>\r\n</table>\r\n\r\n");
    // The fourth picture stands alone, and its row is closed without filler cells. The space
    // becomes %20 in the link but stays a space in the alt text.
    QCOMPARE(fileBytes(folder + "/page2.html"),
             "<h1>Page 2 of 2</h1>" + links + "|page1.html|page1.html\r\n" + opening + "<tr>\r\n"
                 + cellOf("c%20d.GIF", "c d.GIF") + "</tr>\r\n</table>\r\n\r\n");

    // A second press asks before the folder is used again.
    m_app->host.answers = {host::Answer::No};
    m_app->pressGenerate();
    // The new titles join the first one: a question, and after the No a notice that there is no
    // gallery.
    QCOMPARE(m_app->host.titles(),
             (QStringList {"Gallery Created", "Gallery exists", "No gallery"}));
}

void TestForm1::startWithPictures(int count)
{
    startWithPictures(*m_app, count);
}

// Leaves the window with the default 5 by 5 lists, 25 pictures to a page, and the folder chosen by
// a click. The web path is left as typed, "av", so a test that later finds "/av/" knows that
// Generate got as far as adding the slashes.
void TestForm1::startWithPictures(FormDriver &app, int count)
{
    makeFiles(m_dir->filePath("pics"), numberedGifs(count));
    app.store.write(settingkeys::PictureFolder, m_dir->path() + "/");
    app.start();
    app.openTemplate(
        writeTemplateFile(m_dir->filePath("t.html"), "<h1>##HEADER##</h1>##PAGES##\r\n##TABLE##"));
    app.showTab(0);
    app.clickFolderEntry("pics");
    auto *webPath = app.find<QLineEdit>("txtRemotePath");
    webPath->selectAll();
    QTest::keyClicks(webPath, "av");
}

void TestForm1::declinedFolderBuildsNoPage()
{
    startWithPictures(30);
    // The question is asked only because the folder is already there.
    QVERIFY(QDir().mkpath(m_app->host.appDir + "/Gallery1"));
    m_app->host.answers = {host::Answer::No};
    m_app->pressGenerate();

    QCOMPARE(m_app->host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QCOMPARE(m_app->host.shown.last().text, QString("Gallery could not be created"));
    QVERIFY(m_app->host.staged.isEmpty());
    // -1 is the value of a host whose progress never began, so the No stopped the run before any
    // page.
    QCOMPARE(m_app->host.progressTotal, -1);
    QVERIFY(QDir(m_app->host.appDir + "/Gallery1").isEmpty());
    // The slashes are added before the question is asked, so they stay even though the user
    // declined.
    QCOMPARE(m_app->find<QLineEdit>("txtRemotePath")->text(), QString("/av/"));
    QCOMPARE(m_app->store.read(settingkeys::WebPath), QString("/av/"));
    // Nothing of an abandoned build may remain in the working page, or the next run would start
    // from a half-filled template.
    QCOMPARE(m_app->session.WorkingPage, m_app->session.TemplateText);
}

void TestForm1::refusedFolderShowsOneBox_data()
{
    QTest::addColumn<QString>("galleryName");
    QTest::addColumn<bool>("fileInTheWay");
    QTest::addColumn<QString>("reason");
    // With its separator this name would put the gallery beside the program folder instead of
    // inside it.
    QTest::newRow("a name with a separator")
        << "../escape" << false << "cannot be used as a gallery name";
    QTest::newRow("a file in the way") << "Gallery1" << true << "a file of that name is in the way";
}

// Both refusals must show a single box, without a question before it or a general failure notice
// after it.
void TestForm1::refusedFolderShowsOneBox()
{
    QFETCH(QString, galleryName);
    QFETCH(bool, fileInTheWay);
    QFETCH(QString, reason);
    startWithPictures(3);
    if (fileInTheWay)
        makeFiles(m_app->host.appDir, {galleryName});
    auto *name = m_app->find<QLineEdit>("Text1");
    name->selectAll();
    QTest::keyClicks(name, galleryName);
    m_app->pressGenerate();

    QCOMPARE(m_app->host.titles(), QStringList {"No gallery"});
    QVERIFY2(m_app->host.shown.first().text.contains(reason),
             qPrintable(m_app->host.shown.first().text));
    QVERIFY(m_app->host.staged.isEmpty());
    QCOMPARE(m_app->find<QLineEdit>("txtRemotePath")->text(), QString("/av/"));
    // Lists files and folders alike: the program folder holds the file that was in the way, or
    // nothing at all.
    QCOMPARE(QDir(m_app->host.appDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             fileInTheWay ? QStringList {galleryName} : QStringList());
}

void TestForm1::generateUsesThePageCountOfThePicturesListed_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("pages");
    // At 25 to a page the first window counted 1 page, and 30 pictures need 2. The row below goes
    // the other way, from 2 pages to 1.
    QTest::newRow("pictures added") << 25 << 30 << 2;
    QTest::newRow("pictures deleted") << 30 << 20 << 1;
}

void TestForm1::generateUsesThePageCountOfThePicturesListed()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, pages);
    startWithPictures(before);
    auto *label = m_app->find<QLabel>("lblTotalPages");
    const QString stale = label->text();

    // The folder changes on the disk; Enter on it in the directory list lists it anew.
    const QString pics = m_dir->filePath("pics");
    // All old files go first, so the row with fewer pictures has none left over.
    for (const QString &name : QDir(pics).entryList(QDir::Files))
        QVERIFY(QFile::remove(pics + "/" + name));
    makeFiles(pics, numberedGifs(after));
    QTest::keyClick(m_app->find<QListWidget>("Dir1"), Qt::Key_Return);
    QCOMPARE(m_app->session.TotalPictures, QString::number(after));
    // Listing the folder again updates the number of pictures but not the page label, which now
    // shows an outdated count. That is the state Generate has to cope with.
    QCOMPARE(label->text(), stale);

    m_app->pressGenerate();

    QCOMPARE(m_app->host.titles(), QStringList {"Gallery Created"});
    QCOMPARE(label->text(), "Total pages required : " + QString::number(pages));
    // The session's count is brought up to date along with the label; the number of files written
    // must agree with both.
    QCOMPARE(m_app->session.TotalPages, QString::number(pages));
    const QString folder = m_app->host.appDir + "/Gallery1";
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), pages);
    QByteArray all;
    for (int page = 1; page <= pages; ++page)
        all += fileBytes(folder + QString("/page%1.html").arg(page));
    QCOMPARE(int(all.count("<td ")), after); // every picture once, none left out or repeated
    // The picture with the highest number is the one an outdated, smaller page count would have
    // left out.
    QVERIFY(all.contains("alt=\"Vellomar - a" + QByteArray::number(after) + ".gif\""));
}

// A recount on Generate too long for the window's font is shown smaller, the same as when a
// choice in the rows list counts it, and stops short of the picture.
void TestForm1::generateShowsItsPageCountAsTheListsDo()
{
    // A system font wider than the one the layout was drawn for.
    const QFont systemFont = QApplication::font();
    // Restores the font even when a failed check leaves the function early, since the application
    // font would otherwise carry over into later tests.
    const auto restore = qScopeGuard([&] { QApplication::setFont(systemFont); });
    QApplication::setFont(QFont("DejaVu Sans Mono"));
    const QString pics = m_dir->filePath("pics");
    // 1 by 1, so the page count equals the number of pictures and can be made as long as needed.
    m_app->store.write(settingkeys::Rows, "0");
    m_app->store.write(settingkeys::Columns, "0");
    startWithPictures(3);
    auto *label = m_app->find<QLabel>("lblTotalPages");
    QCOMPARE(QFontInfo(label->font()).family(), QString("DejaVu Sans Mono"));
    QCOMPARE(label->text(), QString("Total pages required : 3"));

    // Ten thousand pictures, one to a page, counted by Enter in the directory list.
    makeFiles(pics, numberedGifs(10000));
    QTest::keyClick(m_app->find<QListWidget>("Dir1"), Qt::Key_Return);
    QCOMPARE(m_app->session.TotalPictures, QString("10000"));
    auto *name = m_app->find<QLineEdit>("Text1");
    name->selectAll();
    // The refused name gives the recount without the cost of writing ten thousand pages.
    QTest::keyClicks(name, "../escape"); // refused after the recount, before any page
    m_app->pressGenerate();
    QCOMPARE(m_app->host.titles(), QStringList {"No gallery"});
    QCOMPARE(label->text(), QString("Total pages required : 10000"));

    // A second window gets the same count the other way, by choosing 1 in the rows list with the
    // columns already at 1. The two labels can then be compared directly.
    FormDriver rowsChoice;
    rowsChoice.store.write(settingkeys::PictureFolder, pics + "/");
    rowsChoice.store.write(settingkeys::Columns, "0");
    rowsChoice.start();
    rowsChoice.openTemplate(writeTemplateFile(m_dir->filePath("t.html"), "x"));
    rowsChoice.chooseEntry("cmbRows", 0);
    const auto *counted = rowsChoice.find<QLabel>("lblTotalPages");
    QCOMPARE(counted->text(), label->text());
    // Shows that the text really was shrunk. Without this, two labels that both kept the full size
    // would pass as equal.
    QVERIFY(counted->font().pixelSize() < m_app->form->font().pixelSize());
    QCOMPARE(label->font().pixelSize(), counted->font().pixelSize());
    QCOMPARE(label->geometry(), counted->geometry());
    QVERIFY(label->geometry().right() < m_app->find<QLabel>("Image1")->x());
}

void TestForm1::progressBlocksTheWindowAndCancelLeavesTheGallery()
{
    startWithPictures(30);
    m_app->chooseEntry("cmbRows", 0);
    m_app->chooseEntry("cmbColumns", 0); // 1 x 1: 30 pages
    const QString folder = m_app->host.appDir + "/Gallery1";
    // One page the build would replace and one beyond its 30. Both are empty, and neither may
    // change when the run is cancelled.
    makeFiles(folder, {"page1.html", "page31.html"});
    m_app->host.answers = {host::Answer::Yes};

    // The real progress dialog, shown at once rather than after a second.
    desktop::QtHost real(desktop::steadyMilliseconds, 0);
    real.setWindow(m_app->form.get());
    auto *name = m_app->find<QLineEdit>("Text1");
    auto *generate = m_app->find<QPushButton>("Command1");
    int boxesBefore = -1;
    QString label;
    bool dialogOwnedByTheWindow = false;
    // The test host calls this at each progress step, and returning false stops the build. The
    // steps are passed on to the real dialog, so that its drawing and its Cancel button are what
    // is tested.
    m_app->host.whileProgress = [&](host::ProgressStage stage, qint64 done, qint64 total) {
        // The first step reports one page done. The real progress begins here, and the boxes are
        // counted now, when only the question about the folder has been shown.
        if (done == 1) {
            real.beginProgress(total);
            boxesBefore = int(m_app->host.shown.size());
        }
        bool goOn = real.progress(stage, done, total);
        if (done != 5)
            return goOn;
        auto *dialog = m_app->form->findChild<QProgressDialog *>();
        // Ends the build instead of going on without a dialog; the flag below then stays false and
        // fails the test.
        if (!dialog)
            return false;
        dialogOwnedByTheWindow = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        label = dialog->labelText();
        // The user tries the window: a click on Generate and typing into the gallery name.
        QWindow *window = m_app->form->windowHandle();
        // Sent to the native window and not to the button, because events given straight to a
        // widget pass by the modal block that real input meets.
        QTest::mouseClick(window, Qt::LeftButton, {},
                          generate->mapTo(m_app->form.get(), generate->rect().center()));
        QTest::keyClick(window, Qt::Key_X);
        auto *cancel = dialog->findChild<QPushButton *>();
        if (cancel)
            QTest::mouseClick(cancel, Qt::LeftButton);
        // goOn was fetched before the click on Cancel, so the dialog is asked once more.
        return goOn && !dialog->wasCanceled();
    };

    m_app->pressGenerate();
    real.endProgress();

    QVERIFY(dialogOwnedByTheWindow); // window-modal: Form1 is blocked by it
    // The label names the page now being written, one more than the 5 already done.
    QCOMPARE(label, QString("Writing page 6 of 30"));
    // No step follows the fifth: the build stopped as soon as the hook returned false.
    QCOMPARE(m_app->host.progressSteps, (QList<qint64> {1, 2, 3, 4, 5}));
    QCOMPARE(name->text(), QString("Gallery1"));
    QCOMPARE(boxesBefore, 1); // the question only
    // Had the click on Generate got through the modal block, a second run would have added boxes
    // here. In the same way the typed x is missing from the name.
    QCOMPARE(m_app->host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QCOMPARE(m_app->host.shown.last().text,
             QString("Generating was cancelled. The gallery was not changed."));
    // Hidden files are listed too, so leftovers of the abandoned build would show up.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList {"page1.html", "page31.html"}));
    QCOMPARE(fileBytes(folder + "/page1.html"), QByteArray());
}

void TestForm1::secondWindowOnTheSameGalleryIsToldAndWritesNothing()
{
    startWithPictures(30);
    m_app->chooseEntry("cmbRows", 0);
    m_app->chooseEntry("cmbColumns", 0); // 1 x 1: 30 pages
    FormDriver second;
    // Both windows generate into the same program folder and both use the default gallery name, so
    // they compete for one gallery.
    second.host.appDir = m_app->host.appDir;
    startWithPictures(second, 30);
    second.chooseEntry("cmbRows", 0);
    second.chooseEntry("cmbColumns", 0);
    second.host.answers = {host::Answer::Yes}; // the first window has made the folder

    // The second Generate while the first window is staging its fifth page.
    const QString folder = m_app->host.appDir + "/Gallery1";
    QMap<QString, QByteArray> before;
    QMap<QString, QByteArray> after;
    // The second Generate runs inside the first one's progress call. This makes the overlap
    // certain without threads or timing: the first build cannot move on until the hook returns.
    m_app->host.whileProgress = [&](host::ProgressStage stage, qint64 done, qint64) {
        if (stage == host::ProgressStage::Writing && done == 5) {
            before = treeOf(folder);
            second.pressGenerate();
            after = treeOf(folder);
        }
        return true;
    };
    m_app->pressGenerate();

    QCOMPARE(second.host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QCOMPARE(second.host.shown.last().text,
             "The gallery folder " + folder
                 + "/ is being written by another window of KVX Vellomar; try again when it has "
                   "finished.\r\nNothing was written.");
    // The gallery is new, so these five entries are all there is in it, and no finished page is
    // among them yet.
    QCOMPARE(before.size(), 5); // the first window's staged pages
    // Compares names and contents: the refused window neither added a file nor touched one of the
    // first window's.
    QCOMPARE(after, before);
    QVERIFY(second.host.staged.isEmpty());

    QCOMPARE(m_app->host.titles(), QStringList {"Gallery Created"});
    const QStringList pages = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Exactly the 30 pages, hidden files included, so no temporary file is left behind.
    QCOMPARE(pages.size(), 30);
    for (int page = 1; page <= 30; ++page) {
        // The heading carries the page's own number, which shows that each file got its own
        // content.
        QVERIFY(fileBytes(folder + QString("/page%1.html").arg(page))
                    .startsWith(QString("<h1>Page %1 of 30</h1>").arg(page).toLatin1()));
    }

    // Once the first has finished, the second may write the gallery.
    second.host.answers = {host::Answer::Yes};
    // The same window that was refused succeeds now, so the first has let go of the folder and the
    // refusal left nothing behind that blocks a new attempt.
    second.pressGenerate();
    QCOMPARE(second.host.titles().last(), QString("Gallery Created"));
}

void TestForm1::folderNamedLikeAPageStopsTheBuildBeforeAnyWrite()
{
    startWithPictures(30);
    m_app->chooseEntry("cmbRows", 0);
    m_app->chooseEntry("cmbColumns", 0); // 1 x 1: 30 pages
    const QString folder = m_app->host.appDir + "/Gallery1";
    makeFiles(folder, {"page1.html", "page2.html", "page4.html", "notes.txt"});
    // Restricted permissions make a replaced page 2 noticeable even if its bytes were the same.
    QVERIFY(QFile::setPermissions(folder + "/page2.html", QFile::ReadOwner | QFile::WriteOwner));
    // The folder is not empty, so it cannot simply be removed to make room for the page.
    makeFiles(folder + "/page3.html", {"conflict copy.html"}); // a folder in page 3's place
    const QMap<QString, QByteArray> earlier = treeOf(folder);
    const QFile::Permissions page2 = QFile::permissions(folder + "/page2.html");
    m_app->host.answers = {host::Answer::Yes};

    m_app->pressGenerate();

    QCOMPARE(m_app->host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    // The message names the one page in the way, says what to do, and states that the earlier
    // gallery is unchanged.
    QCOMPARE(m_app->host.shown.last().text,
             "The page " + folder
                 + "/page3.html cannot be replaced: a folder of that name is in its place.\r\n"
                   "Move or rename it, then press Generate again.\r\n\r\n"
                   "No page was replaced. The earlier gallery is unchanged.");
    // Pages 1 and 2 come before the obstacle and could have been replaced by a build that checked
    // each page as it got there. They must be as they were.
    QCOMPARE(treeOf(folder), earlier);
    QCOMPARE(QFile::permissions(folder + "/page2.html"), page2);
    QVERIFY(m_app->host.staged.isEmpty()); // seen before anything was written
    QCOMPARE(m_app->host.progressTotal, -1);
}

void TestForm1::progressWindowThroughTheSyncAndTheRenames_data()
{
    // The stage goes through the table as a plain number and is compared as one in the hook.
    QTest::addColumn<int>("stage");
    QTest::addColumn<bool>("escape"); // Escape, or a click on Cancel
    QTest::addColumn<bool>("cancelled");
    // Cancelling works while the pages are being saved, since no earlier page has been touched.
    // Once renaming has begun, a stop would leave a mix of old and new pages, so both Cancel and
    // Escape must have no effect.
    QTest::newRow("Cancel while saving to disk")
        << int(host::ProgressStage::Saving) << false << true;
    QTest::newRow("Escape while saving to disk")
        << int(host::ProgressStage::Saving) << true << true;
    QTest::newRow("Cancel once the renames have started")
        << int(host::ProgressStage::Replacing) << false << false;
    QTest::newRow("Escape once the renames have started")
        << int(host::ProgressStage::Replacing) << true << false;
}

void TestForm1::progressWindowThroughTheSyncAndTheRenames()
{
    QFETCH(int, stage);
    QFETCH(bool, escape);
    QFETCH(bool, cancelled);
    startWithPictures(30);
    m_app->chooseEntry("cmbRows", 0);
    m_app->chooseEntry("cmbColumns", 0); // 1 x 1: 30 pages
    const QString folder = m_app->host.appDir + "/Gallery1";
    makeFiles(folder, {"page1.html", "page31.html"});
    const QMap<QString, QByteArray> earlier = treeOf(folder);
    m_app->host.answers = {host::Answer::Yes};

    // The real progress window and the staging on one clock of the test's: writing the pages
    // takes no time, making each durable 100 ms, so that the build passes the second only
    // while saving.
    qint64 now = 0;
    m_app->host.clock = [&] { return now; };
    // The dialog may appear only after 1000 ms on this clock. Time moves only where the hooks
    // below add to it, so the result does not depend on the machine's speed.
    desktop::QtHost real([&] { return now; }, 1000);
    real.setWindow(m_app->form.get());
    bool begun = false;
    bool shownWhileWriting = false;
    qint64 firstShownSaving = -1;
    QString label;
    bool cancelEnabled = true;
    bool stillShown = false;
    // The renames are shown at most every 50 ms: the one of page 15 takes 60, the others none.
    m_app->host.stagingFault = [&](StagingStep at, const QString &name) {
        // 60 ms is more than the 50 ms between two updates, so the dialog is sure to be up to date
        // when page 15 is reported and its label is read.
        if (at == StagingStep::Rename && name == "page15.html")
            now += 60;
        return 0;
    };
    m_app->host.whileProgress = [&](host::ProgressStage at, qint64 done, qint64 total) {
        if (!begun) {
            real.beginProgress(total);
            begun = true;
        }
        // The clock moves before the step is passed on, so the dialog sees the time the page took.
        // A report with 0 pages done costs nothing.
        if (at == host::ProgressStage::Saving && done > 0)
            now += 100; // the page just made durable took that long
        bool goOn = real.progress(at, done, total);
        auto *dialog = m_app->form->findChild<QProgressDialog *>();
        if (!dialog)
            return false;
        if (at == host::ProgressStage::Writing && dialog->isVisible())
            shownWhileWriting = true;
        if (at == host::ProgressStage::Saving && dialog->isVisible() && firstShownSaving < 0)
            firstShownSaving = done;
        // Apart from the one chosen moment, the 15th page of the stage under test, the hook only
        // watches.
        if (int(at) != stage || done != 15)
            return goOn;
        label = dialog->labelText();
        auto *cancel = dialog->findChild<QPushButton *>();
        // Read before the key or the click, which could change the button's state.
        cancelEnabled = cancel && cancel->isEnabled();
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (cancel)
            QTest::mouseClick(cancel, Qt::LeftButton);
        // The window stays up to the end of the renames: a build that goes on is shown.
        stillShown = dialog->isVisible();
        // A cancel made just now is not yet in goOn, so it is asked for separately.
        return goOn && !dialog->wasCanceled();
    };

    m_app->pressGenerate();
    real.endProgress();

    QVERIFY(!shownWhileWriting);
    // Ten pages at 100 ms each reach the 1000 ms; the ninth report, at 900, is still too early.
    QCOMPARE(firstShownSaving, 10); // a second after the build began
    if (cancelled) {
        // While saving, the label counts the pages already done, 15. The other two stages name the
        // page being worked on, one higher.
        QCOMPARE(label, QString("Saving to disk\u2026 (15 of 30 pages)"));
        QVERIFY(cancelEnabled);
        // A cancel during the saving must come before the first rename, which is what leaves the
        // earlier gallery complete.
        QCOMPARE(m_app->host.renamed, QStringList());
        QCOMPARE(m_app->host.titles(), (QStringList {"Gallery exists", "No gallery"}));
        QCOMPARE(m_app->host.shown.last().text,
                 QString("Generating was cancelled. The gallery was not changed."));
        QCOMPARE(treeOf(folder), earlier);
    } else {
        QCOMPARE(label,
                 QString("Putting page 16 of 30 in place\nThe gallery is being replaced; this "
                         "can no longer be cancelled."));
        QVERIFY(!cancelEnabled);
        QVERIFY(stillShown);
        // All 30 pages were put in place although the user tried to stop at the 15th.
        QCOMPARE(m_app->host.renamed.size(), 30);
        QCOMPARE(m_app->host.titles(), (QStringList {"Gallery exists", "Gallery Created"}));
        // The 30 pages and the old page31.html, which a smaller gallery leaves where it is.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 31);
        QVERIFY(fileBytes(folder + "/page30.html").startsWith("<h1>Page 30 of 30</h1>"));
    }
}

void TestForm1::newFolderRefusedForSpaceIsRemovedAgain()
{
    startWithPictures(30);
    // Far too little for 30 pages' worth of gallery on any estimate that passes the first check,
    // so the run is refused before it writes.
    m_app->host.freeBytes = 1000;
    m_app->pressGenerate();

    QCOMPARE(m_app->host.titles(), QStringList {"No gallery"});
    const QString text = m_app->host.shown.last().text;
    QVERIFY2(text.startsWith("The gallery needs "), qPrintable(text));
    QVERIFY2(text.endsWith("Nothing was written."), qPrintable(text)); // no earlier gallery
    // The run made the gallery folder itself, so it has to take it away again when it is refused.
    QCOMPARE(QDir(m_app->host.appDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());

    // A folder the user made is kept, even when it ends empty.
    QVERIFY(QDir(m_app->host.appDir).mkdir("Gallery1"));
    m_app->host.answers = {host::Answer::Yes};
    m_app->pressGenerate();
    // With a folder already there the message ends differently, and it speaks of an earlier
    // gallery even though the folder is empty.
    QVERIFY(m_app->host.shown.last().text.endsWith("The earlier gallery is unchanged."));
    QVERIFY(QFileInfo(m_app->host.appDir + "/Gallery1").isDir());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
