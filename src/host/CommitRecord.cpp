#include "host/CommitRecord.h"

#include "host/FileSteps.h"
#include "host/PageCalls.h"
#include "shared/ReadLimits.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace host {

using shared::decodeFileName;
using shared::Error;

namespace {

// The first line tells the record from any other file; "end" tells it was written whole.
constexpr char Header[] = "KVX Vellomar commit 1\r\n";
constexpr char Footer[] = "end\r\n";
constexpr char Separator = ' ';

// Names the record may hold: plain, printable ASCII, as staged and page names are.
bool isPlainName(QByteArrayView name)
{
    return !name.isEmpty() && name != "." && name != ".."
        && std::none_of(name.begin(), name.end(),
                        [](char c) { return c <= ' ' || c > '~' || c == '/'; });
}

// The whole record, no link followed: refused when it is no regular file of ours.
shared::Result<QByteArray> readRecord(int folderFd)
{
    // Looked at before it is opened (a device or a pipe may act on an open); another user's
    // record is none of ours to act on.
    const Error damaged = Error::of(Error::Code::CommitRecordDamaged);
    struct stat before = {};
    if (::fstatat(folderFd, CommitRecordName, &before, AT_SYMLINK_NOFOLLOW) != 0)
        return Error::system(errno);
    if (S_ISLNK(before.st_mode))
        return Error::of(Error::Code::CommitRecordIsLink);
    if (!S_ISREG(before.st_mode))
        return damaged;
    if (before.st_uid != ::geteuid())
        return Error::ofOwner(Error::Code::CommitRecordOfOthers, quint32(before.st_uid));
    const Descriptor fd(::openat(folderFd, CommitRecordName,
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok())
        return errno == ELOOP ? Error::of(Error::Code::CommitRecordIsLink) : Error::system(errno);
    struct stat info = {};
    if (::fstat(fd.fd(), &info) != 0)
        return Error::system(errno);
    if (!S_ISREG(info.st_mode) || info.st_size > maxCommitRecordBytes())
        return damaged;
    shared::Result<QByteArray> read = readWhole(fd.fd(), info.st_size, maxCommitRecordBytes());
    if (!read.ok() && read.error().code == Error::Code::TooLarge)
        return damaged;
    return read;
}

} // namespace

QByteArray commitRecordText(const std::vector<CommitMove> &moves)
{
    QByteArray text = Header;
    text += QByteArray::number(qsizetype(moves.size())) + "\r\n";
    for (const CommitMove &move : moves)
        text += move.staged + Separator + move.target + "\r\n";
    text += Footer;
    return text;
}

qint64 maxCommitRecordBytes()
{
    // Measured by writing it, so that it cannot come apart from what the writer writes.
    static const qint64 bytes = [] {
        std::vector<CommitMove> moves;
        moves.reserve(size_t(shared::MaxGalleryPages));
        for (qint64 page = 1; page <= shared::MaxGalleryPages; ++page) {
            const QByteArray target = shared::pageFileName(page);
            moves.push_back({temporaryNameFor(target), target});
        }
        return qint64(commitRecordText(moves).size());
    }();
    return bytes;
}

shared::Result<std::vector<CommitMove>> readCommitRecordText(QByteArrayView text,
                                                             const OwnName &isOwnName)
{
    const Error damaged = Error::of(Error::Code::CommitRecordDamaged);
    if (!text.startsWith(Header) || !text.endsWith(Footer))
        return damaged;
    text = text.sliced(qsizetype(sizeof(Header) - 1));
    text.chop(qsizetype(sizeof(Footer) - 1));

    auto nextLine = [&](QByteArrayView &line) {
        const qsizetype end = text.indexOf("\r\n");
        if (end < 0)
            return false;
        line = text.first(end);
        text = text.sliced(end + 2);
        return true;
    };
    QByteArrayView line;
    if (!nextLine(line) || line.isEmpty() || line.size() > 9 || line.startsWith('0')
        || !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return damaged;
    const qsizetype count = QByteArray(line.data(), line.size()).toLongLong();
    std::vector<CommitMove> moves;

    // Looked at once all are read, sorted: a start that finishes a large gallery waits for it.
    std::vector<QByteArrayView> staged;
    std::vector<QByteArrayView> targets;
    const auto expected = size_t(std::min<qsizetype>(count, shared::MaxGalleryPages));
    staged.reserve(expected);
    targets.reserve(expected);
    moves.reserve(expected);
    while (!text.isEmpty()) {
        if (!nextLine(line) || qsizetype(moves.size()) == count)
            return damaged;
        const qsizetype space = line.indexOf(Separator);
        if (space < 0)
            return damaged;
        const QByteArrayView from = line.first(space);
        const QByteArrayView to = line.sliced(space + 1);
        if (!isPlainName(from) || !isPlainName(to))
            return Error::of(Error::Code::CommitRecordNamesOthers);
        // Plain ASCII, as checked: each byte its character.
        const QString target = QString::fromLatin1(to);
        if (!isOwnName(target) || !isUnfinishedReplacement(QString::fromLatin1(from), target))
            return Error::of(Error::Code::CommitRecordNamesOthers);
        staged.push_back(from);
        targets.push_back(to);
        moves.push_back({from.toByteArray(), to.toByteArray()});
    }
    if (qsizetype(moves.size()) != count)
        return damaged;
    auto twice = [](std::vector<QByteArrayView> &names) {
        std::sort(names.begin(), names.end());
        return std::adjacent_find(names.begin(), names.end()) != names.end();
    };
    if (twice(staged) || twice(targets))
        return damaged;
    return moves;
}

Error writeCommitRecord(int folderFd, const std::vector<CommitMove> &moves)
{
    const QByteArray text = commitRecordText(moves);
    if (text.size() > maxCommitRecordBytes())
        return Error::system(EFBIG);
    // Under another name first: a cut-off record would be refused. The staged pages' names
    // before the record's: a record seen without one of its pages leaves that page old.
    auto syncFolder
        = [folderFd] { return ::fsync(folderFd) == 0 ? Error() : Error::system(errno); };
    const WholeReplacement how {folderFd, CommitRecordStem, 0644, {}, syncFolder};
    if (const Error error = replaceWhole(CommitRecordName, {text}, how); !error.ok())
        return error;
    // The record's name on the disk before any page is renamed.
    if (::fsync(folderFd) != 0) {
        const Error error = Error::system(errno);
        removeCommitRecord(folderFd);
        return error;
    }
    return {};
}

bool hasCommitRecord(int folderFd)
{
    struct stat info = {};
    return ::fstatat(folderFd, CommitRecordName, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

void removeCommitRecord(int folderFd)
{
    ::unlinkat(folderFd, CommitRecordName, 0);
}

shared::Result<qsizetype> renameStaged(PageCalls &calls, int folderFd,
                                       const std::vector<CommitMove> &moves, bool recorded,
                                       const std::function<qint64()> &clock,
                                       const std::function<void(qint64 done)> &shown)
{
    constexpr qint64 ShownEvery = 50; // milliseconds: the renames run at the disk's pace
    qint64 last = clock();
    for (size_t i = 0; i < moves.size(); ++i) {
        const CommitMove &move = moves[i];
        const Error reason
            = calls.rename(decodeFileName(move.target), folderFd, move.staged, move.target);
        if (!reason.ok())
            return {reason, qsizetype(i)};
        if (i + 1 < moves.size() && clock() - last >= ShownEvery) {
            shown(qint64(i) + 1);
            last = clock();
        }
    }
    const auto done = qsizetype(moves.size());
    // Without this a power cut can bring back old pages; until then the record stays.
    if (::fsync(folderFd) != 0)
        return {Error::system(errno), done};
    if (recorded)
        removeCommitRecord(folderFd);
    return done;
}

shared::Result<CommitRecovery> finishRecordedCommit(int folderFd, const OwnName &isOwnName,
                                                    PageCalls &calls, const CommitSteps &steps,
                                                    const std::function<qint64()> &clock)
{
    CommitRecovery recovery;
    if (!hasCommitRecord(folderFd))
        return recovery;
    recovery.found = true;
    auto refuse = [&](const Error &why) {
        recovery.refused = true;
        return shared::Result<CommitRecovery>(why, recovery);
    };

    const shared::Result<QByteArray> text = readRecord(folderFd);
    if (!text.ok())
        return refuse(text.error());
    const shared::Result<std::vector<CommitMove>> moves
        = readCommitRecordText(text.value(), isOwnName);
    if (!moves.ok())
        return refuse(moves.error());

    // Unsynced renames reach the disk or not, in any order: a staged file still there is a
    // rename to do, one gone was renamed. Anything else is not what the commit left.
    std::vector<CommitMove> toDo;
    for (const CommitMove &move : moves.value()) {
        struct stat info = {};
        if (::fstatat(folderFd, move.staged.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return refuse(Error::system(errno));
            continue;
        }
        // Ours alone, as staged: not another user's, nor linked in from elsewhere.
        if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_uid != ::geteuid())
            return refuse(Error::of(Error::Code::CommitRecordNamesOthers));
        toDo.push_back(move);
    }
    const auto total = qint64(toDo.size());
    auto step = [&](qint64 done) {
        if (steps && total > 0)
            steps(ProgressStage::Replacing, done, total);
    };
    {
        const SignalsHeld held;
        step(0);
        const shared::Result<qsizetype> renamed
            = renameStaged(calls, folderFd, toDo, true, clock, step);
        recovery.finished = renamed.value();
        recovery.left = total - recovery.finished;
        if (!renamed.ok()) {
            if (recovery.finished < total)
                recovery.failedName = decodeFileName(toDo[size_t(recovery.finished)].target);
            return {renamed.error(), recovery};
        }
    }
    step(total);
    return recovery;
}

namespace {
constexpr int HeldSignals[3] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t g_arrived[3] = {};

extern "C" void takeNote(int signal)
{
    for (int i = 0; i < 3; ++i) {
        if (HeldSignals[i] == signal)
            g_arrived[i] = 1;
    }
}
} // namespace

SignalsHeld::SignalsHeld()
{
    struct sigaction note = {};
    note.sa_handler = takeNote;
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    for (int i = 0; i < 3; ++i) {
        g_arrived[i] = 0;
        if (::sigaction(HeldSignals[i], nullptr, &m_earlier[i]) != 0
            || m_earlier[i].sa_handler == SIG_IGN) // ignored stays ignored
            continue;
        m_held[i] = ::sigaction(HeldSignals[i], &note, nullptr) == 0;
    }
}

SignalsHeld::~SignalsHeld()
{
    for (int i = 0; i < 3; ++i) {
        if (!m_held[i])
            continue;
        ::sigaction(HeldSignals[i], &m_earlier[i], nullptr);
        if (g_arrived[i] != 0) {
            g_arrived[i] = 0;
            std::raise(HeldSignals[i]);
        }
    }
}

} // namespace host
