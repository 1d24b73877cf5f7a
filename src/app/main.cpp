/*
 * Checks for a desktop before Program constructs the Qt application; without one, prints a line
 * and returns 1.
 */
#include "app/DisplayCheck.h"
#include "app/Program.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (!app::display::desktopAvailable(app::display::current(argc, argv))) {
        std::fputs(app::display::NoDesktopLine, stderr);
        return 1;
    }
    app::Program program(argc, argv);
    return program.run();
}
