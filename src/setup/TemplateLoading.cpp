#include "setup/TemplateLoading.h"

#include "host/Host.h"
#include "shared/FileNames.h"
#include "shared/Messages.h"

#include <QFileInfo>

namespace setup {

std::optional<QByteArray> TemplateChooser::choose(host::Host &host)
{
    const QString startFolder = m_lastFolder.isEmpty() ? shared::homeFolder() : m_lastFolder;
    const QString path = host.openFileDialog(TemplateDialogTitle, TemplateFilter, startFolder);
    if (path.isEmpty())
        return std::nullopt;
    m_lastFolder = QFileInfo(path).absolutePath();

    host::FileContent content = host.readFile(path);
    if (!content.ok()) {
        host.tell(
            shared::messages::templateUnreadable(path, shared::messages::reason(content.error)));
        return std::nullopt;
    }
    return std::move(content.bytes);
}

} // namespace setup
