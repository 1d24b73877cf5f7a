#pragma once

#include "app/Form1.h"
#include "desktop/QtHost.h"
#include "host/Disk.h"
#include "setup/SettingsStore.h"

#include <QApplication>

namespace app {

// The last step of the start-up: the window is shown, then every gallery whose replacement was
// stopped half way is finished, its renames' progress over it, and the user told once of each.
void showAndFinishStoppedGalleries(QWidget &window, const QString &programFolder, host::Host host);

// The whole program as main() runs it, in the order it starts: the application, the
// settings and the window are made, and the window is shown.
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

    // Made in this order and destroyed in the reverse one: the window and what it owns go
    // before the desktop that shows its dialogs, and everything before the application.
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
