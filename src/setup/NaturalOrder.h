#pragma once

#include "host/FileSystem.h"

#include <vector>

namespace setup {

// Natural order, in which the picture and folder lists are shown: letter case ignored, runs
// of digits compared by value, ties broken by byte order. The same on every machine,
// whatever its locale. A byte that is not UTF-8 sorts after every character, and such bytes
// among themselves by value.
//
// The entries kept (their positions in listing) in natural order of their names, sorted by
// their raw bytes: no ASCII name is decoded.
std::vector<qsizetype> inNaturalOrder(const host::FolderListing &listing,
                                      const std::vector<qsizetype> &kept);

} // namespace setup
