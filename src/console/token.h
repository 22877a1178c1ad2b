// Tokens: the separators and the number rule shared by the keyboard and the list files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The longest token that is ever taken or converted.
inline constexpr std::size_t kTokenCapacity = 80;

// True for tab, line feed, carriage return, Ctrl-Z and space.
bool IsSeparator(unsigned char ch);

// Turns a token into a signed 16-bit number; every token yields one, nothing is an error.
std::int16_t ParseInteger(std::string_view token);
