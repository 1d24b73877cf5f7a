#pragma once

#include "host/FileSystem.h"

#include <csignal>

// The record that turns a staging's renames into a commit: durable before the first rename,
// it lets the folder's next holder finish them, so that a kill or a power cut never leaves a
// gallery half replaced. Its text is refused when read back cut off or not ours.
namespace host {

// One staged file and the name it goes to, both plain names in the folder.
struct CommitMove
{
    QByteArray staged;
    QByteArray target;
    bool operator==(const CommitMove &) const = default;
};

QByteArray commitRecordText(const std::vector<CommitMove> &moves);
// The largest record of a gallery the program builds, for its writer and its reader alike.
qint64 maxCommitRecordBytes();
// The moves a record lists, in order; refused when not whole, or naming anything but staged
// files (isUnfinishedReplacement) of own names, each once.
shared::Result<std::vector<CommitMove>> readCommitRecordText(QByteArrayView text,
                                                             const OwnName &isOwnName);

class PageCalls;

inline constexpr char CommitRecordName[] = ".kvx-vellomar-commit"; // hidden, as staged pages
// The record's hidden name while it is written is made of this ("." stem ".tmp-" random).
inline constexpr char CommitRecordStem[] = "kvx-vellomar-commit";
// Writes the record durably: the file, the folder (the staged pages' names), its name, the
// folder again. EFBIG for one larger than maxCommitRecordBytes(), which could not be read back.
shared::Error writeCommitRecord(int folderFd, const std::vector<CommitMove> &moves);
bool hasCommitRecord(int folderFd); // a link named so counts
void removeCommitRecord(int folderFd);

// Renames each staged file onto its target through calls, in order, syncs the folder, removes the
// record if recorded; tells shown how many are done at most every 50 ms. How many were renamed.
shared::Result<qsizetype> renameStaged(PageCalls &calls, int folderFd,
                                       const std::vector<CommitMove> &moves, bool recorded,
                                       const std::function<qint64()> &clock,
                                       const std::function<void(qint64 done)> &shown);

// Finishes the commit recorded in the folder the caller holds: renames each staged file still
// there (renameStaged), told to steps as a commit's are. A refused record renames nothing.
shared::Result<CommitRecovery> finishRecordedCommit(int folderFd, const OwnName &isOwnName,
                                                    PageCalls &calls, const CommitSteps &steps,
                                                    const std::function<qint64()> &clock);

// While it lives, SIGTERM, SIGINT and SIGHUP only take note, and act when it ends: a shutdown
// or Ctrl+C must not cut a commit's renames in half. Process-wide, as any thread may get one.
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
