#pragma once

#include "app/Form1.h"
#include "desktop/QtHost.h"
#include "setup/FolderReadAhead.h"
#include "setup/SettingsStore.h"

#include <QApplication>

// The whole program as main() runs it, in the order it starts: the stored picture folder
// begins to be read, then the application, the settings and the window are made, and the
// window is shown.
class Program
{
public:
    Program(int &argc, char **argv);

    [[nodiscard]] Form1 &window();
    // The event loop, until the window is closed.
    int run();

private:
    class Application : public QApplication
    {
    public:
        Application(int &argc, char **argv);
    };

    host::QtHost m_host;
    const QString m_settingsFile;
    setup::FolderReadAhead m_readAhead; // before the application: it reads meanwhile
    Application m_application;
    IniSettingsStore m_store;
    Form1 m_window;
};
