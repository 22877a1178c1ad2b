// UTF-8 as the program reads list text and arguments: one well-formed character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A UTF-8 byte order mark, as some editors put at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Ctrl-Z, the old end-of-file mark of a text file: the list reader ends a line at it, and the
// failure dump ends with it.
inline constexpr char kCtrlZ = '\x1a';

// The bytes of the well-formed UTF-8 character at the start of text, or 0 when none starts
// there (overlong forms, surrogates and code points past U+10FFFF are none).
std::size_t Utf8CharLength(std::string_view text);

// For text that starts with no well-formed character: the bytes of its maximal ill-formed
// subpart, at least 1, each of which becomes one U+FFFD.
std::size_t Utf8IllFormedLength(std::string_view text);

// The code point of one well-formed character, as Utf8CharLength measured it.
std::uint32_t Utf8CodePoint(std::string_view character);

// The characters text holds, as a column counts them: each well-formed character one, and each
// byte that starts none one too.
std::size_t Utf8Characters(std::string_view text);
