// --check-lists for a setting: where each list it names beyond the fourteen is read from, and
// what in it is wrong.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lists/list_names.h"

struct Table;

// What the check needs of a setting, handed down by main.
struct CheckedSetting {
  // One list the setting reads from a file of its own.
  struct List {
    std::string path;
    bool plain;  // else in the fourteen lists' format
    std::string bytes;
    bool missing = false;  // not there: nothing was read
    std::string unread;    // why it could not be read, when it is there but was not
  };
  std::string path;  // as a report shows it
  std::string name;
  std::vector<List> lists;
  std::vector<ListId> looked_up;  // the fourteen it draws from through the lookup
};

// The setting's part of the report; adds to with_problems the lists that have one, and to
// lists the lists it checked. table is the setting's: its lists' names, and which are examples
// names are made from.
std::string SettingReport(const Table& table, const CheckedSetting& setting, std::size_t& lists,
                          std::size_t& with_problems);
