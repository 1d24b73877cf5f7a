// Takes the README's pictures of the window: a template loaded, a picture folder chosen; or,
// with --first, the first window before any template, with its line that says where to begin.
// Run under an X server (scripts/screenshot.sh starts Xvfb):
//   window_screenshot [--first] OUTPUT.png
#include "app/Form1.h"

#include "FormDriver.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

namespace settingkeys = shared::settingkeys;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool first = argc == 3 && qstrcmp(argv[1], "--first") == 0;
    if (argc != (first ? 3 : 2)) {
        qWarning("usage: window_screenshot [--first] OUTPUT.png");
        return 2;
    }
    QTemporaryDir dir;
    const QString pictures = dir.filePath(QStringLiteral("Avatars"));
    makeFiles(pictures, numberedGifs(37));
    const QString templatePath = dir.filePath(QStringLiteral("template.html"));
    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::WriteOnly))
        return 1;
    templateFile.write("<html><body><h1>##HEADER##</h1>##PAGES##\r\n##TABLE##</body></html>\r\n");
    templateFile.close();

    FormDriver driver;
    driver.store.write(settingkeys::PictureFolder, pictures + QLatin1Char('/'));
    driver.store.write(settingkeys::Rows, QStringLiteral("2"));
    driver.store.write(settingkeys::Columns, QStringLiteral("3"));
    driver.store.write(settingkeys::Width, QStringLiteral("102"));
    driver.store.write(settingkeys::Height, QStringLiteral("116"));
    driver.start();
    if (!first)
        driver.openTemplate(templatePath);

    app::Form1 &window = *driver.form;
    window.activateWindow();
    QTest::qWait(300); // let the X server draw the window before it is read back
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    return shot.save(QString::fromLocal8Bit(argv[argc - 1])) ? 0 : 1;
}
