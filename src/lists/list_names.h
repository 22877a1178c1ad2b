// The fourteen list files of the built-in choices, each by an id and its file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// One id per list file the built-in choices read.
enum class ListId : std::uint8_t {
  kLastName,
  kGuyName,
  kGirlName,
  kElfLast,
  kElfGuy,
  kElfGirl,
  kDwarfLast,
  kDwarfGuy,
  kDwarfGirl,
  kWolfLast,
  kWolfGuy,
  kWolfGirl,
  kDBeeNames,
  kPersonality,  // the last: the count follows from it
};

// How many list files there are.
inline constexpr std::size_t kListCount = static_cast<std::size_t>(ListId::kPersonality) + 1;

// The file name of a list, as it lies in a list folder.
std::string_view ListFileName(ListId list);
