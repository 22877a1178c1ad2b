// Text file reader: list files opened by name, read as a count and then lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Handle of an open list file.
using TextFile = int;

// One character of a file, and whether the end of the file was reached instead.
struct FileChar {
  unsigned char ch;
  bool end;
};

// Opens an existing file for reading; the name is cut at its first zero and to 64 characters.
// Does not return when the file cannot be opened.
TextFile OpenTextFile(std::string_view name);

// The next character; at the end of the file Ctrl-Z with the end flag, for ever.
FileChar ReadFileChar(TextFile file);

// Skips separators, then takes a token up to the separator after it, which is consumed.
// Zero-terminated unless it fills the array.
void ReadFileToken(TextFile file, std::span<char> token);

// The number that the next token gives; 0 for an empty one.
std::int16_t ReadFileInteger(TextFile file);

// The next line up to CR, Ctrl-Z or the end of the file, line feeds dropped; a line that
// fills the array has no zero and leaves its rest for the next read.
void ReadFileLine(TextFile file, std::span<char> line);

// Opens text held in memory as a file the reader reads like any other, so that the list tools
// judge a list by the very reading a run gives it. bytes must outlive the handle.
TextFile OpenTextBytes(std::string_view bytes);

// How many of the file's bytes the reading has taken so far.
std::size_t TextFileOffset(TextFile file);

// The most bytes of a file that is read whole (a list the tools judge, a setting and its
// lists): far more than kMaxListCount entries of a sheet's width take, and little enough to
// hold in memory.
inline constexpr std::size_t kMaxListBytes = std::size_t{16} << 20U;

// Reads the rest of an open file onto the end of bytes; 0, the errno of the read that failed,
// or EFBIG when the file holds more than kMaxListBytes.
int ReadRest(int fd, std::string& bytes);

// Reads the regular file at path whole into bytes; "" or why it cannot be read: the system's
// reason, "is a folder, not a file", "is not a regular file" or "is larger than 16 MiB".
std::string ReadWholeFile(const std::string& path, std::string& bytes);

// Closes the file. Does not return when the close fails.
void CloseTextFile(TextFile file);
