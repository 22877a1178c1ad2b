#include <string>

#include "generator/table.h"
#include "lists/list_names.h"
#include "setting/setting.h"

namespace {

constexpr std::string_view kHead =
    "# A folkforge setting: the built-in nine choices, written out to be copied and changed.\n"
    "# Put it in ./folkforge.toml or ~/.config/folkforge/folkforge.toml, or name it with\n"
    "# --setting FILE. As it stands it makes exactly the sheets of the program without one.\n"
    "\n"
    "# name = \"Saltmarsh\"     # named by --check-lists and in the --log heading\n"
    "# repeats = false        # as --no-repeats: no entry of a list again before all were drawn\n"
    "\n"
    "# Each [[choice]] is a row of the menu, 1 to 9 in this order.\n"
    "#   word         its CHOICE word on the command line: a-z, 0-9 and '-'\n"
    "#   label        the menu's text after \"N. \"\n"
    "#   race, sex    the sheet's RACE and SEX\n"
    "#   last_names, first_names\n"
    "#                lists: one of the fourteen .lst names is looked for as without a\n"
    "#                setting; any other file, relative to this file's folder, is a plain\n"
    "#                list: one entry a line, blank lines and lines starting with # skipped\n"
    "#   dice         six-sided dice for each of the eight attributes, 1 to 10\n"
    "#   height       12 x feet + a draw from 0 to range - 1 inches\n"
    "#   weight       base + a draw from 0 to range - 1 pounds\n"
    "#   bonus        added to attributes after all rolls, 0 to 20\n"
    "#   drawn        true: each dice count and both ranges are the top of a draw from 1\n"
    "#   share        its weight when CHOICE any draws a row (default 1; 0: never)\n"
    "#   use          instead of all of the above: a built-in choice's word, such as\n"
    "#                use = \"male-elf\"; keys beside it change what they name\n";

constexpr std::string_view kTail =
    "\n"
    "# Extra sheet lines, after PERSONALITY, drawn in this order after the rest of the sheet\n"
    "# (at most 8): a label and either a list or a roll of dice, NdS, NdS+M or NdS-M.\n"
    "#\n"
    "# [[line]]\n"
    "# label = \"OCCUPATION\"\n"
    "# list = \"lists/occupations.txt\"\n"
    "# choices = [\"male-human\", \"female-human\"]   # only for these (default: every choice)\n"
    "#\n"
    "# [[line]]\n"
    "# label = \"AGE\"\n"
    "# roll = \"2d6+16\"\n";

// A TOML basic string of text.
std::string TomlText(std::string_view text) {
  std::string quoted = "\"";
  for (const char ch : text) {
    if (ch == '"' || ch == '\\') {
      quoted += '\\';
    }
    quoted += ch;
  }
  return quoted + "\"";
}

template <class Value>
std::string Attributes(const Table& table, const std::array<Value, kMaxAttributes>& values, bool all) {
  std::string text = "{";
  bool first = true;
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    if (!all && values[a] == 0) {
      continue;
    }
    text += first ? " " : ", ";
    text += table.attributes[a] + " = " + std::to_string(values[a]);
    first = false;
  }
  return text + " }";
}

}  // namespace

std::string PrintedSetting() {
  std::string text(kHead);
  const Table& table = BuiltInTable();
  for (const Choice& choice : table.rows) {
    const RaceProfile& profile = choice.profile;
    text += "\n[[choice]]\n";
    text += "word = " + TomlText(choice.word) + "\n";
    text += "label = " + TomlText(choice.label) + "\n";
    text += "race = " + TomlText(choice.race) + "\n";
    text += "sex = " + TomlText(choice.sex) + "\n";
    text += "last_names = " + TomlText(ListFileName(choice.last_names.built_in)) + "\n";
    text += "first_names = " + TomlText(ListFileName(choice.first_names.built_in)) + "\n";
    text += "dice = " + Attributes(table, profile.dice, true) + "\n";
    text += "height = { feet = " + std::to_string(profile.height_base_feet) +
            ", range = " + std::to_string(profile.height_range_inches) + " }\n";
    text += "weight = { base = " + std::to_string(profile.weight_base_pounds) +
            ", range = " + std::to_string(profile.weight_range_pounds) + " }\n";
    if (Attributes(table, choice.bonus, false) != "{ }") {
      text += "bonus = " + Attributes(table, choice.bonus, false) + "\n";
    }
    if (choice.drawn) {
      text += "drawn = true   # the dice and ranges above are the tops of draws from 1\n";
    }
    text += "share = " + std::to_string(choice.share) + "\n";
  }
  text += kTail;
  return text;
}
