#pragma once

#include <QtGlobal>

// How large a file the program reads or writes may be; below the host, for the messages.
namespace shared {

// The largest file readFile() takes: far above any template, far below straining memory.
inline constexpr qint64 MaxReadBytes = qint64(64) * 1024 * 1024;
// The largest settings file, read or written: six short values never come near it.
inline constexpr qint64 MaxSettingsBytes = qint64(1024) * 1024;
// The largest page a build writes: a larger one would not fit in memory on many machines.
inline constexpr qint64 MaxPageBytes = qint64(1) << 30;
// The most pages: a 16-bit picture count (32,767) at one a page; the commit record fits them.
inline constexpr qint64 MaxGalleryPages = 32767;

// What a file is read as, which sets how large it may be.
enum class FileUse { Template, Settings };
constexpr qint64 maxReadBytes(FileUse use)
{
    return use == FileUse::Settings ? MaxSettingsBytes : MaxReadBytes;
}

} // namespace shared
