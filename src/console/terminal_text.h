// List text made safe for a terminal: no byte of it can act as a control there.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// Copies text into out with every control character (as IsControlCharacter tells, and the
// bytes 0x80 to 0x9F outside a UTF-8 character) replaced by one '?'; everything else as it
// is. out holds at least text.size() bytes and may be text's own storage; returns the bytes
// written, never more than text.size().
std::size_t TerminalSafeText(std::string_view text, std::span<char> out);

// True when one well-formed UTF-8 character, as Utf8CharLength measures it, is a control that
// a terminal acts on: C0 (U+0000 to U+001F), DEL, C1 (U+0080 to U+009F), a bidi control
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) or the line and paragraph
// separators U+2028 and U+2029.
bool IsControlCharacter(std::string_view character);
