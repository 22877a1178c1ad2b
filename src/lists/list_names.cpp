/*
 * Turns a list id into its file name by using the id's value as the table index. Moving an id
 * therefore means moving its name.
 */
#include "lists/list_names.h"

#include <array>

namespace {

// In ListId order.
constexpr std::array<std::string_view, kListCount> kListFileNames{
    "lastname.lst", "guyname.lst",  "girlname.lst", "elflast.lst", "elfguy.lst",   "elfgirl.lst", "dwrflast.lst",
    "dwrfguy.lst",  "dwrfgirl.lst", "wolflast.lst", "wolfguy.lst", "wolfgirl.lst", "dbnames.lst", "persnlty.lst"};

}  // namespace

std::string_view ListFileName(ListId list) { return kListFileNames.at(static_cast<std::size_t>(list)); }
