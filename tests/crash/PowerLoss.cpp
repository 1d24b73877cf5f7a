/*
 * Works out which files a folder could hold after a power loss, from an strace log of the program
 * that wrote them. scan takes the starting files, and Recording::read replays the log over them
 * into a list of operations: names created, renamed or removed, and data or folders synced. For a
 * cut after a given number of operations, undecided lists the name changes that no folder sync has
 * settled, and stateAfter gives the files when some of them are lost. build writes such a state to
 * disk. Operations are referred to by their place in the list throughout, so its order is the
 * order of events.
 */
#include "PowerLoss.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace powerloss {

namespace {

// The arguments of one call, split where strace put ", " between them.
QStringList splitArguments(const QString &text)
{
    // A comma splits only outside quotes and at bracket depth 0, so "3</a>, [{x, y}], 1" gives
    // three parts. An empty text gives no parts at all.
    QStringList parts;
    int depth = 0;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'[' || c == u'{' || c == u'(') {
            ++depth;
        } else if (c == u']' || c == u'}' || c == u')') {
            // The whole path is stepped over, so commas, quotes and brackets in it neither split
            // nor change the depth. The D is the last letter of AT_FDCWD.
            --depth;
        } else if (c == u'<' && i > 0 && (text.at(i - 1).isDigit() || text.at(i - 1) == u'D')) {
            // A descriptor's path (-y): "5</a/b>", "AT_FDCWD</a>".
            const qsizetype end = text.indexOf(u'>', i);
            if (end > 0)
                i = end;
        } else if (c == u',' && depth == 0) {
            parts.append(text.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    if (start < text.size())
        parts.append(text.mid(start).trimmed());
    return parts;
}

// A string as strace shows it, quotes and escapes undone; nothing when it is not one whole.
std::optional<QString> unquoted(const QString &text)
{
    // A string that strace has cut short ends in dots after its closing quote and so fails here.
    // The size test keeps a single quote character from passing as both ends.
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"'))
        return std::nullopt;
    QByteArray bytes;
    const QByteArray raw = text.mid(1, text.size() - 2).toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != '\\' || i + 1 >= raw.size()) {
            bytes += raw.at(i);
            continue;
        }
        const char next = raw.at(++i);
        switch (next) {
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 'v':
            bytes += '\v';
            break;
        case 'f':
            bytes += '\f';
            break;
        case 'x':
            // i is on the x here: the two hex digits follow it, and the loop's own step then moves
            // past the second.
            bytes += char(raw.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
            break;
        default:
            if (next >= '0' && next <= '7') {
                // Takes one to three octal digits, the first at i. i is left on the last of them,
                // as the loop adds one: "\303\251" gives the bytes C3 A9.
                qsizetype end = i;
                while (end < raw.size() && end < i + 3 && raw.at(end) >= '0' && raw.at(end) <= '7')
                    ++end;
                bytes += char(raw.mid(i, end - i).toInt(nullptr, 8));
                i = end - 1;
            } else {
                bytes += next;
            }
        }
    }
    // Decoding waits until all the bytes are together, because one character may be spread over
    // several escapes, as C3 A9 is for é.
    return QString::fromUtf8(bytes);
}

// The descriptor and its path in "5</a/b>" or "AT_FDCWD</a>"; -100 for AT_FDCWD.
struct Descriptor
{
    int number = -1;
    QString path;
};
std::optional<Descriptor> descriptorIn(const QString &text)
{
    // The path part is greedy up to the final bracket, so a > inside a path stays part of it.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+|AT_FDCWD)<(.*)>$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return Descriptor {match.captured(1) == QLatin1String("AT_FDCWD") ? -100
                                                                      : match.captured(1).toInt(),
                       match.captured(2)};
}

// One dump line of -e write: " | 00010  3c 68 31 3e ...  <h1>... |".
QByteArray dumpedBytes(const QString &line)
{
    QByteArray bytes;
    // The search starts after the " | " so that it finds the end of the offset, whose width may
    // vary.
    const qsizetype offsetEnd = line.indexOf(u' ', 3);
    if (offsetEnd < 0)
        return bytes;
    // Sixteen pairs with a space each, plus the extra gap in the middle, fill 49 columns. Stopping
    // there keeps out the text column, where two characters could pass for a hex pair. A short
    // last line is padded with spaces, which the split drops.
    const QString hex = line.mid(offsetEnd + 2, 16 * 3 + 1);
    for (const QString &part : hex.split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = part.toInt(&ok, 16);
        if (!ok || part.size() != 2)
            break;
        bytes += char(value);
    }
    return bytes;
}

struct Call
{
    // Counts completed calls from 1, not lines of the log.
    int index = 0;
    QString name;
    QStringList arguments;
    // Stays -1 when the log gives no number, as for "?", so that the replay treats the call as
    // failed.
    qint64 result = -1;
    QString returned; // the descriptor's path for a call that returns one
    QString text;
    QByteArray written; // what -e write dumped for it
};

// Every completed call of the log, with an unfinished one joined to its resumption.
std::optional<std::vector<Call>> readCalls(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression line(QStringLiteral("^(\\d+)\\s+(.*)$"));
    // The argument part is greedy, so it runs to the last closing bracket that is followed by "=
    // result"; brackets inside arguments do not end it.
    static const QRegularExpression whole(
        QStringLiteral("^(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+|0x[0-9a-f]+|\\?)(?:<(.*?)>)?(.*)$"));
    static const QRegularExpression resumed(QStringLiteral("^<\\.\\.\\. \\w+ resumed>(.*)$"));
    // A thread can be inside one call at a time, so its pid is enough to find the start that a
    // resumption belongs to.
    QHash<QString, QString> unfinished; // pid -> the call's start
    std::vector<Call> calls;
    while (!file.atEnd()) {
        QString text = QString::fromUtf8(file.readLine());
        text.chop(text.endsWith(u'\n') ? 1 : 0);
        if (text.startsWith(QLatin1String(" | ")) || text.startsWith(QLatin1String(" * "))) {
            // The dump lines follow the call they belong to, so they go to the call added last;
            // the " * " headings between buffers carry no data.
            if (text.startsWith(QLatin1String(" | ")) && !calls.empty())
                calls.back().written += dumpedBytes(text);
            continue;
        }
        const QRegularExpressionMatch parts = line.match(text);
        if (!parts.hasMatch())
            continue;
        const QString pid = parts.captured(1);
        QString body = parts.captured(2);
        if (body.endsWith(QLatin1String(" <unfinished ...>"))) {
            unfinished.insert(pid, body.chopped(qsizetype(sizeof(" <unfinished ...>") - 1)));
            continue;
        }
        // "fsync(5</a>" and the resumed ") = 0" join to "fsync(5</a>) = 0". The call then takes
        // its place in the list by when it finished, not by when it began.
        if (const QRegularExpressionMatch rest = resumed.match(body); rest.hasMatch())
            body = unfinished.take(pid) + rest.captured(1);
        const QRegularExpressionMatch call = whole.match(body);
        // Notes on signals and exits have a pid but not the form of a call, and are passed over
        // here.
        if (!call.hasMatch())
            continue;
        bool ok = false;
        // Base 0 lets the same conversion read both decimal and 0x results.
        const qint64 result = call.captured(3).toLongLong(&ok, 0);
        calls.push_back({int(calls.size()) + 1,
                         call.captured(1),
                         splitArguments(call.captured(2)),
                         ok ? result : -1,
                         call.captured(4),
                         pid + u' ' + body,
                         {}});
    }
    return calls;
}

} // namespace

// Names are given without their folder, and the root shows as an empty folder name. The call
// number matches Call::index, for finding the operation among the completed calls.
QString Operation::describe() const
{
    QString what;
    switch (kind) {
    case Kind::Create:
        what = QStringLiteral("create ") + name;
        break;
    case Kind::Rename:
        what = QStringLiteral("rename ") + name + QStringLiteral(" -> ") + newName;
        break;
    case Kind::Unlink:
        what = QStringLiteral("unlink ") + name;
        break;
    case Kind::DataSync:
        what = QStringLiteral("sync the data of ") + name;
        break;
    case Kind::FolderSync:
        what = QStringLiteral("sync the folder ") + folder;
        break;
    }
    return what + QStringLiteral(" (call %1)").arg(call);
}

// Keys and folder names are relative to root, so the result can be rebuilt anywhere by build. A
// link or an unreadable file gives no result at all rather than a partial one.
std::optional<std::pair<Files, QStringList>> scan(const QString &root)
{
    Files files;
    QStringList folders;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // This comes before isDir, which follows links and would take a link to a folder for the
        // folder itself.
        if (info.isSymLink())
            return std::nullopt;
        if (info.isDir()) {
            folders.append(base.relativeFilePath(path));
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        files.insert(base.relativeFilePath(path), file.readAll());
    }
    std::sort(folders.begin(), folders.end()); // each after the one it is in
    return std::pair {files, folders};
}

// Folders come first, since opening a file does not create the folder it is in. Files already
// below root that are not in the map are left there, and a failure leaves what was written so far.
bool build(const QString &root, const QStringList &folders, const Files &files)
{
    QDir base(root);
    for (const QString &folder : folders) {
        if (!base.mkpath(folder))
            return false;
    }
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(base.filePath(it.key()));
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

// Replays the calls in order, keeping the names, the bytes as the program sees them and the open
// descriptors. Only successful calls that touch root matter; one that the model cannot follow ends
// the replay with an error, since every later state would rest on a guess. before and folders must
// describe root as it was when the log began.
std::optional<Recording> Recording::read(const QString &log, const QString &root,
                                         const Files &before, const QStringList &folders,
                                         QString &error)
{
    const std::optional<std::vector<Call>> calls = readCalls(log);
    if (!calls) {
        error = QStringLiteral("cannot read ") + log;
        return std::nullopt;
    }
    Recording recording;
    recording.m_before = before;
    recording.m_folders = folders;
    QSet<QString> knownFolders(folders.cbegin(), folders.cend());
    // Names lead to a file number and not to bytes, so a file keeps its identity through a rename
    // and a descriptor opened earlier still reaches it.
    QMap<QString, int> names; // path below root -> file, as the program saw them
    // Runs in step with m_files: the same number indexes both, so each new file must be added to
    // both. Writes change only this list; what a power loss leaves is taken from the copies made
    // at each sync.
    QList<QByteArray> content; // file -> its bytes now
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        names.insert(it.key(), int(recording.m_files.size()));
        recording.m_filesBefore.insert(it.key(), int(recording.m_files.size()));
        recording.m_files.push_back({it.value(), true});
        content.append(it.value());
    }
    struct Open
    {
        int file = -1; // -1 for a folder
        QString folder;
        qint64 position = 0;
    };
    QHash<int, Open> open; // descriptor -> what it is, below root only
    // A sync that was submitted but has not been reported as finished.
    struct Started
    {
        int file;
        // For a file this holds its full path from the log instead, from which the operation's
        // name is taken.
        QString folder;
        QByteArray data;
    };
    QHash<QString, Started> started; // aio_data -> its sync
    // root must be a clean path without a slash at its end, since it is compared with what
    // cleanPath returns. The slash added here keeps "/t/gx" from counting as below "/t/g".
    const QString prefix = root + u'/';

    // An empty string means root itself, and no value means outside it; callers must keep the two
    // apart. With root "/t/g", "/t/g/a/b.html" gives "a/b.html".
    auto below = [&](const QString &path) -> std::optional<QString> {
        const QString clean = QDir::cleanPath(path);
        if (clean == root)
            return QString();
        if (!clean.startsWith(prefix))
            return std::nullopt;
        return clean.mid(prefix.size());
    };
    auto folderOf = [](const QString &path) {
        const qsizetype slash = path.lastIndexOf(u'/');
        return slash < 0 ? QString() : path.left(slash);
    };
    auto nameOf = [](const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); };
    // A path given as a folder's descriptor and a name, or as a path alone.
    auto pathOf = [](const QString &descriptor, const QString &quoted) -> std::optional<QString> {
        const std::optional<QString> name = unquoted(quoted);
        if (!name)
            return std::nullopt;
        // An absolute name makes the kernel ignore the descriptor, so it is not consulted here
        // either.
        if (name->startsWith(u'/'))
            return *name;
        const std::optional<Descriptor> at = descriptorIn(descriptor);
        if (!at)
            return std::nullopt;
        return at->path + u'/' + *name;
    };
    auto add = [&](Operation operation, const Call &call) {
        operation.call = call.index;
        operation.text = call.text;
        recording.m_operations.push_back(std::move(operation));
    };
    auto unknown = [&](const Call &call) {
        error = QStringLiteral("a call the model does not know: ") + call.text;
        return std::nullopt;
    };

    for (const Call &call : *calls) {
        const QString &name = call.name;
        const QStringList &args = call.arguments;
        if (call.result < 0)
            continue; // failed: changed nothing
        if (name == QLatin1String("openat") || name == QLatin1String("open")
            || name == QLatin1String("creat")) {
            const int fd = int(call.result);
            // The kernel reuses descriptor numbers. The old meaning goes even when the new file
            // proves to be outside root, or later writes to that one would land in the earlier
            // file.
            open.remove(fd);
            const bool at = name == QLatin1String("openat");
            // openat needs its folder, name and flags; the older calls need at least a path.
            if (args.size() < (at ? 3 : 1))
                return unknown(call);
            const std::optional<QString> path
                = at ? pathOf(args.at(0), args.at(1)) : unquoted(args.at(0));
            if (!path)
                return unknown(call);
            const std::optional<QString> inside = below(*path);
            if (!inside)
                continue;
            // Below root only openat is modelled; open and creat are followed just far enough to
            // tell that they are elsewhere.
            if (!at)
                return unknown(call);
            const QString flags = args.at(2);
            // Folders are kept open with file -1, because a later sync through such a descriptor
            // is what settles the names in it.
            if (inside->isEmpty() || flags.contains(QLatin1String("O_DIRECTORY"))
                || knownFolders.contains(*inside)) {
                open.insert(fd, {-1, *inside, 0});
                continue;
            }
            auto found = names.constFind(*inside);
            int file = found == names.cend() ? -1 : *found;
            if (file < 0) {
                // A successful open without O_CREAT proves that the file existed, so a name
                // unknown here means that the model has lost track.
                if (!flags.contains(QLatin1String("O_CREAT")))
                    return unknown(call);
                file = int(recording.m_files.size());
                recording.m_files.push_back({});
                content.append(QByteArray());
                names.insert(*inside, file);
                Operation created;
                created.kind = Operation::Kind::Create;
                created.folder = folderOf(*inside);
                created.name = nameOf(*inside);
                created.file = file;
                add(created, call);
            } else if (flags.contains(QLatin1String("O_TRUNC"))) {
                // This empties the program's view alone; no operation is added, so stateAfter
                // learns of it from the next data sync.
                content[file].clear();
            }
            open.insert(fd, {file, {}, 0});
        } else if (name == QLatin1String("close")) {
            if (const std::optional<Descriptor> fd = descriptorIn(args.value(0)))
                open.remove(fd->number);
        } else if (name == QLatin1String("dup") || name == QLatin1String("dup2")
                   || name == QLatin1String("dup3") || name == QLatin1String("fcntl")) {
            const std::optional<Descriptor> fd = descriptorIn(args.value(0));
            // Other fcntl commands return something that is not a descriptor: a plain 0 for
            // success would otherwise drop descriptor 0 from the table below.
            if (name == QLatin1String("fcntl")
                && !args.value(1).startsWith(QLatin1String("F_DUPFD")))
                continue;
            open.remove(int(call.result));
            if (fd && open.contains(fd->number))
                open.insert(int(call.result), open.value(fd->number));
        } else if (name == QLatin1String("write") || name == QLatin1String("writev")
                   || name == QLatin1String("pwrite64") || name == QLatin1String("pwritev")) {
            const std::optional<Descriptor> fd = descriptorIn(args.value(0));
            if (!fd || !open.contains(fd->number))
                continue;
            Open &target = open[fd->number];
            // The dump must account for every byte the call reported. Content built from a partial
            // dump would give wrong states later, so the replay stops instead.
            if (target.file < 0 || call.written.size() != call.result)
                return unknown(call);
            const bool positioned = name.startsWith(u'p');
            // The pwrite forms carry the offset as their last argument and leave the descriptor's
            // position alone, which is why it moves below for plain writes only.
            qint64 at = positioned ? args.value(args.size() - 1).toLongLong() : target.position;
            QByteArray &bytes = content[target.file];
            // Writing past the end leaves a gap of zeros, as in a real file: 4 bytes at 20 in a
            // file of 10 make it 24 long, with 10 to 19 zero.
            if (bytes.size() < at + call.result)
                bytes.resize(at + call.result, '\0');
            bytes.replace(at, call.result, call.written);
            if (!positioned)
                target.position = at + call.result;
        } else if (name == QLatin1String("ftruncate")) {
            const std::optional<Descriptor> fd = descriptorIn(args.value(0));
            if (!fd || !open.contains(fd->number))
                continue;
            const Open &target = open.value(fd->number);
            if (target.file < 0)
                return unknown(call);
            // Works both ways: a shorter length cuts the bytes, a longer one adds zeros.
            content[target.file].resize(args.value(1).toLongLong(), '\0');
        } else if (name == QLatin1String("fsync") || name == QLatin1String("fdatasync")) {
            const std::optional<Descriptor> fd = descriptorIn(args.value(0));
            if (!fd || !open.contains(fd->number))
                continue;
            const Open &target = open.value(fd->number);
            Operation synced;
            if (target.file < 0) {
                synced.kind = Operation::Kind::FolderSync;
                synced.folder = target.folder;
            } else {
                synced.kind = Operation::Kind::DataSync;
                synced.file = target.file;
                // The copy fixes what the disk is sure to hold from here on; later writes need a
                // sync of their own before stateAfter shows them.
                synced.data = content.at(target.file);
                synced.name = nameOf(below(fd->path).value_or(fd->path));
            }
            add(synced, call);
        } else if (name == QLatin1String("io_submit")) {
            static const QRegularExpression one(QStringLiteral(
                "aio_data=(\\w+), aio_lio_opcode=(\\w+), aio_fildes=(\\d+)<([^>]*)>"));
            int count = 0;
            for (const QRegularExpressionMatch &sync : one.globalMatch(args.value(2))) {
                // The result is how many requests the kernel accepted, counted from the first. The
                // count therefore includes descriptors outside root, which are passed over just
                // below.
                if (count++ >= call.result)
                    break;
                const int fd = sync.captured(3).toInt();
                if (!open.contains(fd))
                    continue;
                const Open &target = open.value(fd);
                // Asynchronous syncs are followed; another request on a file or folder below root,
                // such as a write, would change content unseen.
                if (!sync.captured(2).contains(QLatin1String("SYNC")))
                    return unknown(call);
                // The bytes are copied at submission, because a write made while the sync is
                // running is not covered by it.
                started.insert(sync.captured(1),
                               {target.file, target.file < 0 ? target.folder : sync.captured(4),
                                target.file < 0 ? QByteArray() : content.at(target.file)});
            }
        } else if (name == QLatin1String("io_getevents")) {
            static const QRegularExpression ended(
                QStringLiteral("\\{data=(\\w+), obj=\\w+, res=(-?\\d+)"));
            for (const QRegularExpressionMatch &event : ended.globalMatch(args.value(3))) {
                const auto sync = started.constFind(event.captured(1));
                if (sync == started.cend())
                    continue;
                // The operation is added when its completion is reported, since until then nothing
                // is promised. A sync that failed adds none, so its data never counts as being on
                // the disk.
                if (event.captured(2) == QLatin1String("0")) {
                    Operation synced;
                    if (sync->file < 0) {
                        synced.kind = Operation::Kind::FolderSync;
                        synced.folder = sync->folder;
                    } else {
                        synced.kind = Operation::Kind::DataSync;
                        synced.file = sync->file;
                        synced.data = sync->data;
                        synced.name = nameOf(sync->folder);
                    }
                    add(synced, call);
                }
                // Forgotten whether it succeeded or not, so that its aio_data value can serve for
                // a later request.
                started.erase(sync);
            }
        } else if (name == QLatin1String("rename") || name == QLatin1String("renameat")
                   || name == QLatin1String("renameat2")) {
            const bool at = name != QLatin1String("rename");
            // An exchange moves two files at once, while a Rename operation carries one file
            // number.
            if (name == QLatin1String("renameat2")
                && args.value(4).contains(QLatin1String("EXCHANGE")))
                return unknown(call);
            const std::optional<QString> from
                = at ? pathOf(args.value(0), args.value(1)) : unquoted(args.value(0));
            const std::optional<QString> to
                = at ? pathOf(args.value(2), args.value(3)) : unquoted(args.value(1));
            if (!from || !to)
                return unknown(call);
            const std::optional<QString> fromInside = below(*from);
            const std::optional<QString> toInside = below(*to);
            if (!fromInside && !toInside)
                continue;
            // An operation belongs to one folder, whose sync settles it; a move between folders
            // would depend on two. A move in or out of root would bring or take a file the model
            // cannot follow.
            if (!fromInside || !toInside || folderOf(*fromInside) != folderOf(*toInside)
                || !names.contains(*fromInside))
                return unknown(call);
            Operation renamed;
            renamed.kind = Operation::Kind::Rename;
            renamed.folder = folderOf(*fromInside);
            renamed.name = nameOf(*fromInside);
            renamed.newName = nameOf(*toInside);
            // Taking the old name and inserting the new one also replaces a file that had the new
            // name. That file's number and bytes stay in their lists, as stateAfter may need them
            // if the rename is lost.
            renamed.file = names.take(*fromInside);
            names.insert(*toInside, renamed.file);
            add(renamed, call);
        } else if (name == QLatin1String("unlink") || name == QLatin1String("unlinkat")) {
            const bool at = name == QLatin1String("unlinkat");
            const std::optional<QString> path
                = at ? pathOf(args.value(0), args.value(1)) : unquoted(args.value(0));
            if (!path)
                return unknown(call);
            const std::optional<QString> inside = below(*path);
            if (!inside)
                continue;
            // The set of folders is taken as fixed for the whole recording, so removing one cannot
            // be replayed.
            if (at && args.value(2).contains(QLatin1String("AT_REMOVEDIR")))
                return unknown(call);
            if (!names.contains(*inside))
                return unknown(call);
            Operation removed;
            removed.kind = Operation::Kind::Unlink;
            removed.folder = folderOf(*inside);
            removed.name = nameOf(*inside);
            removed.file = names.take(*inside);
            add(removed, call);
        } else if (name == QLatin1String("sync") || name == QLatin1String("syncfs")) {
            return unknown(call); // the program waits for its own files alone
        } else {
            // mkdir, rmdir, link, symlink, truncate...: none is expected below root.
            for (const QString &arg : args) {
                // Each argument is tried both as a quoted path and as a descriptor, since a call
                // may name its target either way.
                const std::optional<QString> path = unquoted(arg);
                const std::optional<Descriptor> fd = descriptorIn(arg);
                if ((path && below(*path)) || (fd && below(fd->path)))
                    return unknown(call);
            }
        }
    }
    return recording;
}

// A name change is settled once its folder has been synced after it. With create, folder sync,
// rename in one folder, done = 3 gives {2}, as the sync at 1 covers the create; done = 1 gives
// {0}. done must not exceed the number of operations.
QList<int> Recording::undecided(int done) const
{
    QHash<QString, int> lastSync; // folder -> its last sync among the operations done
    for (int i = 0; i < done; ++i) {
        if (m_operations[size_t(i)].kind == Operation::Kind::FolderSync)
            lastSync.insert(m_operations[size_t(i)].folder, i);
    }
    QList<int> open;
    for (int i = 0; i < done; ++i) {
        // The default of -1 makes each change in a folder that was never synced count as open,
        // operation 0 included.
        const Operation &operation = m_operations[size_t(i)];
        if (operation.inFolder() && i > lastSync.value(operation.folder, -1))
            open.append(i);
    }
    return open;
}

// Replays the first done operations over the names from before, leaving out the dropped ones, then
// gives each remaining name its bytes. dropped is taken as it is, with no check that undecided
// would list its entries.
Files Recording::stateAfter(int done, const QSet<int> &dropped) const
{
    QMap<QString, int> names = m_filesBefore;
    // Holds the bytes of the last sync of each file, and no value for a file not synced yet, which
    // is different from one synced while empty.
    std::vector<std::optional<QByteArray>> synced(m_files.size());
    for (int i = 0; i < done; ++i) {
        const Operation &operation = m_operations[size_t(i)];
        if (operation.kind == Operation::Kind::DataSync) {
            // Data syncs are applied before dropped is looked at: it can undo changes of names,
            // not synced bytes.
            synced[size_t(operation.file)] = operation.data;
            continue;
        }
        if (!operation.inFolder() || dropped.contains(i))
            continue;
        const QString folder = operation.folder.isEmpty() ? QString() : operation.folder + u'/';
        const QString path = folder + operation.name;
        switch (operation.kind) {
        case Operation::Kind::Create:
            names.insert(path, operation.file);
            break;
        case Operation::Kind::Rename:
            // With an earlier operation dropped, the old name may be absent or belong to another
            // file, which must then keep it. The new name is set in either case.
            if (names.value(path, -1) == operation.file)
                names.remove(path);
            names.insert(folder + operation.newName, operation.file);
            break;
        case Operation::Kind::Unlink:
            // Suppose p is file 0, the rename of t (file 1) to p was dropped, and p is then
            // unlinked as file 1. Here p still leads to file 0, so it stays.
            if (names.value(path, -1) == operation.file)
                names.remove(path);
            break;
        default:
            break;
        }
    }
    Files files;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const auto file = size_t(it.value());
        // Synced bytes come first, then the bytes from before the run. A file created in the run
        // and never synced comes out empty, so a page renamed into place too early shows up as an
        // empty page.
        files.insert(it.key(),
                     synced[file]                ? *synced[file]
                         : m_files[file].existed ? m_files[file].before
                                                 : QByteArray());
    }
    return files;
}

} // namespace powerloss
