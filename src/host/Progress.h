#pragma once

#include <QtGlobal>

#include <functional>

namespace host {

// The parts of a long task that its progress shows.
enum class ProgressStage {
    Writing, // the pages, one by one
    Saving, // making them durable; may still be cancelled
    Replacing, // putting them onto their names; can no longer be cancelled
};

// Told before the first and after each step of a commit, with how many of total are done.
// While Saving, false stops the commit before any rename; while Replacing the answer is
// ignored.
using CommitSteps = std::function<bool(ProgressStage stage, qint64 done, qint64 total)>;

} // namespace host
