#pragma once

#include "gallery/Preview.h"
#include "shared/Messages.h"

namespace app {

// Why no preview was made, titled "No preview"; empty when it was made.
shared::messages::Message previewRefusal(const gallery::PreviewOutcome &outcome);

} // namespace app
