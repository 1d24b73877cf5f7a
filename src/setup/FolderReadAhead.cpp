#include "setup/FolderReadAhead.h"

#include "setup/PictureFolder.h"
#include "setup/SettingsStore.h"

#include <exception>
#include <system_error>
#include <utility>

namespace setup {

FolderReadAhead::FolderReadAhead(host::Host &disk, const QString &settingsFile)
{
    auto readFolder = [&disk, settingsFile] {
        Result result;
        const host::FileContent settings
            = disk.readFile(disk.resolveLinks(settingsFile), host::FileUse::Settings);
        if (!settings.ok())
            return result;
        result.stored = IniSettingsStore::readFrom(settings.bytes, settingkeys::PictureFolder);
        const QString folder = folderToOpen(result.stored, disk);
        if (folder.isEmpty())
            return result;
        FolderRead read {folder, disk.listFolder(folder), {}};
        read.pictures = picturesIn(read.entries);
        result.read = std::move(read);
        return result;
    };
    try {
        m_result = std::async(std::launch::async, readFolder);
    } catch (const std::system_error &) {
        // No thread to be had: the window reads the folder itself, as it always could.
    }
}

FolderReadAhead::~FolderReadAhead()
{
    if (m_result.valid())
        m_result.wait();
}

std::optional<FolderRead> FolderReadAhead::take(const QString &storedFolder)
{
    if (!m_result.valid())
        return std::nullopt;
    try {
        Result result = m_result.get();
        if (result.stored != storedFolder)
            return std::nullopt;
        return std::move(result.read);
    } catch (const std::exception &) {
        // Out of memory or out of threads on the way: the caller's own read says what it says.
        return std::nullopt;
    }
}

} // namespace setup
