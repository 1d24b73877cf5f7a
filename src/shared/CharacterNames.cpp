/*
 * Names the characters that show as nothing or break a line, and writes any character as its code.
 * Both public functions rest on nameOf(), so whatever counts as an invisible break also has a name
 * to show in a message.
 */
#include "shared/CharacterNames.h"

#include <array>

namespace shared {
namespace {
// The controls' names, as Unicode's formal aliases give them.
// clang-format off
constexpr std::array<const char *, 32> C0 {
    "NULL", "START OF HEADING", "START OF TEXT", "END OF TEXT", "END OF TRANSMISSION", "ENQUIRY",
    "ACKNOWLEDGE", "ALERT", "BACKSPACE", "CHARACTER TABULATION", "LINE FEED", "LINE TABULATION",
    "FORM FEED", "CARRIAGE RETURN", "SHIFT OUT", "SHIFT IN", "DATA LINK ESCAPE",
    "DEVICE CONTROL ONE", "DEVICE CONTROL TWO", "DEVICE CONTROL THREE", "DEVICE CONTROL FOUR",
    "NEGATIVE ACKNOWLEDGE", "SYNCHRONOUS IDLE", "END OF TRANSMISSION BLOCK", "CANCEL",
    "END OF MEDIUM", "SUBSTITUTE", "ESCAPE", "INFORMATION SEPARATOR FOUR",
    "INFORMATION SEPARATOR THREE", "INFORMATION SEPARATOR TWO", "INFORMATION SEPARATOR ONE",
};

// Ordered by code from 0x80 and indexed by position: 0x85 is entry 5, "NEXT LINE". An entry moved
// or left out would misname those after it.
constexpr std::array<const char *, 32> C1 {
    "PADDING CHARACTER", "HIGH OCTET PRESET", "BREAK PERMITTED HERE", "NO BREAK HERE", "INDEX",
    "NEXT LINE", "START OF SELECTED AREA", "END OF SELECTED AREA", "CHARACTER TABULATION SET",
    "CHARACTER TABULATION WITH JUSTIFICATION", "LINE TABULATION SET", "PARTIAL LINE FORWARD",
    "PARTIAL LINE BACKWARD", "REVERSE LINE FEED", "SINGLE SHIFT TWO", "SINGLE SHIFT THREE",
    "DEVICE CONTROL STRING", "PRIVATE USE ONE", "PRIVATE USE TWO", "SET TRANSMIT STATE",
    "CANCEL CHARACTER", "MESSAGE WAITING", "START OF GUARDED AREA", "END OF GUARDED AREA",
    "START OF STRING", "SINGLE GRAPHIC CHARACTER INTRODUCER", "SINGLE CHARACTER INTRODUCER",
    "CONTROL SEQUENCE INTRODUCER", "STRING TERMINATOR", "OPERATING SYSTEM COMMAND",
    "PRIVACY MESSAGE", "APPLICATION PROGRAM COMMAND",
};
// clang-format on

const char *nameOf(char32_t c)
{
    // char32_t is unsigned, so one comparison keeps the index within the 32 entries: 0x09 gives
    // entry 9, "CHARACTER TABULATION".
    if (c < 0x20)
        return C0[c];
    if (c == 0x7f)
        return "DELETE";
    if (c >= 0x80 && c < 0xa0)
        return C1[c - 0x80];
    if (c == 0x2028)
        return "LINE SEPARATOR";
    if (c == 0x2029)
        return "PARAGRAPH SEPARATOR";
    // Null is the answer for every other character, and isInvisibleBreak() relies on it.
    return nullptr;
}
} // namespace

bool isInvisibleBreak(char32_t c)
{
    return nameOf(c) != nullptr;
}

QString characterName(char32_t c)
{
    // Four digits at least, padded with zeros: 0x9f becomes "U+009F", while a longer code such as
    // 0x1f600 keeps all its digits, "U+1F600".
    QString code = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    if (const char *name = nameOf(c))
        code += QLatin1Char(' ') + QLatin1String(name);
    return code;
}

} // namespace shared
