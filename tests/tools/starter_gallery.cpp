// Builds a gallery from a template through the real window, headless, for the README's
// picture of the starter template (scripts/starter-screenshot.sh):
//   starter_gallery TEMPLATE PICTURE-FOLDER OUTPUT-FOLDER
// The pages go to OUTPUT-FOLDER/Gallery1; they refer to the pictures by their absolute path,
// so that a browser shows them straight from the disk. Then it previews the gallery into
// OUTPUT-FOLDER-cache and prints the address of the preview's page 1.
#include "app/Form1.h"

#include "FormDriver.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace settingkeys = shared::settingkeys;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) {
        qWarning("usage: starter_gallery TEMPLATE PICTURE-FOLDER OUTPUT-FOLDER");
        return 2;
    }
    const QString templatePath = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString pictures
        = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + QLatin1Char('/');
    const QString output = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();

    FormDriver driver;
    driver.host.appDir = output;
    driver.store.write(settingkeys::PictureFolder, pictures);
    driver.store.write(settingkeys::Rows, QStringLiteral("1")); // 2 rows
    driver.store.write(settingkeys::Columns, QStringLiteral("3")); // 4 columns
    driver.store.write(settingkeys::Width, QStringLiteral("64"));
    driver.store.write(settingkeys::Height, QStringLiteral("64"));
    driver.store.write(settingkeys::WebPath, pictures);
    driver.start();
    driver.openTemplate(templatePath);
    driver.pressGenerate();
    if (driver.host.titles() != QStringList {QStringLiteral("Gallery Created")}) {
        for (const TestHost::Shown &box : driver.host.shown)
            qWarning("%s: %s", qPrintable(box.title), qPrintable(box.text));
        return 1;
    }
    // Then File > Preview in Browser, into a cache beside OUTPUT-FOLDER (never inside the
    // program's folder); the address it would open in the browser is printed.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(output + QStringLiteral("-cache")));
    driver.chooseFileCommand(1);
    if (driver.host.opened.size() != 1 || driver.host.shown.size() != 1) {
        qWarning("no preview was made");
        return 1;
    }
    std::printf("%s\n", qPrintable(driver.host.opened.first()));
    return 0;
}
