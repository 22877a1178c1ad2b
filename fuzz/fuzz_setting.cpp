// A setting file of arbitrary bytes, and a plain list of them. The setting is read and either
// refused with a message that names its place and shows no control, or read into rows and lines within their
// limits; the plain list gives entries that are trimmed, within the limits and never comments,
// and its check counts them as the reader does.
//
// Input: byte 0 even: the rest is a setting file; odd: the rest is a plain list.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/terminal_text.h"
#include "console/utf8.h"
#include "dice/roll.h"
#include "list_tools/list_text.h"
#include "lists/plain_list.h"
#include "require.h"
#include "setting/setting.h"

namespace {

constexpr const char* kSubject = "setting";

void CheckSetting(std::string_view bytes) {
  static const int fd = memfd_create("folkforge.toml", 0);
  Require(fd >= 0, kSubject, 0, "no memory file");
  Require(ftruncate(fd, 0) == 0 && pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()),
          kSubject, 0, "the memory file was not written");
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Setting setting;
  const std::string refused = ReadSetting(path, setting);
  if (!refused.empty()) {
    Require(refused.starts_with(path + ":") || refused.starts_with("/proc/self/fd/"), kSubject, 1,
            "a refusal that names no file");
    for (std::size_t k = 0; k < refused.size();) {
      const std::size_t length = Utf8CharLength(std::string_view(refused).substr(k));
      Require(length != 0 && !IsControlCharacter(std::string_view(refused).substr(k, length)), kSubject, 9,
              "a refusal that shows a control or a byte that is not UTF-8");
      k += length;
    }
    return;
  }
  const Table& table = setting.table;
  Require(!table.rows.empty() && table.rows.size() <= kMaxChoices, kSubject, 2, "rows out of their range");
  Require(table.lines.size() <= kMaxSheetLines, kSubject, 3, "too many lines");
  const auto drawable = [&table](const ListSource& list) {
    return list.kind == ListSource::Kind::kLookUp || list.held < table.lists.size();
  };
  std::uint32_t shares = 0;
  for (const Choice& row : table.rows) {
    Require(drawable(row.last_names) && drawable(row.first_names) && drawable(row.personality), kSubject, 4,
            "a row's list is no list of the setting");
    for (const SexChoice& sex : row.sexes) {
      Require(drawable(sex.first_names), kSubject, 4, "a sex's list is no list of the setting");
    }
    for (std::size_t a = 0; a < table.attributes.size(); ++a) {
      // Each attribute by its own roll, within what a sheet shows, or by the nine's dice.
      const bool rolled = row.rolls[a] && RangeOfRoll(*row.rolls[a]).low + row.bonus[a] >= 0 &&
                          RangeOfRoll(*row.rolls[a]).high + row.bonus[a] <= 9999;
      const bool diced = !row.rolls[a] && row.profile.dice[a] >= 1 && row.profile.dice[a] <= 10;
      Require((rolled || diced) && row.bonus[a] >= -20 && row.bonus[a] <= 20, kSubject, 5,
              "an attribute's roll or bonus out of range");
    }
    Require(row.height || row.profile.height_range_inches >= 1, kSubject, 6, "a height range below 1");
    Require(row.weight || row.profile.weight_range_pounds >= 1, kSubject, 6, "a weight range below 1");
    for (std::size_t k = 0; k < table.lines.size(); ++k) {
      const RowLine& line = row.lines[k];
      Require(!line.shown || (table.lines[k].is_roll ? line.roll.has_value() : drawable(line.list)), kSubject, 8,
              "a line that draws from nothing");
    }
    shares += row.share;
  }
  Require(shares <= 65535, kSubject, 7, "the shares overflow a draw");
}

void CheckPlain(std::string_view bytes) {
  const PlainList list = ReadPlainList(bytes);
  for (const PlainEntry& entry : list.entries) {
    Require(!entry.text.empty() && entry.text.size() <= kMaxPlainEntryBytes, kSubject, 10, "an entry's size");
    Require(entry.text.front() != '#', kSubject, 11, "a comment as an entry");
    Require(entry.text.front() != ' ' && entry.text.front() != '\t' && entry.text.back() != ' ' &&
                entry.text.back() != '\t',
            kSubject, 12, "an entry not trimmed");
  }
  Require(list.entries.size() <= kMaxPlainEntries, kSubject, 13, "too many entries");
  const ListJudgement check = JudgePlainList(bytes, "list.txt");
  Require(!list.error.empty() || check.entries == list.entries.size(), kSubject, 14,
          "the check counts other entries than the reader");
  Require(list.error.empty() || !check.problems.empty(), kSubject, 15, "a refused list the check finds in shape");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    CheckSetting(bytes);
  } else {
    CheckPlain(bytes);
  }
  return 0;
}
