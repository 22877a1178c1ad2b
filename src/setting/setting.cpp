#include "setting/setting.h"

#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "console/quote.h"
#include "lists/text_file.h"
#include "setting/setting_lines.h"
#include "setting/setting_lists.h"
#include "setting/setting_rows.h"
#include "setting/setting_values.h"

namespace {

constexpr std::string_view kFileName = "folkforge.toml";

// The whole document: its own keys, then the rows, then the lines that name the rows.
void ReadDocument(const toml::table& document, const SettingValues& values, SettingLists& lists, Setting& setting) {
  values.CheckKeys(document, {"name", "repeats", "choice", "line"});
  if (const toml::node* name = document.get("name")) {
    setting.name = values.Text(*name, "name", 60, false);
  }
  if (const toml::node* repeats = document.get("repeats")) {
    setting.table.repeats = values.Flag(*repeats, "repeats");
  }
  Table& table = setting.table;
  table.attributes = BuiltInTable().attributes;
  ReadChoices(document.get("choice"), values, lists, table);
  ReadSheetLines(document.get("line"), values, lists, table);
  FinishTable(table);
}

}  // namespace

std::optional<std::string> FindSettingFile() {
  std::vector<std::string> candidates{std::string(kFileName)};
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && *config_home == '/') {
    candidates.push_back(std::string(config_home) + "/folkforge/" + std::string(kFileName));
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    candidates.push_back(std::string(home) + "/.config/folkforge/" + std::string(kFileName));
  }
  for (const std::string& candidate : candidates) {
    struct stat info {};
    // Anything by the name counts, so that a setting that cannot be read is reported, not passed
    // over; only one that is not there, or a folder that cannot be searched, sends the search on.
    if (stat(candidate.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR && errno != EACCES)) {
      return candidate;
    }
    if (errno == EACCES && access(candidate.c_str(), F_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::string ReadSetting(const std::string& path, Setting& setting, bool for_the_check) {
  setting = Setting{};
  setting.path = path;
  std::string bytes;
  if (const std::string refused = ReadWholeFile(path, bytes); !refused.empty()) {
    return Quote(path, kQuotePathColumns) + ": " + refused;
  }
  try {
    const toml::table document = toml::parse(bytes, path);
    const SettingValues values(path);
    SettingLists lists(values, setting, for_the_check);
    ReadDocument(document, values, lists, setting);
  } catch (const toml::parse_error& error) {
    const toml::source_region& where = error.source();
    return Quote(path, kQuotePathColumns) + ":" + std::to_string(where.begin.line) + ":" +
           std::to_string(where.begin.column) + ": " + std::string(error.description());
  } catch (const SettingMistake& mistake) {
    return mistake.text;
  }
  return {};
}

std::string SettingHeadingName(const Setting& setting) {
  std::string path = setting.path;
  if (!path.empty() && path.front() != '/') {
    std::array<char, 4096> folder{};
    if (getcwd(folder.data(), folder.size()) != nullptr) {
      path = std::string(folder.data()) + "/" + path;
    }
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') {
    std::string_view base(home);
    while (base.size() > 1 && base.back() == '/') {
      base.remove_suffix(1);
    }
    if (path.starts_with(base) && path.size() > base.size() && path[base.size()] == '/') {
      path = "~" + path.substr(base.size());
    }
  }
  // Cut where it is very long: a heading goes out in one write with a sheet, in a fixed buffer.
  constexpr std::size_t kHeadingPathColumns = 400;
  path = Quote(path, kHeadingPathColumns);
  return setting.name.empty() ? path : path + " (" + Quote(setting.name) + ")";
}
