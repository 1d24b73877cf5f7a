#pragma once

#include <QByteArray>

namespace desktop {

// The desktop's opener (xdg-open), in a process that may outlive the program (it may be the
// browser itself, never returning), so that its failure is seen: its status comes by a pipe.
struct StartedOpener
{
    int statusPipe = -1; // readable once the opener ended: one byte, 0 when it succeeded
    bool started() const { return statusPipe >= 0; }
};

// program is an executable's full path; argument its one argument, passed as it is.
StartedOpener startOpener(QByteArray program, QByteArray argument);
// Once the pipe is readable: false when the opener failed, never ran, or said nothing.
bool openerSucceeded(int statusPipe);

} // namespace desktop
