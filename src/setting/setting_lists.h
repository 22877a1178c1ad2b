// The lists a setting names, each read once and held by the run's table.
#pragma once

#include <toml++/toml.h>

#include <string>
#include <string_view>

#include "lists/list_source.h"
#include "setting/setting.h"
#include "setting/setting_values.h"

// Reads the lists of one setting into its table as the keys name them.
class SettingLists {
 public:
  // Lists are named relative to the folder of values' setting file.
  SettingLists(const SettingValues& values, Setting& setting, bool for_the_check);

  // The list node names for key: one of the fourteen by the lookup, else a file read now, once.
  ListSource List(const toml::node& node, std::string_view key);

 private:
  const SettingValues& values_;
  Setting& setting_;
  bool for_the_check_;  // a plain list's own mistakes are left to --check-lists
  std::string folder_;  // the setting's, with its '/', or "" for the current folder
};
