// Builds a gallery from a template through the real window, headless, for the README's
// picture of the starter template (scripts/starter-screenshot.sh):
//   starter_gallery TEMPLATE PICTURE-FOLDER OUTPUT-FOLDER
// The pages go to OUTPUT-FOLDER/Gallery1; they refer to the pictures by their absolute path,
// so that a browser shows them straight from the disk.
#include "app/Form1.h"

#include "FormDriver.h"

#include <QApplication>
#include <QDir>

namespace settingkeys = setup::settingkeys;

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
    return 0;
}
