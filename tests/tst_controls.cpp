/*
 * Drives the folder list, the file list, the combo box and the window-style functions on real Qt
 * widgets and checks what they show and which signals they raise. The folder-list tests work in
 * the temporary folder that init() makes, and hand the shared TestHost to listThrough() before the
 * first setPath(). Signals are counted with QSignalSpy: a spy attached before the first change
 * sees it, one attached after the set-up leaves the set-up out. Where a test clicks, it first
 * shows the widget and waits for its window, because click positions come from the laid-out rows.
 */
#include "app/DirListBox.h"
#include "app/FileListBox.h"
#include "app/ListCombo.h"
#include "desktop/QtHost.h"
#include "desktop/WindowStyle.h"
#include "shared/FileNames.h"

#include "TestHost.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using app::DirListBox;
using app::FileListBox;
using app::ListCombo;

namespace {

// The waits for a shown window end as soon as it is exposed; the bound only tells one that
// never is, and so covers a very busy machine.
constexpr int ExposedWithinMs = 120000;

// Opening for writing is enough to create the file, empty; the QFile destructor closes it.
void touch(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

// Texts are trimmed, so blanks around a name, such as an indent, do not count in a comparison.
QStringList shownTexts(const QListWidget &list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.item(i)->text().trimmed());
    return texts;
}

// visualItemRect() is in viewport coordinates, so the events go to the viewport and not to the
// list itself. The row must exist and be scrolled into view.
void clickRow(QListWidget &list, int row, bool twice = false)
{
    const QPoint centre = list.visualItemRect(list.item(row)).center();
    if (twice)
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
    else
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
}

} // namespace

// Qt Test runs the private slots as tests in this order, except init() and the _data slot, which
// fills the rows for the test of the same name.
class TestControls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void dirListShowsChainThenVisibleSubfolders();
    void dirListRaisesChangeOnlyForANewPath();
    void dirListStartsAtHomeForAMissingFolder();
    void dirListClickSelectsAndDoubleClickOpens();
    void fileListShowsTheListItIsHanded();
    void fileListRaisesSelectionForClicksAndKeys();
    void comboRaisesOncePerSelection();
    void comboUserPickRaisesEvenForTheSameEntry();
    void numberStyleBitControlsTypedText_data();
    void numberStyleBitControlsTypedText();
    void styleWordKeepsOtherBits();
    void dialogFilterInQtForm();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    TestHost m_host;
};

// Runs before each test and each data row. The assignment deletes the previous folder with what
// the last test left in it.
void TestControls::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The list shows the chain from the root down to the current folder, then its subfolders without
// regard to case and with numbers by value: b9 comes before b10. The hidden folder and the plain
// file must not appear.
void TestControls::dirListShowsChainThenVisibleSubfolders()
{
    QDir root(m_dir->path());
    for (const char *name : {"b10", "b9", "A", ".hidden", "pics/deep"})
        QVERIFY(root.mkpath(name));
    touch(m_dir->filePath("file.gif"));

    DirListBox list;
    list.listThrough(m_host);
    list.setPath(m_dir->path());
    QStringList expected;
    // Walks upwards and prepends, until cdUp() fails at the root. For /tmp/x this gives "/",
    // "tmp", "x".
    for (QDir up(m_dir->path());;) {
        expected.prepend(up.isRoot() ? QString("/") : up.dirName());
        if (!up.cdUp())
            break;
    }
    // Taken before the subfolders are added, so it is the row of the open folder: 2 for /tmp/x,
    // which puts pics at 2 + 4 = 6.
    const int current = int(expected.size()) - 1;
    expected << "A"
             << "b9"
             << "b10"
             << "pics";
    QCOMPARE(shownTexts(list), expected);
    QCOMPARE(list.selectedIndex(), current);
    QCOMPARE(list.entryPath(current), m_dir->path());
    QCOMPARE(list.entryPath(current + 4), m_dir->filePath("pics"));
    QCOMPARE(list.entryPath(0), QString("/"));
}

void TestControls::dirListRaisesChangeOnlyForANewPath()
{
    DirListBox list;
    list.listThrough(m_host);
    QSignalSpy changes(&list, &DirListBox::pathChanged);
    QString seenInside;
    connect(&list, &DirListBox::pathChanged, &list, [&] { seenInside = list.path(); });

    list.setPath(m_dir->path());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(seenInside, m_dir->path()); // raised inside the assignment, path already set
    // Other spellings of the folder already open do not count as a change.
    list.setPath(m_dir->path() + "/");
    list.setPath(m_dir->path() + "/./");
    QCOMPARE(changes.count(), 1);
    // Once a path is set, a missing folder leaves it in place; the fall-back to the home folder is
    // for a list that has none yet.
    list.setPath(m_dir->filePath("missing"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(list.path(), m_dir->path());
}

void TestControls::dirListStartsAtHomeForAMissingFolder()
{
    // A new list for each value, so that no earlier path is there to be kept.
    for (const QString &stored : {QString(), m_dir->filePath("gone")}) {
        DirListBox list;
        list.listThrough(m_host);
        QSignalSpy changes(&list, &DirListBox::pathChanged);
        list.setPath(stored);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(list.path(), QDir::homePath());
        QVERIFY(list.count() > 0);
    }
}

void TestControls::dirListClickSelectsAndDoubleClickOpens()
{
    QVERIFY(QDir(m_dir->path()).mkdir("sub"));
    DirListBox list;
    list.listThrough(m_host);
    // Room enough for the row of sub to lie inside the viewport, where clickRow() needs it.
    list.resize(300, 600);
    list.setPath(m_dir->path());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, ExposedWithinMs));
    QSignalSpy selections(&list, &DirListBox::entrySelected);
    QSignalSpy changes(&list, &DirListBox::pathChanged);

    // sub is the sole subfolder, so it comes last, after the chain.
    const int sub = list.count() - 1;
    clickRow(list, sub);
    QCOMPARE(selections.count(), 1);
    QCOMPARE(list.selectedIndex(), sub);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(list.path(), m_dir->path());

    clickRow(list, sub, true);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(list.path(), m_dir->filePath("sub"));

    // The list now ends with sub as the open folder. Up moves to its parent's row, which raises
    // the second selection, and Return opens that parent.
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(selections.count(), 2);
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(list.path(), m_dir->path());
}

void TestControls::fileListShowsTheListItIsHanded()
{
    // Bytes that are not UTF-8 are shown as a backslash, x and two hex digits, so the byte E9
    // becomes four visible characters.
    const shared::PictureList names {"b.gif", shared::decodeFileName("\xe9t\xe9.gif"), "a.gif"};
    FileListBox list;
    list.setPictures(names);
    QCOMPARE(list.model()->rowCount(), 3);
    QCOMPARE(list.model()->index(0, 0).data().toString(), QString("b.gif")); // in the order handed
    QCOMPARE(list.model()->index(1, 0).data().toString(), QString("\\xE9t\\xE9.gif"));
    list.setPictures({});
    QCOMPARE(list.model()->rowCount(), 0);
}

void TestControls::fileListRaisesSelectionForClicksAndKeys()
{
    FileListBox list;
    list.resize(200, 300);
    list.setPictures({"a.gif", "b.gif"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, ExposedWithinMs));
    QSignalSpy selections(&list, &FileListBox::nameSelected);

    // The first click makes row 0 current, so the first Down below reaches row 1 and the second
    // has nowhere to go.
    const QPoint first = list.visualRect(list.model()->index(0, 0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first); // the same name again
    QCOMPARE(selections.count(), 2);
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(selections.count(), 3);
    QTest::keyClick(&list, Qt::Key_Down); // already on the last name: nothing selected
    QCOMPARE(selections.count(), 3);
}

void TestControls::comboRaisesOncePerSelection()
{
    ListCombo combo;
    QSignalSpy selections(&combo, &ListCombo::entrySelected);
    for (int n = 1; n <= 10; ++n)
        combo.append(QString::number(n));
    QCOMPARE(selections.count(), 0);
    // Filling the combo selects nothing, unlike a plain QComboBox, which makes its first entry
    // current.
    QCOMPARE(combo.selectedPosition(), -1);

    // Neither "no selection" (-1) nor a position, so a 4 found later can come only from the slot.
    int positionInside = -2;
    connect(&combo, &ListCombo::entrySelected, &combo,
            [&] { positionInside = combo.selectedPosition(); });
    combo.select(4);
    QCOMPARE(selections.count(), 1);
    QCOMPARE(positionInside, 4);
    // Positions count from 0 and the entries from "1", so position 4 holds the number 5.
    QCOMPARE(combo.selectedNumber(), 5);
    combo.select(4); // the same position from code raises it again, once
    QCOMPARE(selections.count(), 2);
    combo.select(9);
    QCOMPARE(combo.selectedNumber(), 10);
    QCOMPARE(selections.count(), 3);
}

void TestControls::comboUserPickRaisesEvenForTheSameEntry()
{
    ListCombo combo;
    for (int n = 1; n <= 10; ++n)
        combo.append(QString::number(n));
    combo.select(2);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo, ExposedWithinMs));
    // Attached after select(2), so that the counts below hold the user's picks alone. Down then
    // goes from position 2 to 3, the entry "4".
    QSignalSpy selections(&combo, &ListCombo::entrySelected);

    QTest::keyClick(&combo, Qt::Key_Down);
    QCOMPARE(selections.count(), 1);
    QCOMPARE(combo.selectedNumber(), 4);

    combo.showPopup();
    QAbstractItemView *view = combo.view();
    // The popup is a window of its own and has to be up before it is sent keys.
    QVERIFY(QTest::qWaitForWindowExposed(view->window(), ExposedWithinMs));
    QCOMPARE(view->currentIndex().row(), 3);
    QTest::keyClick(view, Qt::Key_Return); // picks the entry already selected
    QCOMPARE(selections.count(), 2);
    QCOMPARE(combo.selectedNumber(), 4);
}

void TestControls::numberStyleBitControlsTypedText_data()
{
    QTest::addColumn<bool>("digitsOnly");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digits with the bit") << true << "1a2b"
                                         << "12";
    // The field takes three characters at most, so the 4 is dropped for length and not for being a
    // digit.
    QTest::newRow("fourth digit with the bit") << true << "1234"
                                               << "123";
    QTest::newRow("symbols with the bit") << true << "-+ .5"
                                          << "5";
    QTest::newRow("anything without the bit") << false << "1a2"
                                              << "1a2";
}

void TestControls::numberStyleBitControlsTypedText()
{
    QFETCH(bool, digitsOnly);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QLineEdit field;
    field.setMaxLength(3);
    const qint32 style = desktop::GetWindowLongA(&field, desktop::GWL_STYLE);
    // The bit is set for both kinds of row and then cleared for one, so that row shows the filter
    // being taken off again, not just never put on.
    desktop::SetWindowLongA(&field, desktop::GWL_STYLE, style | desktop::ES_NUMBER);
    if (!digitsOnly)
        desktop::SetWindowLongA(&field, desktop::GWL_STYLE, style & ~desktop::ES_NUMBER);
    QTest::keyClicks(&field, typed);
    QCOMPARE(field.text(), shown);
}

void TestControls::styleWordKeepsOtherBits()
{
    QLineEdit field;
    QCOMPARE(desktop::GetWindowLongA(&field, desktop::GWL_STYLE), 0);
    // SetWindowLongA returns the word it replaces: first 0, then 0x50010080.
    QCOMPARE(desktop::SetWindowLongA(&field, desktop::GWL_STYLE, 0x50010080), 0);
    QCOMPARE(desktop::SetWindowLongA(&field, desktop::GWL_STYLE, 0x50012080), 0x50010080);
    QCOMPARE(desktop::GetWindowLongA(&field, desktop::GWL_STYLE), 0x50012080);
    QCOMPARE(desktop::GetWindowLongA(&field, 0), 0);
    // The two words differ in 0x2000 alone; the field has a validator while that bit is set and
    // loses it when the bit goes.
    QVERIFY(field.validator());
    desktop::SetWindowLongA(&field, desktop::GWL_STYLE, 0x50010080);
    QVERIFY(!field.validator());
}

void TestControls::dialogFilterInQtForm()
{
    // The part before the bar is the label; the semicolons between patterns become the blanks that
    // Qt expects.
    QCOMPARE(desktop::toQtFilter("HTML Templates|*.html;*.htm"),
             QString("HTML Templates (*.html *.htm)"));
    QCOMPARE(desktop::toDisplayText("a\r\nb"), QString("a\nb"));
    // A folder name that is not UTF-8, as a message box shows it.
    QCOMPARE(desktop::toDisplayText(shared::decodeFileName("/caf\xe9/\r\n")),
             QString("/caf\\xE9/\n"));
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
