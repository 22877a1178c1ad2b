/*
 * Builds the text of a TOML setting that spells out the built-in table, ready to be copied and
 * changed. PrintedSetting starts from a fixed head of explanations and top-level keys, puts the
 * table's attribute names into it, appends one [[choice]] block per row, and ends with a fixed
 * tail of examples. Values pass through two helpers: one quotes text, the other writes numbers per
 * attribute as an inline table. Nothing is kept between calls, and the finished text is returned,
 * not written out. The key names must stay in step with those the setting reader takes.
 */
#include <string>

#include "generator/table.h"
#include "lists/list_names.h"
#include "setting/setting.h"

namespace {

// The live keys, attributes and hit_points, have to come before the first [[choice]]: TOML gives a
// key that follows a table header to that table. Each piece needs its own newline, or the line
// after it would run on into a comment and be lost.
constexpr std::string_view kHead =
    "# A folkforge setting: the built-in nine choices, written out to be copied and changed.\n"
    "# Put it in ./folkforge.toml or ~/.config/folkforge/folkforge.toml, or name it with\n"
    "# --setting FILE. As it stands it makes exactly the sheets of the program without one.\n"
    "\n"
    "# name = \"Saltmarsh\"     # named by --check-lists and in the --log heading\n"
    "# repeats = false        # as --no-repeats: no entry of a list again before all were drawn\n"
    "# title = \"\"\"...\"\"\"      # the title screen's text: at most 20 lines of 79 columns\n"
    "# heading = \"Choose a people\"   # the menu's heading\n"
    "# personality = \"lists/traits.txt\"   # every row's personality list (a row may name its own)\n"
    "# roll = \"3d6\"           # every attribute's roll where a row gives neither dice nor rolls\n"
    "\n"
    "# The sheet's attributes, 1 to 12, in the order rolled and shown: each a letter, then\n"
    "# letters, digits or '_', at most 6 bytes.\n"
    "attributes = [{attributes}]\n"
    "\n"
    "# Hit points: a roll, here the nine's PE plus one six-sided die, drawn after the weight.\n"
    "# A roll is dice and numbers: NdS (N 1 to 100, S 2 to 1000) with khK or kK, klK, dhK, dlK\n"
    "# to keep or drop dice; + - * / (rounding down), parentheses, max(a, b), min(a, b); and the\n"
    "# values drawn before it on the sheet by name: an attribute, HEIGHT (inches), WEIGHT,\n"
    "# HITPOINTS, an earlier extra line of one word. Attributes, sizes and hit points are 0 to\n"
    "# 9999, an extra line's roll -9999 to 9999, whatever the dice show: a setting whose rolls\n"
    "# could leave these is refused. Each die is one draw of the program's 16-bit generator.\n"
    "hit_points = \"PE + 1d6\"\n"
    "\n"
    "# Each [[choice]] is a row of the menu, 1 to 9 in this order.\n"
    "#   word         its CHOICE word on the command line: a-z, 0-9 and '-'\n"
    "#   label        the menu's text after \"N. \"\n"
    "#   race, sex    the sheet's RACE and SEX; a sex of \"\" has no SEX line\n"
    "#   sexes        instead of sex and first_names, drawn for each sheet by share:\n"
    "#                [{ sex = \"Female\", first_names = \"f.txt\" }, { sex = \"Male\", ... }]\n"
    "#   last_names, first_names, personality\n"
    "#                lists: one of the fourteen .lst names is looked for as without a\n"
    "#                setting; any other file, relative to this file's folder, is a plain\n"
    "#                list: one entry a line, blank lines and lines starting with # skipped\n"
    "#   dice         for each attribute, 1 to 10 six-sided dice, then one more die when the\n"
    "#                total is above 5 x the dice (3 dice give 3 to 15 and 17 to 24): the\n"
    "#                nine's rule; the bonus after\n"
    "#   rolls        an attribute's own roll instead, such as rolls = { PS = \"4d6kh3\" }\n"
    "#   height       { feet, range }: 12 x feet + a draw from 0 to range - 1 inches; or a\n"
    "#                roll in inches, such as \"54 + 2d10\"\n"
    "#   weight       { base, range }: base + a draw from 0 to range - 1 pounds; or a roll in\n"
    "#                pounds, which may use HEIGHT\n"
    "#   hit_points   the row's own roll of hit points\n"
    "#   bonus        added to attributes after their rolls, -20 to 20\n"
    "#   drawn        true: each dice count and both ranges are the top of a draw from 1\n"
    "#   share        its weight when CHOICE any draws a row (default 1; 0: never)\n"
    "#   lines        its own value of an extra line, { AGE = { roll = \"1d100+100\" } }\n"
    "#   use          instead of all of the above: a built-in choice's word, such as\n"
    "#                use = \"male-elf\"; keys beside it change what they name\n";

// All comments, so it adds no key to the last row, which is still open where this text lands. An
// example with its # signs removed opens a [[line]] table of its own.
constexpr std::string_view kTail =
    "\n"
    "# Extra sheet lines, after PERSONALITY, drawn in this order after the rest of the sheet\n"
    "# (at most 8, and with the attributes at most 16): a label of at most 20 bytes and either\n"
    "# a list or a roll; a line that leaves both out is drawn only for the rows whose 'lines'\n"
    "# give it. An older roll NdS, NdS+M or NdS-M (N 1 to 20) is never below 0.\n"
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
    // The backslash needs escaping as much as the quote, or it would start an escape sequence: a\b
    // goes out as a\\b. Other characters are copied as they are, so text must hold no line breaks
    // or control characters.
    if (ch == '"' || ch == '\\') {
      quoted += '\\';
    }
    quoted += ch;
  }
  return quoted + "\"";
}

// Writes values, matched by position to the table's attribute names, as an inline table. For PS 3
// and PE 0 it gives { PS = 3, PE = 0 } with all set, and { PS = 3 } without.
template <class Value>
std::string Attributes(const Table& table, const std::array<Value, kMaxAttributes>& values, bool all) {
  std::string text = "{";
  bool first = true;
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    if (!all && values[a] == 0) {
      continue;
    }
    text += first ? " " : ", ";
    // The name is a bare key, without quotes, so it must keep to letters, digits, '_' and '-'.
    text += table.attributes[a] + " = " + std::to_string(values[a]);
    first = false;
  }
  return text + " }";
}

}  // namespace

std::string PrintedSetting() {
  const Table& table = BuiltInTable();
  std::string names;
  for (const std::string& name : table.attributes) {
    // Even an empty name would add two quotes, so names is empty only before the first one.
    names += (names.empty() ? "" : ", ") + TomlText(name);
  }
  std::string text(kHead);
  // Replaces the first match only, so the head must not mention the placeholder earlier. Without
  // it, find gives npos and replace throws std::out_of_range.
  text.replace(text.find("{attributes}"), std::string_view("{attributes}").size(), names);
  // Row order matters: on reading, a row's position becomes its menu number, counted from 1.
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
    // Feet 5 and range 10, for instance, stand for 60 to 69 inches.
    text += "height = { feet = " + std::to_string(profile.height_base_feet) +
            ", range = " + std::to_string(profile.height_range_inches) + " }\n";
    text += "weight = { base = " + std::to_string(profile.weight_base_pounds) +
            ", range = " + std::to_string(profile.weight_range_pounds) + " }\n";
    // The text compared is exactly what Attributes returns when every bonus is 0; a change to its
    // spacing there must be made here too, or such rows would print an empty bonus.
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
