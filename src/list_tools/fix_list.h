// --fix-list: a list file rewritten so that it reads as its lines show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a list's bytes become: a count line and the entries, trimmed, each ended by CR LF.
struct MendedList {
  std::string bytes;  // the new file; empty when it is to be left as it is
  std::size_t entries = 0;
  std::string refused;               // why the file is left as it is, when it is
  std::vector<std::string> changes;  // what the mend changed, for the report
};

// The mended form of a list's bytes: lines end at CR LF, LF, CR or (as a run reads them)
// Ctrl-Z; a first line that is a count is dropped, empty and blank lines too; the rest trimmed
// of blanks and zero bytes, counted and joined. A line a run would split is refused.
MendedList MendList(std::string_view bytes);

// The mended form of a plain list's bytes, by the plain lists' rules: a byte order mark, a
// final Ctrl-Z and zero bytes dropped, blanks trimmed at line ends, every line ended as the
// first is (LF or CR LF; a lone CR made one), comments and blank lines kept, and a first line
// dropped that is only the count of the entries after it. Never refused; no count is added.
MendedList MendPlainList(std::string_view bytes);

// What the setting in use says of the files to mend: which it reads as plain lists.
struct FixSetting {
  std::string path;                // the setting file found; empty when there is none
  std::string refused;             // why it could not be read; empty when it was
  std::vector<std::string> plain;  // the plain lists it reads, as it names them
};

// Mends each file in place, keeping the old one as FILE~, and reports on standard output
// what it did and what is left to do by hand; returns 0 when every file is now in shape. A
// plain list of setting is mended as a plain list; a file not named as one of the fourteen
// is left when setting could not be read.
int FixLists(const std::vector<std::string>& files, const FixSetting& setting = {});
