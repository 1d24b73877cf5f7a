#pragma once

#include "shared/ReadLimits.h"

#include <QtGlobal>

#include <utility>

// Why the disk refused something: a code and what its text needs, never the text itself,
// which the messages write (messages::reason). Below the host, so that both can name it.
namespace shared {

// What a file is when it is not a regular file.
enum class FileKind { Folder, NamedPipe, Device, Socket, Other };

struct [[nodiscard]] Error
{
    enum class Code {
        None, // it worked
        System, // the system's own error number, in systemError
        NotARegularFile, // kind
        TooLarge, // size, for use
        NotEnoughMemory, // to read size bytes
        FolderInTheWay, // on a name that a file must replace
        UnchangeableFileInTheWay, // marked immutable or append-only
        FolderAppendOnly, // the gallery folder: files can be added, none replaced or removed
        FolderImmutable, // the gallery folder: nothing in it can change
        OthersFileInTheWay, // owner's, in a folder where only the owner may replace it
        SettingsFileChanged, // replaced or changed by something else while being saved
        CommitRecordIsLink, // a gallery's commit record is a link, which is never followed
        CommitRecordDamaged, // cut off, or not a record this program writes
        CommitRecordNamesOthers, // names a file that is not one of the gallery's own
        CommitRecordOfOthers, // owner's record, in a gallery folder that others may write
        Cancelled, // the user stopped it
        FolderBusy, // another build is writing into the same folder
    };

    Code code = Code::None;
    int systemError = 0;
    qint64 size = 0;
    FileKind kind = FileKind::Other;
    FileUse use = FileUse::Template;
    quint32 owner = 0; // the user id, for OthersFileInTheWay and CommitRecordOfOthers

    [[nodiscard]] bool ok() const { return code == Code::None; }
    // Something stands on the name that a rename cannot replace.
    [[nodiscard]] bool inTheWay() const
    {
        return code == Code::FolderInTheWay || code == Code::UnchangeableFileInTheWay
            || code == Code::FolderAppendOnly || code == Code::FolderImmutable
            || code == Code::OthersFileInTheWay;
    }
    bool operator==(const Error &) const = default;

    static Error system(int error) { return {Code::System, error}; }
    static Error notARegularFile(FileKind kind) { return {Code::NotARegularFile, 0, 0, kind}; }
    static Error tooLarge(qint64 size, FileUse use) { return {Code::TooLarge, 0, size, {}, use}; }
    static Error notEnoughMemory(qint64 size) { return {Code::NotEnoughMemory, 0, size}; }
    static Error of(Code code) { return {code}; }
    static Error ofOwner(Code code, quint32 owner)
    {
        return {code, 0, 0, FileKind::Other, FileUse::Template, owner};
    }
};

// A value, or the Error that kept it from being made.
template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) // NOLINT(google-explicit-constructor): returned as it is
        : m_value(std::move(value))
    { }
    Result(Error error) // NOLINT(google-explicit-constructor): returned as it is
        : m_error(error)
    { }

    // A failure that still tells what was made before it.
    Result(Error error, T partial)
        : m_value(std::move(partial))
        , m_error(error)
    { }

    [[nodiscard]] bool ok() const { return m_error.ok(); }
    [[nodiscard]] const Error &error() const { return m_error; }
    [[nodiscard]] const T &value() const { return m_value; }

private:
    T m_value {};
    Error m_error;
};

} // namespace shared
