#pragma once

#include <QByteArray>

namespace desktop {

// The desktop's opener (xdg-open), run so that its failure is seen: it is started in a
// process of its own that outlives the program, since it may be the browser itself that
// never returns. Its exit status comes back through a pipe.
struct StartedOpener
{
    int statusPipe = -1; // readable once the opener ended: one byte, 0 when it succeeded
    bool started() const { return statusPipe >= 0; }
};

// program is an executable's full path; argument its one argument, passed as it is.
StartedOpener startOpener(const QByteArray &program, const QByteArray &argument);

// The opener's status as the pipe reports it, once readable: true when it succeeded; false
// when it failed, could not run, or the pipe closed without a word.
bool openerSucceeded(int statusPipe);

} // namespace desktop
