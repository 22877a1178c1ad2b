/*
 * Runs ReadSetting on small TOML texts and checks both what it returns and what it leaves in the
 * Setting. Each test writes its files into a temporary folder first, then reads the setting from
 * there, so list names in the text resolve to files beside it. An empty return means success, and
 * the tests then look into setting.table; otherwise the return is the message itself. One set of
 * cases is run by a single parameterized test, which compares only the start of each message: its
 * line, its column and its first words.
 */
#include "setting/setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lists/read_list.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

// A choice with every key a row without `use` needs.
constexpr std::string_view kRow =
    "[[choice]]\n"
    "word = \"male-halfling\"\n"
    "label = \"Male Halfling\"\n"
    "race = \"Halfling\"\n"
    "sex = \"Male\"\n"
    "last_names = \"last.txt\"\n"
    "first_names = \"first.txt\"\n"
    "dice = { IQ = 3, ME = 3, MA = 3, PS = 2, PP = 4, PE = 3, PB = 3, SPD = 2 }\n"
    "height = { feet = 2, range = 18 }\n"
    "weight = { base = 40, range = 30 }\n";

// The two lists are written before each test body runs, because a setting that names last.txt or
// first.txt is refused when the file is not there. GoogleTest makes a new fixture for each test,
// so the folder and setting start fresh; two reads within one test share both.
class SettingTest : public testing::Test {
 protected:
  void SetUp() override {
    // Holds three entries in the forms a plain list has to cope with: a comment, a CRLF line end,
    // a blank line, blanks around a name, and a last line without a line feed.
    dir.Write("last.txt", "# last names\nBrambleby\r\n\r\n  Underbough  \nTook");
    dir.Write("first.txt", "Odo\nMilo\n");
  }

  // Reads text as the setting dir/folkforge.toml.
  std::string Read(const std::string& text) {
    dir.Write("folkforge.toml", text);
    return ReadSetting(dir.File("folkforge.toml"), setting);
  }

  // The message of a refusal with the setting's path left out.
  std::string Refused(const std::string& text) {
    // Only the setting's own path is cut off, so "PATH:3:8: ..." becomes "3:8: ...". A message
    // placed in another file, such as a list, comes back whole and cannot pass for one about the
    // setting.
    const std::string message = Read(text);
    const std::string path = dir.File("folkforge.toml") + ":";
    return message.starts_with(path) ? message.substr(path.size()) : message;
  }

  TempDir dir;
  Setting setting;
};

// Starts from kRow, which has neither bonus nor share, and adds both, so the checks cover required
// and optional keys together. The [[line]] tables that follow show a line fed by a list and a line
// fed by a roll.
TEST_F(SettingTest, AFullRowIsReadWithItsPlainLists) {
  ASSERT_EQ(Read(std::string(kRow) + "bonus = { PP = 1, PE = 2 }\nshare = 3\n" +
                 "[[line]]\nlabel = \"Occupation\"\nlist = \"first.txt\"\n[[line]]\nlabel = \"age\"\nroll = \"2d6-1\"\n"
                 "choices = [\"male-halfling\"]\n"),
            "");
  const Table& table = setting.table;
  ASSERT_EQ(table.rows.size(), 1U);
  const Choice& row = table.rows[0];
  EXPECT_EQ(row.word, "male-halfling");
  EXPECT_EQ(row.profile.dice[kPP], 4);
  EXPECT_EQ(row.profile.height_base_feet, 2);
  EXPECT_EQ(row.profile.weight_range_pounds, 30);
  EXPECT_EQ(row.bonus[kPE], 2);
  EXPECT_EQ(row.share, 3);
  ASSERT_EQ(row.last_names.kind, ListSource::Kind::kHeld);
  EXPECT_EQ(table.lists.at(row.last_names.held).read.count, 3);
  // The line's list is the first names' list, read once.
  ASSERT_EQ(table.lines.size(), 2U);
  // A line's label is put in capitals and its key in small letters, whichever way the setting
  // writes it: "Occupation" here, "age" for the next line.
  EXPECT_EQ(table.lines[0].label, "OCCUPATION");
  EXPECT_EQ(table.lines[0].key, "occupation");
  EXPECT_EQ(row.lines[0].list, row.first_names);
  // Three places name a list, but two name first.txt, so two lists are held.
  EXPECT_EQ(table.lists.size(), 2U);
  // "2d6-1" is kept as two dice and a bonus of -1; the sign belongs to the bonus.
  EXPECT_EQ(ShapeOfRoll(*row.lines[1].roll).dice, 2);
  EXPECT_EQ(ShapeOfRoll(*row.lines[1].roll).bonus, -1);
  EXPECT_EQ(table.lines[1].choices, 1);
}

// Keys that the row leaves out keep the built-in value, and dice and bonus are merged attribute by
// attribute rather than replaced as a whole. The dwarf's bonus = { IQ = 1 } adds IQ and leaves the
// built-in PS bonus of 2; dice = { PS = 6 } leaves IQ at 3 dice.
TEST_F(SettingTest, AUseRowIsTheBuiltInChoiceWithWhatItChanges) {
  ASSERT_EQ(Read("[[choice]]\nuse = \"male-elf\"\nshare = 7\n[[choice]]\nuse = \"female-dwarf\"\nword = \"dwarf\"\n"
                 "bonus = { IQ = 1 }\ndice = { PS = 6 }\n"),
            "");
  const std::vector<Choice>& rows = setting.table.rows;
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].word, "male-elf");
  EXPECT_EQ(rows[0].share, 7);
  EXPECT_EQ(rows[0].bonus[kIQ], 1);
  EXPECT_EQ(rows[0].first_names, LookedUp(ListId::kElfGuy));
  EXPECT_EQ(rows[1].word, "dwarf");
  EXPECT_EQ(rows[1].profile.dice[kPS], 6);
  EXPECT_EQ(rows[1].profile.dice[kIQ], 3);
  EXPECT_EQ(rows[1].bonus[kPS], 2);
  EXPECT_EQ(rows[1].bonus[kIQ], 1);
}

// One of the fourteen names with a folder is that file, read as the fourteen are: by its count.
TEST_F(SettingTest, AListFileOfTheFourteenInAFolderIsReadByItsCount) {
  std::filesystem::create_directory(dir.File("town"));
  // The first line promises 2 names though 3 follow. A reader that counted lines, as for a plain
  // list, would give another count, so the 2 below shows which way the file was read.
  dir.Write("town/lastname.lst", "2\r\nAlpha\r\nBeta\r\nGamma\r\n");
  ASSERT_EQ(Read("[[choice]]\nuse = \"male-human\"\nlast_names = \"town/lastname.lst\"\n"), "");
  const Choice& row = setting.table.rows[0];
  ASSERT_EQ(row.last_names.kind, ListSource::Kind::kHeld);
  const HeldList& list = setting.table.lists.at(row.last_names.held);
  EXPECT_EQ(list.path, dir.File("town/lastname.lst"));
  EXPECT_EQ(list.read.count, 2);
  Entry entry{};
  // Entries are numbered from 1, so number 2 is Beta, the last one the count covers.
  TakeEntry(list.read, 2, entry);
  EXPECT_EQ(entry.View(), "Beta");
  // The key that the row does not give still points to the built-in list, which is looked up and
  // not held in the table.
  EXPECT_EQ(row.first_names.kind, ListSource::Kind::kLookUp);
}

// Top-level keys take effect without any [[choice]]: the built-in rows stay while repeats and name
// come from the file.
TEST_F(SettingTest, ASettingWithoutChoicesKeepsTheNine) {
  ASSERT_EQ(Read("repeats = false\nname = \"Saltmarsh\"\n"), "");
  EXPECT_FALSE(setting.table.repeats);
  EXPECT_EQ(setting.name, "Saltmarsh");
  ASSERT_EQ(setting.table.rows.size(), 9U);
  EXPECT_EQ(setting.table.rows[8].word, "d-bee");
  EXPECT_TRUE(setting.table.rows[8].drawn);
}

// The printed nine read back are the built-in rows, fact for fact.
TEST_F(SettingTest, ThePrintedSettingReadsBackAsTheBuiltInNine) {
  ASSERT_EQ(Read(PrintedSetting()), "");
  const std::vector<Choice>& built_in = BuiltInTable().rows;
  // The sizes must agree before the loop, which indexes both vectors with the same k; ASSERT ends
  // the test here if they do not.
  ASSERT_EQ(setting.table.rows.size(), built_in.size());
  for (std::size_t k = 0; k < built_in.size(); ++k) {
    const Choice& row = setting.table.rows[k];
    const Choice& choice = built_in[k];
    EXPECT_EQ(row.word, choice.word);
    EXPECT_EQ(row.label, choice.label);
    EXPECT_EQ(row.race, choice.race);
    EXPECT_EQ(row.sex, choice.sex);
    EXPECT_EQ(row.last_names, choice.last_names);
    EXPECT_EQ(row.first_names, choice.first_names);
    EXPECT_EQ(row.first_names.kind, ListSource::Kind::kLookUp);
    EXPECT_EQ(row.profile.dice, choice.profile.dice);
    EXPECT_EQ(row.profile.height_base_feet, choice.profile.height_base_feet);
    EXPECT_EQ(row.profile.height_range_inches, choice.profile.height_range_inches);
    EXPECT_EQ(row.profile.weight_base_pounds, choice.profile.weight_base_pounds);
    EXPECT_EQ(row.profile.weight_range_pounds, choice.profile.weight_range_pounds);
    EXPECT_EQ(row.bonus, choice.bonus);
    EXPECT_EQ(row.drawn, choice.drawn);
    EXPECT_EQ(row.share, choice.share);
  }
  EXPECT_TRUE(setting.table.lines.empty());
  EXPECT_TRUE(setting.table.repeats);
  // A row with `use` would inherit the very values compared above and match without printing them.
  // Finding no such key shows that the facts were written out in full.
  EXPECT_EQ(PrintedSetting().find("\nuse"), std::string::npos) << "a row that starts from a built-in one";
}

// One refused setting. The message is compared as a prefix, so its wording may go on after
// where_and_why without breaking the case.
struct Bad {
  const char* what;
  std::string text;
  const char* where_and_why;  // LINE:COLUMN: and the start of the message
};

// Inherits the fixture so that the cases can name last.txt and first.txt; a refusal then comes
// from the mistake under test and not from an absent list.
class BadSettingTest : public SettingTest, public testing::WithParamInterface<Bad> {};

TEST_P(BadSettingTest, IsRefusedAtItsLineAndColumn) {
  const std::string message = Refused(GetParam().text);
  EXPECT_TRUE(message.starts_with(GetParam().where_and_why)) << message;
}

const std::string kRowText(kRow);

// An unknown key is placed at the key, a wrong value at the value, and something absent at the
// table that lacks it. In `dice = { IQ = 0 }` the 0 stands in column 15. Mistakes inside a roll
// are placed to the character: in `roll = "2x6"` the quote is in column 8, so the x is in column
// 10, and in "2d6+" column 13 is where the number after the sign is wanted. A change to the text
// of a case moves these numbers with it.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadSettingTest,
    testing::Values(
        Bad{"not TOML", "name = \"open\nrepeats = true\n", "1:"},
        Bad{"unknown key at the top", "colour = 3\n", "1:1: unknown key 'colour'"},
        Bad{"unknown key in a row", kRowText + "hair = 1\n", "11:1: unknown key 'hair'"},
        Bad{"a repeats that is no flag", "repeats = \"no\"\n", "1:11: 'repeats' must be true or false"},
        Bad{"a share out of range", kRowText + "share = 1001\n", "11:9: 'share' is 1001"},
        Bad{"a die count of 0", "[[choice]]\nuse = \"d-bee\"\ndice = { IQ = 0 }\n", "3:15: 'dice.IQ' is 0"},
        Bad{"an attribute that is none", "[[choice]]\nuse = \"d-bee\"\nbonus = { LUCK = 1 }\n",
            "3:11: 'bonus' has no attribute 'LUCK'"},
        Bad{"a dice table short of one",
            "[[choice]]\nword = \"x\"\nlabel = \"X\"\nrace = \"\"\nsex = \"\"\n"
            "last_names = \"last.txt\"\nfirst_names = \"last.txt\"\n"
            "dice = { IQ = 3 }\nheight = { feet = 5, range = 1 }\n"
            "weight = { base = 1, range = 1 }\n",
            "8:8: 'dice' has no ME"},
        Bad{"a row short of a key", "[[choice]]\nword = \"x\"\n", "1:1: this choice has no 'label'"},
        Bad{"a word used twice", kRowText + "[[choice]]\nuse = \"male-elf\"\nword = \"male-halfling\"\n",
            "13:8: the word 'male-halfling' is the word of choice 1 too"},
        Bad{"a use word twice", "[[choice]]\nuse = \"d-bee\"\n[[choice]]\nuse = \"d-bee\"\n", "4:7: the word 'd-bee'"},
        Bad{"a word with capitals", "[[choice]]\nuse = \"d-bee\"\nword = \"Dbee\"\n", "3:8: 'word' 'Dbee'"},
        Bad{"a word that is a number", "[[choice]]\nuse = \"d-bee\"\nword = \"12\"\n", "3:8: 'word' '12'"},
        Bad{"a use that is no built-in", "[[choice]]\nuse = \"male-orc\"\n",
            "2:7: 'use': 'male-orc' is no built-in choice"},
        Bad{"ten choices",
            [] {
              std::string text;
              for (const char* word : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
                text += "[[choice]]\nuse = \"d-bee\"\nword = \"" + std::string(word) + "\"\n";
              }
              return text;
            }(),
            "28:1: more than 9 choices"},
        Bad{"a choice table, not tables", "[choice]\nuse = \"d-bee\"\n", "1:1: 'choice' must be tables"},
        Bad{"a list that is not there", "[[choice]]\nuse = \"d-bee\"\nlast_names = \"gone.txt\"\n",
            "3:14: 'last_names': "},
        Bad{"a roll that is no dice", "[[line]]\nlabel = \"AGE\"\nroll = \"2x6\"\n", "3:10: 'roll' '2x6' is no dice"},
        Bad{"a roll past its limits", "[[line]]\nlabel = \"AGE\"\nroll = \"101d6\"\n", "3:9: 'roll' '101d6'"},
        Bad{"a roll with a bare sign", "[[line]]\nlabel = \"AGE\"\nroll = \"2d6+\"\n", "3:13: 'roll'"},
        Bad{"a line with both", "[[line]]\nlabel = \"AGE\"\nroll = \"1d6\"\nlist = \"last.txt\"\n",
            "1:1: a line has either a 'list' or a 'roll'"},
        Bad{"a line's label taken", "[[line]]\nlabel = \"Race\"\nroll = \"1d6\"\n", "2:9: 'label' 'RACE' is taken"},
        Bad{"a line labelled as the log's note", "[[line]]\nlabel = \"Note\"\nroll = \"1d6\"\n",
            "2:9: 'label' 'NOTE' is taken"},
        Bad{"a line labelled as an attribute", "[[line]]\nlabel = \"spd\"\nroll = \"1d6\"\n",
            "2:9: 'label' 'SPD' is taken"},
        Bad{"a line's label twice",
            "[[line]]\nlabel = \"AGE\"\nroll = \"1d6\"\n[[line]]\nlabel = \"age\"\n"
            "roll = \"1d6\"\n",
            "5:9: 'label' 'AGE' is an earlier line's (line 1, at 2:9)"},
        Bad{"a line for no choice of the setting",
            "[[line]]\nlabel = \"AGE\"\nroll = \"1d6\"\n"
            "choices = [\"male-human\", \"male-orc\"]\n",
            "4:26: 'choices': 'male-orc' is no choice"},
        Bad{"sexes whose shares pass one draw",
            [] {
              std::string text = "[[choice]]\nuse = \"d-bee\"\nsexes = [";
              // 66 shares of 1000 make 66000, just past 65535; 65 of them would make 65000 and
              // fit. All entries stay on one line, so the array's bracket is at 3:9.
              for (int k = 0; k < 66; ++k) {
                text += "{ sex = \"S\", first_names = \"first.txt\", share = 1000 }, ";
              }
              return text + "]\n";
            }(),
            "3:9: the shares of 'sexes' add up to 66000; one draw takes at most 65535"},
        Bad{"a label with a control", "[[choice]]\nuse = \"d-bee\"\nlabel = \"A\\u0007B\"\n",
            "3:9: 'label' holds a control character"}),
    testing_support::NameByWhat());

// A plain list's own mistake is placed in the list, not in the setting.
TEST_F(SettingTest, APlainListThatCannotBeUsedIsRefusedWhereItIsWrong) {
  dir.Write("long.txt", "fine\n# comment\n" + std::string(80, 'x') + "\n");
  const std::string use = "[[choice]]\nuse = \"d-bee\"\nlast_names = \"long.txt\"\n";
  EXPECT_EQ(Read(use), dir.File("long.txt") + ":3:80: the entry is longer than 79 bytes");
  // No single line of this list is wrong, so the message is placed at the setting's value that
  // names it, with the list's path inside the message.
  dir.Write("long.txt", "# nothing but comments\n\n   \n");
  EXPECT_EQ(Read(use), dir.File("folkforge.toml") + ":3:14: 'last_names': " + dir.File("long.txt") +
                           ": no entry: every line is blank or a comment");
}

// Nothing was parsed in either case, so the message has a path but no line or column.
TEST_F(SettingTest, ASettingThatCannotBeReadIsNamed) {
  EXPECT_EQ(ReadSetting(dir.File("none.toml"), setting), dir.File("none.toml") + ": No such file or directory");
  EXPECT_EQ(ReadSetting(dir.path(), setting), dir.path() + ": is a folder, not a file");
}

TEST_F(SettingTest, ASettingMakesItsTableAndListsTheRuns) {
  ASSERT_EQ(Read(std::string(kRow) + "[[line]]\nlabel = \"AGE\"\nroll = \"3d6\"\n"), "");
  const Table& table = setting.table;
  ASSERT_EQ(table.rows.size(), 1U);
  EXPECT_EQ(table.rows[0].number, 1);
  EXPECT_EQ(table.rows[0].word, "male-halfling");
  ASSERT_EQ(table.rows[0].last_names.kind, ListSource::Kind::kHeld);
  EXPECT_EQ(table.lists.at(table.rows[0].last_names.held).read.count, 3);
  ASSERT_EQ(table.lines.size(), 1U);
  EXPECT_EQ(table.lines[0].label, "AGE");
  // A line's key is added after the fields already there, so the setting's one line is the last
  // field.
  EXPECT_EQ(table.fields.back().key, "age");
  // The row gives no share and counts as 1, which makes the total 1.
  EXPECT_EQ(table.share_total, 1);
}

}  // namespace
