// The real window on the real disk, started by tst_program from a copy of this program:
// shows the pictures of one folder, opens a template, presses "Generate" and prints every
// message box, title and text, as bytes. Only the dialogs are scripted; the application
// folder is the one the disk host finds for the running executable.
//
//   generate_child <template file> <picture folder>

#include "FormDriver.h"

#include "shared/FileNames.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: generate_child <template file> <picture folder>\n", stderr);
        return 2;
    }
    FormDriver driver;
    driver.store.write(shared::settingkeys::PictureFolder, shared::decodeFileName(argv[2]));
    driver.start();
    driver.openTemplate(shared::decodeFileName(argv[1]));
    driver.pressGenerate();
    for (const TestHost::Shown &box : driver.host.shown) {
        const QByteArray line
            = shared::encodeFileName(box.title + QLatin1Char('|') + box.text) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    return 0;
}
