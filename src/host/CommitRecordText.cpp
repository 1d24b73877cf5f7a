/*
 * Turns a commit's list of moves into text and back, refusing on the way back whatever does not
 * read as a complete list of allowed names. The text is a header line, the count of moves, a line
 * per move with staged name, space and target, and a footer line. The reader strips header and
 * footer, takes the lines between in turn, and looks for repeated names last. The size limit comes
 * from running the writer on a full-sized gallery.
 */
#include "host/CommitRecordText.h"

#include "host/FileSteps.h"
#include "shared/FileNames.h"
#include "shared/ReadLimits.h"

#include <algorithm>
#include <vector>

namespace host {

using shared::Error;

namespace {

// The first line tells the record from any other file; "end" tells it was written whole.
constexpr char Header[] = "KVX Vellomar commit 1\r\n";
constexpr char Footer[] = "end\r\n";
constexpr char Separator = ' ';

// Names the record may hold: plain, printable ASCII, as staged and page names are.
bool isPlainName(QByteArrayView name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // Refusing the space keeps Separator unambiguous, and refusing '/' keeps a name inside the
        // folder. Bytes above 127 fail whether char is signed (negative) or unsigned (above '~').
        if (c <= ' ' || c > '~' || c == '/')
            return false;
    }
    return true;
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
            moves.push_back(
                {'.' + target + TemporaryInfix + QByteArray(TemporaryRandomLength, 'x'), target});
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
    // Header and Footer cannot overlap in a text that passed both tests, so neither cut runs past
    // its end.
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
    // Nine digits at most, so the count cannot overflow. The leading zero rule also refuses a
    // count of 0, which the writer gives for an empty list.
    if (!nextLine(line) || line.isEmpty() || line.size() > 9 || line.startsWith('0'))
        return damaged;
    for (const char c : line) {
        if (c < '0' || c > '9')
            return damaged;
    }
    const qsizetype count = QByteArray(line.data(), line.size()).toLongLong();
    std::vector<CommitMove> moves;

    // Looked at once all are read, sorted: a start that finishes a large gallery waits for it.
    std::vector<QByteArrayView> staged;
    std::vector<QByteArrayView> targets;
    // The count is still unproven here, so a record claiming 999999999 moves reserves room for no
    // more than MaxGalleryPages.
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
        // Split at the first space: in "a b c" the target becomes "b c", which isPlainName() then
        // refuses.
        const QByteArrayView to = line.sliced(space + 1);
        if (!isPlainName(from) || !isPlainName(to))
            return Error::of(Error::Code::CommitRecordNamesOthers);
        // Plain ASCII, as checked: each byte its character.
        const QString target = QString::fromLatin1(to);
        if (!isOwnName(target) || !isUnfinishedReplacement(QString::fromLatin1(from), target))
            return Error::of(Error::Code::CommitRecordNamesOthers);
        // Views into the caller's bytes, which stay put while text is narrowed.
        staged.push_back(from);
        targets.push_back(to);
        moves.push_back({from.toByteArray(), to.toByteArray()});
    }
    if (qsizetype(moves.size()) != count)
        return damaged;
    auto twice = [](std::vector<QByteArrayView> &names) {
        // Sorting brings equal names together, and reorders only these views: moves keeps the
        // record's order.
        std::sort(names.begin(), names.end());
        return std::adjacent_find(names.begin(), names.end()) != names.end();
    };
    if (twice(staged) || twice(targets))
        return damaged;
    return moves;
}

} // namespace host
