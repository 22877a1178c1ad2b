#include "setting/setting_lists.h"

#include <algorithm>

#include "console/quote.h"
#include "lists/list_naming.h"
#include "lists/plain_list.h"
#include "lists/text_file.h"

namespace {

// A file in the fourteen lists' format, read by their reader from the bytes read whole.
ReadList ReadCountedBytes(std::string_view bytes) {
  const TextFile file = OpenTextBytes(bytes);
  ReadList read = ReadCountedList(file);
  CloseTextFile(file);
  return read;
}

}  // namespace

SettingLists::SettingLists(const SettingValues& values, Setting& setting, bool for_the_check)
    : values_(values), setting_(setting), for_the_check_(for_the_check) {
  const std::size_t slash = values.Path().rfind('/');
  folder_ = slash == std::string::npos ? std::string() : values.Path().substr(0, slash + 1);
}

ListSource SettingLists::List(const toml::node& node, std::string_view key) {
  const NamedList named = ResolveListName(values_.Text(node, key, 4096, false), folder_);
  if (named.kind == ListKind::kLookUp) {
    std::vector<ListId>& looked_up = setting_.looked_up;
    if (std::find(looked_up.begin(), looked_up.end(), named.built_in) == looked_up.end()) {
      looked_up.push_back(named.built_in);
    }
    return LookedUp(named.built_in);
  }
  std::vector<HeldList>& held = setting_.table.lists;
  for (std::size_t k = 0; k < held.size(); ++k) {
    if (held[k].path == named.path) {
      return Held(k);
    }
  }
  std::string bytes;
  if (const std::string refused = ReadWholeFile(named.path, bytes); !refused.empty()) {
    values_.Refuse(node.source(), Quoted(key) + ": " + Quote(named.path, kQuotePathColumns) + ": " + refused);
  }
  HeldList list{named.path, {}};
  if (named.kind == ListKind::kCounted) {
    list.read = ReadCountedBytes(bytes);
  } else {
    const PlainList plain = ReadPlainList(bytes);
    // --check-lists reports what is wrong in a list, line by line; a run refuses it.
    if (!plain.error.empty() && !for_the_check_ && plain.error_line == 0) {
      values_.Refuse(node.source(), Quoted(key) + ": " + Quote(named.path, kQuotePathColumns) + ": " + plain.error);
    }
    if (!plain.error.empty() && !for_the_check_) {
      throw SettingMistake{Quote(named.path, kQuotePathColumns) + ":" + std::to_string(plain.error_line) + ":" +
                           std::to_string(plain.error_column) + ": " + plain.error};
    }
    std::vector<std::string_view> entries;
    entries.reserve(plain.entries.size());
    for (const PlainEntry& entry : plain.entries) {
      entries.push_back(entry.text);
    }
    list.read = ListOfEntries(entries);
  }
  // The bytes stay only for the check: a run draws from the entries alone.
  if (for_the_check_) {
    setting_.files.push_back({named.path, named.kind == ListKind::kPlain, std::move(bytes)});
  }
  held.push_back(std::move(list));
  return Held(held.size() - 1);
}
