#pragma once

#include "shared/FileNames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace shared {

// The picture folder's GIF names, in the file list's order, from 0. A folder may hold
// hundreds of thousands: they are kept as the disk gave them in one block, four bytes a name
// over its own, and decoded (shared/FileNames.h) only when asked for. Copies share them.
class PictureList
{
public:
    PictureList() = default;
    PictureList(std::initializer_list<QString> names)
    {
        for (const QString &name : names)
            append(name);
    }

    // The names one after the other in bytes, each ending where ends says, in order.
    PictureList(QByteArray bytes, QList<quint32> ends)
        : m_bytes(std::move(bytes))
        , m_ends(std::move(ends))
    {
        Q_ASSERT(std::is_sorted(m_ends.cbegin(), m_ends.cend())
                 && (m_ends.isEmpty() ? m_bytes.isEmpty() : m_ends.last() == m_bytes.size()));
    }

    [[nodiscard]] qsizetype size() const { return m_ends.size(); }
    [[nodiscard]] bool isEmpty() const { return m_ends.isEmpty(); }

    // As the disk has it: what the pages write.
    [[nodiscard]] QByteArrayView rawName(qsizetype i) const
    {
        const quint32 start = i == 0 ? 0 : m_ends.at(i - 1);
        return QByteArrayView(m_bytes).sliced(start, m_ends.at(i) - start);
    }
    // The name decoded, made anew at each call.
    [[nodiscard]] QString name(qsizetype i) const { return decodeFileName(rawName(i)); }

    void reserve(qsizetype names) { m_ends.reserve(names); }
    void append(const QString &name)
    {
        m_bytes.append(encodeFileName(name));
        Q_ASSERT(m_bytes.size() <= 0xFFFFFFFF);
        m_ends.append(quint32(m_bytes.size()));
    }
    bool operator==(const PictureList &) const = default;

private:
    QByteArray m_bytes;
    QList<quint32> m_ends; // where each name ends in m_bytes
};

} // namespace shared
