#pragma once

#include "app/Form1.h"
#include "desktop/QtHost.h"
#include "host/Disk.h"
#include "setup/SettingsStore.h"

#include <QApplication>

namespace app {

// Start-up's last step: shows the window, then finishes every gallery stopped half way, told once.
void showAndFinishStoppedGalleries(QWidget &window, const QString &programFolder, host::Host host);

// The whole program as main() runs it: the application, the settings and the window.
class Program
{
public:
    Program(int &argc, char **argv);

    // The event loop, until the window is closed.
    int run() { return QApplication::exec(); }

private:
    struct Application : QApplication
    {
        Application(int &argc, char **argv);
    };

    // Destroyed in the reverse order: the window before the desktop that shows its dialogs.
    Application m_application;
    host::PageCalls m_pageCalls; // the system's own
    host::Disk m_disk {m_pageCalls, host::steadyMilliseconds};
    // A task's progress is shown once it has run a second.
    desktop::QtHost m_desktop {desktop::steadyMilliseconds, 1000};
    host::Host m_host {m_desktop, m_disk};
    setup::IniSettingsStore m_store;
    const QString m_programFolder = host::programFolder(); // where the galleries go
    shared::GallerySession m_session;
    Form1 m_window;
};

} // namespace app
