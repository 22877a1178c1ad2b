/*
 * Sorts a setting's list name by its last path part and by whether it has a slash.
 */
#include "lists/list_naming.h"

#include <optional>

NamedList ResolveListName(std::string_view given, std::string_view folder) {
  const std::size_t slash = given.rfind('/');
  const std::string_view file_name = given.substr(slash == std::string_view::npos ? 0 : slash + 1);
  std::optional<ListId> built_in;
  for (std::size_t k = 0; k < kListCount; ++k) {
    if (ListFileName(static_cast<ListId>(k)) == file_name) {
      built_in = static_cast<ListId>(k);
    }
  }
  if (built_in && slash == std::string_view::npos) {
    return {ListKind::kLookUp, *built_in, std::string(given)};
  }
  // With folder "cfg/", "elfguy.lst" has already gone to the lookup, "own/elfguy.lst" becomes
  // kCounted at "cfg/own/elfguy.lst", and "towns.txt" becomes kPlain at "cfg/towns.txt".
  std::string path = given.starts_with('/') ? std::string(given) : std::string(folder) + std::string(given);
  return {built_in ? ListKind::kCounted : ListKind::kPlain, built_in.value_or(ListId::kLastName), std::move(path)};
}
