#pragma once

#include "shared/DiskError.h"

#include <QByteArray>
#include <QString>

namespace host {

// What a staging does to each page on the disk, apart from the order it does it in: the
// system's own calls. Handed to the disk, so that a test can hand it calls that fail or stop
// at a page of its choosing.
class PageCalls
{
public:
    virtual ~PageCalls() = default;
    // Makes the staged file of page name: a new hidden file beside target (a plain name in
    // folderFd), open for writing in fd, its name put in temporary.
    virtual shared::Error create(const QString &name, int folderFd, const QByteArray &target,
                                 QByteArray &temporary, int &fd);
    // Readies the staged file of page name (temporary, in folderFd) to be made durable: opens
    // it again into fd unless fd is still open.
    virtual shared::Error openToSync(const QString &name, int folderFd, const QByteArray &temporary,
                                     int &fd);
    // Puts the staged file of page name onto it, both plain names in folderFd.
    virtual shared::Error rename(const QString &name, int folderFd, const QByteArray &staged,
                                 const QByteArray &target);
};

} // namespace host
