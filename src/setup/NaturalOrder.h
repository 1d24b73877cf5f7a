#pragma once

#include "host/FileSystem.h"

#include <vector>

namespace setup {

// The entries kept (positions in listing) in natural order: case ignored, digit runs by value,
// ties by bytes, in every locale alike; a byte that is not UTF-8 after every character.
std::vector<qsizetype> inNaturalOrder(const host::FolderListing &listing,
                                      const std::vector<qsizetype> &kept);

} // namespace setup
