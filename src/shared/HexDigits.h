#pragma once

namespace shared {

// The hexadecimal digits by value, in upper case: bytes shown as \xHH in names, escaped in
// setting values and as %HH in web paths are all written with these.
inline constexpr char HexDigits[] = "0123456789ABCDEF";

} // namespace shared
