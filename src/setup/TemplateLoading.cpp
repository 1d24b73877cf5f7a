/*
 * Asks for a template through the host's file dialog and hands back the bytes of the file chosen.
 * The folder of each choice is kept in the object, so one chooser must live across calls for the
 * next dialog to open there.
 */
#include "setup/TemplateLoading.h"

#include "shared/SettingsMessages.h"

#include <QFileInfo>

namespace setup {

std::optional<QByteArray> TemplateChooser::choose(host::Host host, const QString &programFolder)
{
    QString startFolder = m_lastFolder;
    if (startFolder.isEmpty()) {
        const QString starters = programFolder + QLatin1String("/templates");
        // An empty program folder would turn the path into "/templates" at the root, so it is
        // ruled out first.
        startFolder = !programFolder.isEmpty() && host.files.isDirectory(starters)
            ? starters
            : shared::homeFolder();
    }
    const QString path
        = host.desktop.openFileDialog(QStringLiteral("Choose a template"),
                                      QStringLiteral("HTML Templates|*.html;*.htm"), startFolder);
    if (path.isEmpty())
        return std::nullopt;
    // Remembered before the read, so the next dialog opens here even if this file proves
    // unreadable; a cancelled dialog keeps the earlier folder.
    m_lastFolder = QFileInfo(path).absolutePath();

    const shared::Result<host::FileContent> content = host.files.readFile(path);
    if (!content.ok()) {
        host.desktop.tell(
            shared::messages::templateUnreadable(path, shared::messages::reason(content.error())));
        return std::nullopt;
    }
    return content.value().bytes;
}

} // namespace setup
