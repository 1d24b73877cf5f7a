/*
 * Turns names, users, sizes and disk errors into the wording shown to the user. The small helpers
 * feed the larger texts: reason calls readableSize and userName, and userName wraps the name it
 * finds with named. reason picks its text by using values of the error's enums as table indexes,
 * so those tables and the enums must keep the same order. Nothing is stored between calls.
 */
#include "shared/Messages.h"

#include "shared/FileNames.h"
#include "shared/ReadLimits.h"

#include <algorithm>
#include <iterator>

namespace shared::messages {

using namespace Qt::StringLiterals;

// Isolated (U+2068 ... U+2069) only with right-to-left letters or a direction mark, else as typed.
QString named(const QString &text)
{
    // These are the strong right-to-left classes, Arabic digits and the explicit direction
    // controls. A name with none of them is returned unchanged, without invisible characters that
    // would be copied along with it.
    static constexpr QChar::Direction Turning[] = {
        QChar::DirR,   QChar::DirAL,  QChar::DirAN,  QChar::DirRLE, QChar::DirRLO, QChar::DirLRE,
        QChar::DirLRO, QChar::DirPDF, QChar::DirRLI, QChar::DirLRI, QChar::DirFSI, QChar::DirPDI};
    const auto turns = [](QChar c) { return std::ranges::count(Turning, c.direction()) > 0; };
    return std::ranges::any_of(text, turns) ? QChar(0x2068) + text + QChar(0x2069) : text;
}

QString userName(quint32 uid)
{
    // The database is asked at each call; with no entry, or a failed lookup, the number stands in
    // for the name.
    if (const std::optional<UserEntry> user = userEntry(uid))
        return u"the user %1"_s.arg(named(QString::fromLocal8Bit(user->name)));
    return u"the user with number %1"_s.arg(uid);
}

QString readableSize(qint64 bytes)
{
    static const char *const Units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024)
        return bytes == 1 ? u"1 byte"_s : u"%1 bytes"_s.arg(bytes);
    double value = double(bytes) / 1024;
    size_t unit = 0;
    // At one decimal 1023.95 would round up to 1024.0, so it moves to the next unit: 1048575 bytes
    // become "1 MiB", not "1024 KiB". The bound on unit keeps the index inside Units.
    for (; value >= 1023.95 && unit + 1 < std::size(Units); ++unit) // never "1024"
        value /= 1024;
    QString number = QString::number(value, 'f', 1);
    // A whole value loses its decimal, so 65536 bytes read "64 KiB" while 1536 read "1.5 KiB".
    if (number.endsWith(u".0"_s))
        number.chop(2);
    return number + QLatin1Char(' ') + QLatin1String(Units[unit]);
}

QString reason(const shared::Error &error)
{
    using Code = shared::Error::Code;
    // By kind, for a file that is not read, shown after "could not be read:".
    static const char *const NotRegular[]
        = {"It is a folder, not a file.", "It is a named pipe, not a regular file.",
           "It is a device, not a regular file.", "It is a socket, not a regular file.",
           "It is not a regular file."};
    // By code from FolderInTheWay: first what stands on a name that a new page cannot replace.
    static const char *const Texts[]
        = {"a folder of that name is in its place",
           "the file is marked as not to be changed or replaced (immutable or append-only; see "
           "lsattr and chattr)",
           "the gallery folder is marked append-only, so files can be added to it but none can be "
           "replaced or removed (see lsattr and chattr)",
           "the gallery folder is marked immutable, so nothing in it can be added, replaced or "
           "removed (see lsattr and chattr)",
           "it belongs to %1, and in this gallery folder (its sticky bit is set) only a file's "
           "owner may replace it",
           "Something else changed or replaced it while it was being saved.",
           "it is a link, not a file of its own",
           "it is cut off or damaged",
           "it names files that are not the gallery's pages",
           "it was left by %1, not by you"};
    // This catches a code added to the range without a text, or the reverse, but not two texts in
    // the wrong order: that must be kept by hand.
    static_assert(std::size(Texts)
                  == size_t(Code::CommitRecordOfOthers) - size_t(Code::FolderInTheWay) + 1);
    switch (error.code) {
    // These codes have no reason to show, so the caller gets an empty string.
    case Code::None:
    case Code::Cancelled:
    case Code::FolderBusy:
        return {};
    case Code::System:
        return qt_error_string(error.systemError);
    case Code::NotARegularFile:
        // The kind is the index itself, so its values must follow the order of NotRegular and stay
        // within its five entries.
        return QString::fromLatin1(NotRegular[size_t(error.kind)]);
    case Code::TooLarge: {
        const qint64 limit = shared::maxReadBytes(error.use);
        // One arg call fills all the places in a single pass, so their numbers follow the argument
        // list and not the order in the sentence: %5 stands before %3.
        return u"It is %1 (%2 bytes); a %5 can be at most %3 (%4 bytes)."_s.arg(
            readableSize(error.size), QString::number(error.size), readableSize(limit),
            QString::number(limit),
            error.use == shared::FileUse::Settings ? u"settings file"_s : u"template"_s);
    }
    case Code::NotEnoughMemory:
        return u"There is not enough memory to read its %1."_s.arg(readableSize(error.size));
    // Whatever arrives here is looked up in Texts. A code outside FolderInTheWay to
    // CommitRecordOfOthers needs a case of its own above, or the index would leave the table.
    default:
        break;
    }
    const QString text
        = QString::fromLatin1(Texts[size_t(error.code) - size_t(Code::FolderInTheWay)]);
    // These are the codes whose texts hold a %1 for the owner; a new text with a place to fill
    // must be added here too.
    const bool owned
        = error.code == Code::OthersFileInTheWay || error.code == Code::CommitRecordOfOthers;
    return owned ? text.arg(userName(error.owner)) : text;
}

QString notASettingsFile()
{
    return u"It is not a settings file KVX Vellomar understands."_s;
}

QString settingsFileChanged()
{
    return reason(shared::Error::of(shared::Error::Code::SettingsFileChanged));
}

Message galleryExists(const QString &galleryName)
{
    // The name is joined with + and not put in by arg, so a percent sign in it stays as it is.
    return {named(galleryName) + u" : Gallery already exists. Would you like to proceed?\r\n"_s
                + u"Caution: This will replace the previous gallery"_s,
            u"Gallery exists"_s};
}

QString writingPage(qint64 page, qint64 totalPages)
{
    // Chained arg calls fill the lowest place number first; the values are plain digits, so the
    // first cannot bring in a new place for the second.
    return u"Writing page %1 of %2"_s.arg(page).arg(totalPages);
}

QString savingToDisk(qint64 saved, qint64 totalPages)
{
    return u"Saving to disk\u2026 (%1 of %2 pages)"_s.arg(saved).arg(totalPages);
}

QString puttingPageInPlace(qint64 page, qint64 totalPages)
{
    return u"Putting page %1 of %2 in place\r\n"_s.arg(page).arg(totalPages)
        + u"The gallery is being replaced; this can no longer be cancelled."_s;
}

} // namespace shared::messages
