#pragma once

#include "shared/DiskError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <functional>
#include <vector>

// The commit record's text: the moves of a commit, written so that a record cut off or not
// ours is refused when read back.
namespace host {

// One staged file and the name it goes to, both plain names in the folder.
struct CommitMove
{
    QByteArray staged;
    QByteArray target;
    bool operator==(const CommitMove &) const = default;
};
using OwnName = std::function<bool(QStringView name)>;

QByteArray commitRecordText(const std::vector<CommitMove> &moves);
// The largest record of a gallery the program builds (shared::MaxGalleryPages pages, staged
// as a staging names them), for the record's writer and its reader alike.
qint64 maxCommitRecordBytes();
// The moves a record lists, in order; refused when not whole, or naming anything but staged
// files (isUnfinishedReplacement) of own names, each once.
shared::Result<std::vector<CommitMove>> readCommitRecordText(QByteArrayView text,
                                                             const OwnName &isOwnName);

} // namespace host
