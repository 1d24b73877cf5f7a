#pragma once

#include "TestHost.h"
#include "app/Form1.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>

#include <memory>

// Runs the real window headless, with scripted dialogs and an in-memory store, and drives
// it the way a user does: clicks and typed keys.
// How long a shown window may take to be exposed before that counts as never: the wait
// ends as soon as it is, so the bound only needs to cover a very busy machine.
constexpr int ExposedWithinMs = 120000;

class FormDriver
{
public:
    TestHost host;
    RecordingStore store;
    setup::SettingsStore *realStore = nullptr; // when set, the window's store instead of store
    shared::GallerySession session; // what the window fills in
    std::unique_ptr<app::Form1> form;

    // Creates the window (which runs its start-up) and shows it.
    void start()
    {
        form = std::make_unique<app::Form1>(host, realStore ? *realStore : store, session,
                                            host.programFolder());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get(), ExposedWithinMs));
    }

    template <typename Widget>
    Widget *find(const char *name) const
    {
        auto *widget = form->findChild<Widget *>(QLatin1String(name));
        if (!widget)
            qFatal("no control named %s", name);
        return widget;
    }

    // File > Open Template, answering the dialog with path (empty text cancels).
    void openTemplate(const QString &path)
    {
        host.fileDialogAnswers = {path};
        QMenuBar *bar = form->menuBar();
        QAction *file = bar->actions().value(0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
        QMenu *menu = file->menu();
        QVERIFY(QTest::qWaitForWindowExposed(menu, ExposedWithinMs));
        QAction *open = menu->actions().value(0);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
    }

    // File > the command at position, chosen with the mouse.
    void chooseFileCommand(int position)
    {
        QMenuBar *bar = form->menuBar();
        QAction *file = bar->actions().value(0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
        QMenu *menu = file->menu();
        QVERIFY(QTest::qWaitForWindowExposed(menu, ExposedWithinMs));
        QAction *command = menu->actions().value(position);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command).center());
    }

    void showTab(int index)
    {
        auto *bar = form->findChild<QTabBar *>();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    // A click on the directory list's entry that shows text (indentation ignored).
    void clickFolderEntry(const QString &text, bool twice = false)
    {
        auto *list = find<QListWidget>("Dir1");
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->text().trimmed() != text)
                continue;
            const QPoint centre = list->visualItemRect(list->item(row)).center();
            if (twice)
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
            else
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
            return;
        }
        QFAIL(qPrintable("no folder entry " + text));
    }

    // Opens the drop-down list, moves to the entry at position and presses Enter.
    void chooseEntry(const char *comboName, int position)
    {
        auto *combo = find<QComboBox>(comboName);
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window(), ExposedWithinMs));
        view->setCurrentIndex(view->model()->index(position, 0)); // where the pointer rests
        QTest::keyClick(view, Qt::Key_Return);
    }

    void pressGenerate() { QTest::mouseClick(find<QWidget>("Command1"), Qt::LeftButton); }
};

// Writes empty files with the given names into folder.
inline void makeFiles(const QString &folder, const QStringList &names)
{
    QDir().mkpath(folder);
    for (const QString &name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(file.fileName()));
    }
}

inline QStringList numberedGifs(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("a%1.gif").arg(i));
    return names;
}
