#pragma once

#include "host/Host.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace setup {

// Lets the user choose a template file and reads it whole. The dialog opens in the folder
// of the last template chosen in this run, else in the templates folder beside the program
// (where the starter template is installed), else in the user's home folder.
class TemplateChooser
{
public:
    // The chosen file's bytes exactly as stored; nothing when the user cancelled or the
    // file could not be read (the user has then been told why).
    std::optional<QByteArray> choose(host::Host host, const QString &programFolder);

private:
    QString m_lastFolder;
};

} // namespace setup
