// What a list named in a setting is: one of the fourteen by the lookup, a file in their
// format, or a plain list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lists/list_names.h"

// How a named list is read.
enum class ListKind : std::uint8_t {
  kLookUp,   // one of the fourteen file names, bare: through the lookup, each pick afresh
  kCounted,  // one of the fourteen file names with a folder: that file, in their format
  kPlain,    // any other file: one entry a line
};

// A list as a setting names it.
struct NamedList {
  ListKind kind;
  ListId built_in;   // kLookUp
  std::string path;  // kCounted and kPlain: the name joined to folder, unless it starts with '/'
};

// One list a setting reads from a file of its own, its bytes kept for the list tools.
struct ListFile {
  std::string path;
  bool plain;  // else in the fourteen lists' format
  std::string bytes;
  bool missing = false;  // not there: nothing was read
  std::string unread;    // why it could not be read, when it is there but was not
};

// The list that given names in a setting whose folder (with its '/', or "") is folder.
NamedList ResolveListName(std::string_view given, std::string_view folder);
