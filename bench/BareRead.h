#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

#include <dirent.h>

// The plain loop a folder listing is measured against: every entry read, nothing kept.
inline qint64 bareDirectoryRead(const QByteArray &path)
{
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return -1;
    qint64 entries = 0;
    while (const dirent *entry = ::readdir(dir)) {
        benchmark::DoNotOptimize(entry->d_name[0]);
        ++entries;
    }
    ::closedir(dir);
    return entries;
}
