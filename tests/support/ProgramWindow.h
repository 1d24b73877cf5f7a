#pragma once

#include "app/Form1.h"

#include <QApplication>
#include <QWidget>

// The window the whole program made, found the way the user meets it: among the
// application's top-level windows.
inline app::Form1 *programWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<app::Form1 *>(widget))
            return window;
    }
    return nullptr;
}
