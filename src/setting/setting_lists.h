// The lists a setting names, each read once and held by the run's table: plain lists whose
// entries may draw from the setting's named lists, and names made from examples.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_source.h"
#include "lists/plain_list.h"
#include "setting/setting.h"
#include "setting/setting_values.h"

// Reads the lists of one setting into its table as the keys name them.
class SettingLists {
 public:
  // Lists are named relative to the folder of values' setting file.
  SettingLists(const SettingValues& values, Setting& setting, bool for_the_check);

  // The [lists] table: each name a plain list that entries may draw from with {{name}}, read
  // now, every reference checked, none leading back to its own list.
  void ReadNamed(const toml::node& node);

  // The list node names for key: a name of [lists], one of the fourteen by the lookup, a file
  // read now, once, or { made_from = "FILE", order = 3 }.
  ListSource List(const toml::node& node, std::string_view key);

 private:
  // One {{name}} of an entry, where it is written.
  struct Reference {
    std::size_t from;  // the held list it is in
    std::string to;
    std::size_t line;
    std::size_t column;
  };

  // A plain list at path, read for node's key.
  std::size_t ReadPlain(const toml::node& node, std::string_view key, const std::string& path, std::string bytes);

  // The entries' templates, weights and rolls of the plain list at place; no_marks when its
  // bytes hold no template mark at all.
  void ReadTemplates(std::size_t place, const std::vector<PlainEntry>& entries, bool no_marks, std::string&& bytes);

  // A list of names made from the examples of a plain list.
  ListSource MadeFrom(const toml::node& node, std::string_view key);

  // Refuses a reference that leads back to its own list, or that nests deeper than 8.
  void CheckReferences() const;

  // Refuses what is wrong at line and column of the list at path.
  [[noreturn]] static void RefuseInList(const std::string& path, std::size_t line, std::size_t column,
                                        const std::string& what);

  const SettingValues& values_;
  Setting& setting_;
  bool for_the_check_;                   // a plain list's own mistakes are left to --check-lists
  std::string folder_;                   // the setting's, with its '/', or "" for the current folder
  std::vector<std::string> names_;       // the [lists] names
  std::vector<Reference> references_;    // every {{name}} read
  std::vector<std::string_view> texts_;  // a plain list's entry texts, while it is read
};
