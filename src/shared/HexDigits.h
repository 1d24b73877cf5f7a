#pragma once

#include <array>

namespace shared {

// The hexadecimal digits by value, upper case: for \xHH in names and values, %HH in paths.
inline constexpr char HexDigits[] = "0123456789ABCDEF";

// The byte written "\xHH", as names show it and setting values keep it.
inline constexpr std::array<char, 4> escapedByte(unsigned char byte)
{
    return {'\\', 'x', HexDigits[byte >> 4], HexDigits[byte & 0x0F]};
}

} // namespace shared
