#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cerrno>
#include <sys/xattr.h>

// POSIX ACLs of files, set and read through their extended attributes as the kernel takes and
// gives them (the layout of linux/posix_acl_xattr.h), so that no tool is needed.
namespace acls {

enum Tag : quint16 {
    UserObj = 0x01,
    User = 0x02,
    GroupObj = 0x04,
    Group = 0x08,
    Mask = 0x10,
    Other = 0x20
};

struct Entry
{
    Tag tag;
    quint16 permissions; // 4 read, 2 write, 1 execute
    quint32 id = 0xFFFFFFFF; // a user or group, for User and Group alone
};

inline constexpr char Access[] = "system.posix_acl_access";
inline constexpr char Default[] = "system.posix_acl_default";

// The attribute's bytes for entries in the order the kernel wants (by tag, then id).
inline QByteArray encode(const QList<Entry> &entries)
{
    QByteArray bytes;
    auto append = [&bytes](auto value) {
        const auto little = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
    };
    append(quint32(2)); // the layout's version
    for (const Entry &entry : entries) {
        append(quint16(entry.tag));
        append(entry.permissions);
        append(entry.id);
    }
    return bytes;
}

// Sets the ACL of one kind (Access or Default) on path; false where the file system refuses.
inline bool set(const QString &path, const char *kind, const QList<Entry> &entries)
{
    const QByteArray bytes = encode(entries);
    return ::setxattr(QFile::encodeName(path).constData(), kind, bytes.constData(),
                      size_t(bytes.size()), 0)
        == 0;
}

// The access ACL's bytes; empty when the file has none beyond its mode, "<unreadable>" when it
// cannot be asked.
inline QByteArray accessOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray bytes(65536, Qt::Uninitialized);
    const ssize_t size = ::lgetxattr(name.constData(), Access, bytes.data(), size_t(bytes.size()));
    if (size < 0)
        return errno == ENODATA ? QByteArray() : QByteArray("<unreadable>");
    bytes.truncate(size);
    return bytes;
}

// As getfacl writes them, on one line: "user::rw-,user:33:r--,group::r--,mask::rw-,other::r--".
inline QString text(const QByteArray &bytes)
{
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0)
        return QString::fromLatin1(bytes);
    QStringList entries;
    for (qsizetype at = 4; at < bytes.size(); at += 8) {
        const auto tag = qFromLittleEndian<quint16>(bytes.constData() + at);
        const auto permissions = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
        const auto id = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const QString who = tag == User ? QStringLiteral("user:%1").arg(id)
            : tag == Group              ? QStringLiteral("group:%1").arg(id)
            : tag == UserObj            ? QStringLiteral("user:")
            : tag == GroupObj           ? QStringLiteral("group:")
            : tag == Mask               ? QStringLiteral("mask:")
                                        : QStringLiteral("other:");
        entries.append(who + u':' + QLatin1Char(permissions & 4 ? 'r' : '-')
                       + QLatin1Char(permissions & 2 ? 'w' : '-')
                       + QLatin1Char(permissions & 1 ? 'x' : '-'));
    }
    return entries.join(u',');
}

} // namespace acls
