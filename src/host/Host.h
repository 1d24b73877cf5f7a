#pragma once

#include "host/Desktop.h"
#include "host/FileSystem.h"

namespace host {

// What the program's code is handed: the desktop it talks to and the disk it works on, apart,
// so that a test can put a double in place of either alone.
struct Host
{
    Desktop &desktop;
    FileSystem &files;
};

} // namespace host
