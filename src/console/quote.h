// Outside text (an argument, a path, a list entry) as every message shows it: nothing of it
// can act on a terminal, and a long one is cut.
#pragma once

#include <climits>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The columns of an entry or an argument a message shows before it cuts the rest to "…".
inline constexpr std::size_t kQuoteColumns = 60;

// The columns of a path a message shows: all of any path the system can open.
inline constexpr std::size_t kQuotePathColumns = PATH_MAX;

// The columns text takes on a terminal: a control or a byte that is not UTF-8 one (it shows as
// '?'), a combining mark none, a wide character two.
std::size_t ScreenColumns(std::string_view text);

// text as a message shows it: each byte of a control (IsControlCharacter's) or of ill-formed UTF-8 as a
// backslash and three octal digits (\033), a backslash doubled, the rest as it is; cut at a
// character to at most columns columns, "…" included, when it would take more.
std::string Quote(std::string_view text, std::size_t columns = kQuoteColumns);

// Quote into out, for the failure path, which allocates nothing; stops where out is full.
// Returns the bytes written.
std::size_t QuoteInto(std::string_view text, std::span<char> out, std::size_t columns);

// Quote in single quotes, where a message sets the text apart from its own words.
std::string Quoted(std::string_view text, std::size_t columns = kQuoteColumns);
