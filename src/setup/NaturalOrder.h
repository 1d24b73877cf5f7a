#pragma once

#include "host/FileSystem.h"

#include <vector>

namespace setup {

// The entries kept (positions in listing) in the natural order the lists show: letter case
// ignored, digit runs by value, ties by bytes, in every locale alike. A byte that is not UTF-8
// sorts after every character, such bytes by value. Sorted on raw bytes: no ASCII name decoded.
std::vector<qsizetype> inNaturalOrder(const host::FolderListing &listing,
                                      const std::vector<qsizetype> &kept);

} // namespace setup
