#pragma once

#include "host/CommitRecordText.h"
#include "host/FileSystem.h"
#include "host/Progress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <csignal>
#include <functional>
#include <vector>

// The record that turns a staging's renames into a commit. Written and made durable after
// every staged page is and before the first rename; from then on whoever holds the folder
// next (the next start, the next Generate) finishes the renames it lists, so that a kill or a
// power cut between the first and the last rename never leaves a gallery half replaced.
namespace host {

class PageCalls;

// The record's name in the gallery folder: hidden, like the staged pages.
inline constexpr char CommitRecordName[] = ".kvx-vellomar-commit";
// The record's hidden name while it is written ("." stem ".tmp-" eight letters or digits).
inline constexpr char CommitRecordStem[] = "kvx-vellomar-commit";
// Writes the record into the open folder, durably: the file, the folder (and so the names of
// the staged pages it lists), its name, the folder again. EFBIG, with nothing written, for a
// record larger than maxCommitRecordBytes(), which could not be read back.
shared::Error writeCommitRecord(int folderFd, const std::vector<CommitMove> &moves);
// Whether the folder holds a record (a link named so counts).
bool hasCommitRecord(int folderFd);
void removeCommitRecord(int folderFd);

// Renames each staged file onto its target through calls, in order, then syncs the folder and
// removes the record if recorded. Between renames, tells shown how many are done, at most every
// 50 ms by clock. How many were renamed, also when one or the sync failed.
shared::Result<qsizetype> renameStaged(PageCalls &calls, int folderFd,
                                       const std::vector<CommitMove> &moves, bool recorded,
                                       const std::function<qint64()> &clock,
                                       const std::function<void(qint64 done)> &shown);

// Finishes the commit recorded in the open folder, which the caller holds: renames every
// staged file still there onto its name, in order, syncs the folder and removes the record.
// A refused record renames nothing. Each rename goes through calls. The renames are told to
// steps as a commit's are (Replacing, before the first, at most every 50 ms, and once all
// are done), unless there are none, timed by clock (milliseconds).
CommitRecovery finishRecordedCommit(int folderFd, const OwnName &isOwnName, PageCalls &calls,
                                    const CommitSteps &steps, const std::function<qint64()> &clock);

// While it lives, SIGTERM, SIGINT and SIGHUP only take note; when it ends, each that came
// acts as it would have (its earlier handler, or the default: the end of the program). For
// the renames of a commit, which a shutdown or Ctrl+C must not cut in half. Process-wide:
// any thread may be the one a signal is delivered to.
class SignalsHeld
{
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    struct sigaction m_earlier[3] = {};
    bool m_held[3] = {};
};

} // namespace host
