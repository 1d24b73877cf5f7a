#pragma once

#include "app/Form1.h"
#include "desktop/QtHost.h"
#include "setup/SettingsStore.h"

#include <QApplication>

namespace app {

// The whole program as main() runs it, in the order it starts: the application, the
// settings and the window are made, and the window is shown.
class Program
{
public:
    Program(int &argc, char **argv);

    // The event loop, until the window is closed.
    int run();

private:
    class Application : public QApplication
    {
    public:
        Application(int &argc, char **argv);
    };

    desktop::QtHost m_host;
    Application m_application;
    setup::IniSettingsStore m_store;
    Form1 m_window;
};

} // namespace app
