#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

namespace host {

// The parts of a long task that its progress shows.
enum class ProgressStage {
    Writing, // the pages, one by one
    Saving, // making them durable; may still be cancelled
    Replacing, // putting them onto their names; can no longer be cancelled
};

// Told before the first and after each step of a commit. While Saving, false stops it before
// any rename; while Replacing the answer is ignored.
using CommitSteps = std::function<bool(ProgressStage stage, qint64 done, qint64 total)>;

// The milliseconds of the system's steady clock: the real clock that long tasks are timed by.
inline qint64 steadyMilliseconds()
{
    return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

} // namespace host
