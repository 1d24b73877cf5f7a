#pragma once

#include "shared/DiskError.h"

#include <QByteArray>
#include <QString>

namespace host {

// The system's own calls a staging makes for each page, apart from their order: a test hands
// the disk calls that fail or stop at a page of its choosing.
class PageCalls
{
public:
    virtual ~PageCalls() = default;
    // A new hidden file beside target (a plain name in folderFd), open in fd, named temporary.
    virtual shared::Error create(const QString &name, int folderFd, const QByteArray &target,
                                 QByteArray &temporary, int &fd);
    // Opens the staged file temporary again into fd, to be made durable, unless fd is open.
    virtual shared::Error openToSync(const QString &name, int folderFd, const QByteArray &temporary,
                                     int &fd);
    // Puts the staged file onto target, both plain names in folderFd.
    virtual shared::Error rename(const QString &name, int folderFd, const QByteArray &staged,
                                 const QByteArray &target);
};

} // namespace host
