#pragma once

#include "host/Host.h"
#include "shared/PictureList.h"

#include <QString>

#include <future>
#include <optional>

namespace setup {

// A folder read with everything the window shows of it.
struct FolderRead
{
    QString folder; // absolute and clean
    host::FolderListing entries;
    PictureList pictures;
};

// The picture folder that the settings name, read and sorted on a thread of its own while the
// rest of the program starts: with tens of thousands of files that takes about as long as
// making the window, and the window would otherwise wait for it.
class FolderReadAhead
{
public:
    // Starts reading at once. The thread only reads through disk (the settings file, then
    // the folder), so disk must be one whose reads keep no state of their own, as the real
    // disk's do.
    FolderReadAhead(host::Host &disk, const QString &settingsFile);
    ~FolderReadAhead(); // waits for the thread

    FolderReadAhead(const FolderReadAhead &) = delete;
    FolderReadAhead &operator=(const FolderReadAhead &) = delete;

    // What was read, when storedFolder is the value the thread found in the settings and
    // named a folder; waits for the thread to end. Given once: afterwards the caller reads
    // for itself, as it does when the stored value turned out different.
    std::optional<FolderRead> take(const QString &storedFolder);

private:
    struct Result
    {
        QString stored;
        std::optional<FolderRead> read;
    };

    std::future<Result> m_result;
};

} // namespace setup
