#pragma once

#include <QtGlobal>

// How large a file the program reads or writes may be. Below the host and the gallery, so
// that the messages that tell a limit need not know them.
namespace shared {

// The largest file readFile() takes: far above any hand-written template, far below what
// would strain the memory of the pages built from it.
inline constexpr qint64 MaxReadBytes = qint64(64) * 1024 * 1024;
// The largest settings file, for its reader and its writer alike: the six values are a few
// folder paths and numbers, so anything near this is not a settings file a person keeps.
inline constexpr qint64 MaxSettingsBytes = qint64(1024) * 1024;

// The largest page a build writes: a larger one would not fit in memory on many machines.
inline constexpr qint64 MaxPageBytes = qint64(1) << 30;

// The most pages a gallery has: as many as a picture count of 16 bits, 32,767, gives at one
// picture a page. The commit record, which lists every page, is written and read within the
// size that so many pages need.
inline constexpr qint64 MaxGalleryPages = 32767;

// What a file is read as, which sets how large it may be.
enum class FileUse { Template, Settings };
constexpr qint64 maxReadBytes(FileUse use)
{
    return use == FileUse::Settings ? MaxSettingsBytes : MaxReadBytes;
}

} // namespace shared
