#pragma once

#include "host/Desktop.h"
#include "host/FileSystem.h"

namespace host {

// What the program's code is handed: the desktop it talks to and the disk it works on, two
// separate pieces so that either can be put in place of the other's double.
struct Host
{
    Desktop &desktop;
    FileSystem &files;
};

} // namespace host
