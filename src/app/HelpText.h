#pragma once

#include <QString>

namespace app {

// The text of the "Help" page: 47 lines, each followed by CR LF.
QString helpText();

} // namespace app
