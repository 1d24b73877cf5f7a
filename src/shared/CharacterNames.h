#pragma once

#include <QString>

namespace shared {

// A character that shows as nothing or breaks the line: a control (C0, DEL, C1) or the
// Unicode line or paragraph separator. Such a character is refused in a gallery name.
bool isInvisibleBreak(char32_t c);
// "U+2028 LINE SEPARATOR", "U+0009 CHARACTER TABULATION": the code, and for those
// isInvisibleBreak() takes the Unicode name (a control's formal alias).
QString characterName(char32_t c);

} // namespace shared
