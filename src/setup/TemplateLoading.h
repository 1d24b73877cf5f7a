#pragma once

#include "host/Host.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace setup {

// Lets the user choose a template and reads it whole; opens where the last one was, else in the
// templates beside the program, else at home.
class TemplateChooser
{
public:
    // The file's bytes; nothing when cancelled or unreadable (the user has been told why).
    std::optional<QByteArray> choose(host::Host host, const QString &programFolder);

private:
    QString m_lastFolder;
};

} // namespace setup
