// One run's picks: the fourteen files by the lookup, and the lists its table holds in memory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dice/roll.h"
#include "lists/entry_template.h"
#include "lists/list_cache.h"
#include "lists/list_draw.h"
#include "lists/list_source.h"
#include "lists/name_maker.h"
#include "lists/pick_rule.h"
#include "lists/read_list.h"
#include "lists/weighted_draw.h"

// A {{roll}} of a held list's entries, compiled when the list was read.
struct HeldRoll {
  std::string text;
  DiceRoll roll;
};

// A list a run's table holds: read whole when the run started.
struct HeldList {
  std::string path;  // where it was read from
  std::string name;  // its name among the setting's [lists], or ""
  ReadList read;
  std::vector<std::uint16_t> weights;    // each entry's, when one is not 1; else none
  std::vector<EntryTemplate> templates;  // each entry's, when one draws from elsewhere; else none
  std::vector<HeldRoll> rolls;           // the rolls its templates name
  std::optional<NameMaker> maker;        // each draw a name made from the entries as examples
};

// A pick from a list whose entries draw from plain lists, made but for the entries of its
// references: their lines drawn, and where each goes in the text of the rest.
struct DrawnExpansion {
  static constexpr std::size_t kMostReferences = 8;
  std::array<DrawnLine, kMostReferences> lines;
  std::array<std::uint8_t, kMostReferences> at;  // the rest's bytes before each entry
  std::size_t count;
  bool whole;  // the drawn line's own entry, which lines[0] names, taken as it is
};

// Draws entries for one run, each list with or without repeats.
class ListPicker {
 public:
  // How a pick reads the fourteen files: afresh each time, as the table does, or once, as a
  // prep run does.
  enum class Lookups : std::uint8_t { kAfresh, kReadOnce };

  // held lives as long as the picker.
  ListPicker(std::span<const HeldList> held, bool no_repeats, Lookups lookups);

  // Draws one entry of source into entry. drawn, when given, is called with it before a file
  // is closed; watcher, when given, is told before one of the fourteen is first read once.
  void Pick(const ListSource& source, Entry& entry, void (*drawn)(const Entry&) = nullptr,
            ListReadWatcher* watcher = nullptr);

  // The one draw of a pick of source made now, into drawn, its entry to be taken later with
  // TakeEntry, so that a batch of picks waits on memory together; false, and no draw, for a list
  // that is read afresh, or whose entries draw from other lists or are made, which Pick takes
  // at once.
  bool DrawOnly(const ListSource& source, DrawnLine& drawn, ListReadWatcher* watcher = nullptr);

  // Every draw of a pick of source made now, in Pick's order: for a held list whose entries
  // draw from others, entry set to the text around their references and drawn to the lines
  // whose entries TakeExpansion puts in it, so that those wait on memory with a batch's; an
  // entry this cannot leave so is made whole at once (none left to take). False, and no draw,
  // for any other list.
  bool DrawExpansion(const ListSource& source, Entry& entry, DrawnExpansion& drawn);

  // Takes the entries drawn left to put into entry.
  static void TakeExpansion(const DrawnExpansion& drawn, Entry& entry);

 private:
  class Expansion;
  class Deferral;

  // The line of a pick from the held list at place: its weighted draw or its plain one.
  std::uint16_t DrawHeldLine(std::size_t place);

  // The pick's own draw from the held list at place, then its references' draws, left to right
  // and depth first.
  void PickHeld(std::size_t place, Entry& entry);

  std::span<const HeldList> held_;
  LineDraws draws_;
  bool no_repeats_;
  std::vector<std::optional<WeightedDraw>> weighted_;  // by held list, for those with weights
  // By held list: its entries draw only from plain held lists, at most kMostReferences of them,
  // and their own text is ASCII, so that a cut falls where it would in Pick's expansion.
  std::vector<bool> deferrable_;
  Lookups lookups_;
  ListCache cache_;
};
