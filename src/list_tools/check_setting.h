// --check-lists for a setting: where each list it names beyond the fourteen is read from, and
// what in it is wrong.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "lists/list_names.h"
#include "lists/list_naming.h"

struct Table;

// What the check needs of a setting, handed down by main.
struct CheckedSetting {
  std::string path;  // as a report shows it
  std::string name;
  std::span<const ListFile> lists;  // the lists it reads from files of its own, as read
  std::vector<ListId> looked_up;    // the fourteen it draws from through the lookup
};

// The setting's part of the report; adds to with_problems the lists that have one, and to
// lists the lists it checked. table is the setting's: its lists' names, and which are examples
// names are made from.
std::string SettingReport(const Table& table, const CheckedSetting& setting, std::size_t& lists,
                          std::size_t& with_problems);
