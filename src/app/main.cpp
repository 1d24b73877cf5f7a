#include "app/Form1.h"
#include "host/QtHost.h"
#include "setup/SettingsStore.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVX Vellomar"));

    host::QtHost host;
    IniSettingsStore store(IniSettingsStore::defaultFilePath(), host);
    Form1 window(host, store);
    host.setWindow(&window);
    window.show();
    return QApplication::exec();
}
