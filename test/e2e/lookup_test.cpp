// Where the lists are read from: the current folder, the user's data folder, each system data
// folder, then the lists installed beside the program; or the one folder --lists names. Every
// run here is a copy of the program in a folder of the test's own, so that the folder beside
// it is the test's too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::PrintTo;
namespace fs = std::filesystem;

const std::string kOpening = Golden("title.txt") + "Press ENTER to continue." + Golden("menu.txt") + "\r\n";
const std::string kMaleHuman = "k1\nk0\n";
const int kNobody = 65534;

// The places a list can be: the run's folder, $XDG_DATA_HOME/folkforge, the two
// $XDG_DATA_DIRS entries' folkforge folders, and the installed lists beside the program.
const std::map<std::string, std::string> kListFolders = {
    {"run", "run"},
    {"home", "home/folkforge"},
    {"first", "first/folkforge"},
    {"second", "second/folkforge"},
    {"installed", (fs::path("prefix/bin") / FOLKFORGE_LISTS_BESIDE_PROGRAM).lexically_normal().string()},
};

// Each list with the one entry "<tag> <stem>", so that the sheet tells where each came from.
void WriteTaggedLists(const std::string& folder, const std::string& tag,
                      const std::vector<std::string>& names = ListFileNames()) {
  fs::create_directories(folder);
  for (const std::string& name : names) {
    const std::string stem = name.substr(0, name.find('.'));
    std::ofstream(folder + "/" + name, std::ios::binary) << "1\r\n" << tag << " " << stem << "\r\n";
  }
}

std::vector<std::string> AllListsBut(const std::string& left_out) {
  std::vector<std::string> names;
  for (const std::string& name : ListFileNames()) {
    if (name != left_out) {
      names.push_back(name);
    }
  }
  return names;
}

// The lines of a male human's sheet made from tagged lists.
std::string NameLine(const std::string& last_from, const std::string& first_from) {
  return "NAME: " + last_from + " lastname, " + first_from + " guyname\r\n";
}
std::string PersonalityLine(const std::string& from) { return "PERSONALITY: " + from + " persnlty\r\n"; }

class LookupTest : public testing::Test {
 protected:
  LookupTest() {
    for (const auto& [key, folder] : kListFolders) {
      fs::create_directories(Path(folder));
    }
    fs::create_directories(Path("prefix/bin"));
    fs::copy_file(kProgram, Program());
    // Open to all, so that an unprivileged user may run the copy and read its lists.
    fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(Program(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  }

  void SetUp() override {
    // The configured install folder is the machine's: lists installed there would answer in
    // place of a list the test leaves out.
    const RunResult help = RunBinary(Program(), Path("run"), RunOptions{.env = Env(), .args = {"--help"}});
    for (const std::string& folder : HelpFolders(help.out)) {
      if (folder.starts_with(root_.path())) {
        continue;
      }
      for (const std::string& name : ListFileNames()) {
        if (fs::exists(folder + "/" + name)) {
          GTEST_SKIP() << "this machine has lists installed in " << folder;
        }
      }
    }
  }

  // The folders --help lists, the current one left out.
  static std::vector<std::string> HelpFolders(const std::string& help) {
    std::vector<std::string> folders;
    const std::string start = "holds it:\n";
    std::size_t at = help.find(start);
    if (at == std::string::npos) {
      ADD_FAILURE() << "--help lists no folders: " << help;
      return folders;
    }
    at += start.size();
    while (help.compare(at, 2, "  ") == 0) {
      const std::size_t end = help.find('\n', at);
      const std::string folder = help.substr(at + 2, end - at - 2);
      if (!folder.starts_with(".")) {
        folders.push_back(folder);
      }
      at = end + 1;
    }
    return folders;
  }

  [[nodiscard]] std::string Path(const std::string& relative) const { return root_.File(relative); }
  [[nodiscard]] std::string Program() const { return Path("prefix/bin/folkforge"); }
  [[nodiscard]] std::string Lists(const std::string& place) const { return Path(kListFolders.at(place)); }

  [[nodiscard]] std::map<std::string, std::string> Env() const {
    // One entry with a trailing slash, as the default has them.
    return {{"XDG_DATA_HOME", Path("home")}, {"XDG_DATA_DIRS", Path("first") + "/:" + Path("second")}};
  }

  RunResult Run(const std::vector<std::string>& args = {}, const std::map<std::string, std::string>& env = {},
                int uid = -1) {
    std::map<std::string, std::string> settings = Env();
    for (const auto& [key, value] : env) {
      settings[key] = value;
    }
    return RunBinary(Program(), Path("run"),
                     RunOptions{.input = kMaleHuman, .env = settings, .uid = uid, .args = args});
  }

  // Every dump under the test's folder, as paths relative to it.
  [[nodiscard]] std::vector<std::string> Dumps() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
      if (entry.path().filename() == kDumpName) {
        found.push_back(fs::relative(entry.path(), root_.path()).string());
      }
    }
    return found;
  }

  TempDir root_;
};

// Which places hold which lists (none named: all fourteen), and where the sheet's last name,
// first name and personality must come from.
struct PlaceCase {
  const char* what;
  std::map<std::string, std::vector<std::string>> holders;
  std::string last_from;
  std::string first_from;
  std::string personality_from;
};

class PlaceTest : public LookupTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTest, EachListComesFromTheFirstPlaceThatHoldsIt) {
  for (const auto& [place, names] : GetParam().holders) {
    if (names.empty()) {
      WriteTaggedLists(Lists(place), place);
    } else {
      WriteTaggedLists(Lists(place), place, names);
    }
  }
  const RunResult result = Run();
  EXPECT_THAT(result.out, HasSubstr(NameLine(GetParam().last_from, GetParam().first_from)));
  EXPECT_THAT(result.out, HasSubstr(PersonalityLine(GetParam().personality_from)));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ExitCode(result), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lookup, PlaceTest,
    testing::Values(
        PlaceCase{"current folder first",
                  {{"run", {}}, {"home", {}}, {"first", {}}, {"second", {}}, {"installed", {}}},
                  "run",
                  "run",
                  "run"},
        PlaceCase{"data home before the data dirs",
                  {{"home", {}}, {"first", {}}, {"second", {}}, {"installed", {}}},
                  "home",
                  "home",
                  "home"},
        PlaceCase{
            "data dirs in their order", {{"first", {}}, {"second", {}}, {"installed", {}}}, "first", "first", "first"},
        PlaceCase{"last data dir before the installed lists",
                  {{"second", {}}, {"installed", {}}},
                  "second",
                  "second",
                  "second"},
        PlaceCase{"installed lists beside the program", {{"installed", {}}}, "installed", "installed", "installed"},
        PlaceCase{"one list overridden in data home",
                  {{"home", {"persnlty.lst"}}, {"second", {}}},
                  "second",
                  "second",
                  "home"},
        PlaceCase{
            "file by file across every place",
            {{"run", {"guyname.lst"}}, {"home", {"persnlty.lst"}}, {"first", {"lastname.lst"}}, {"installed", {}}},
            "first",
            "run",
            "home"}),
    NameByWhat());

TEST_F(LookupTest, PrepModeLooksInTheSamePlaces) {
  WriteTaggedLists(Lists("run"), "run", {"guyname.lst"});
  WriteTaggedLists(Lists("home"), "home", {"persnlty.lst"});
  WriteTaggedLists(Lists("installed"), "installed");
  const RunResult result = Run({"male-human"});
  EXPECT_THAT(result.out, StartsWith("NAME: installed lastname, run guyname\n"));
  EXPECT_THAT(result.out, HasSubstr("\nPERSONALITY: home persnlty\n"));
  EXPECT_EQ(ExitCode(result), 0) << result.err;
}

// A relative data folder would hang on where the program was started: it is passed over
// even when, from the run's folder, it holds every list.
struct RelativeCase {
  const char* what;
  std::map<std::string, std::string> env;  // "@" stands for the test's folder
};

class RelativeDataFolderTest : public LookupTest, public testing::WithParamInterface<RelativeCase> {};

TEST_P(RelativeDataFolderTest, IsPassedOver) {
  for (const std::string relative : {"data", "other"}) {
    WriteTaggedLists(Path("run/" + relative + "/folkforge"), "relative");
  }
  WriteTaggedLists(Lists("second"), "second");
  std::map<std::string, std::string> env;
  for (auto [key, value] : GetParam().env) {
    if (const std::size_t at = value.find('@'); at != std::string::npos) {
      value.replace(at, 1, root_.path());
    }
    env[key] = value;
  }
  const RunResult result = Run({}, env);
  EXPECT_THAT(result.out, HasSubstr(NameLine("second", "second")));
  EXPECT_THAT(result.out, HasSubstr(PersonalityLine("second")));
  EXPECT_EQ(ExitCode(result), 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Lookup, RelativeDataFolderTest,
                         testing::Values(RelativeCase{"relative data home", {{"XDG_DATA_HOME", "data"}}},
                                         RelativeCase{"dot relative data home", {{"XDG_DATA_HOME", "./data"}}},
                                         RelativeCase{"relative data dirs entries before an absolute one",
                                                      {{"XDG_DATA_DIRS", "data:./other:@/second"}}}),
                         NameByWhat());

// A data folder whose folkforge is a file holds no lists: the search goes on.
TEST_F(LookupTest, AFileInPlaceOfTheDataFolderIsPassedOver) {
  fs::remove(Lists("home"));
  std::ofstream(Lists("home")) << "not a folder\n";
  WriteTaggedLists(Lists("first"), "first");
  const RunResult result = Run();
  EXPECT_THAT(result.out, HasSubstr(NameLine("first", "first")));
  EXPECT_EQ(ExitCode(result), 0) << result.out.substr(result.out.size() > 200 ? result.out.size() - 200 : 0);
}

// Without a data home of its own the user's lists are in ~/.local/share/folkforge.
struct DataHomeCase {
  const char* what;
  std::vector<std::string> through;  // the program is started through env with these arguments
};

class HomeFallbackTest : public LookupTest, public testing::WithParamInterface<DataHomeCase> {};

TEST_P(HomeFallbackTest, LooksInTheHomeFolder) {
  WriteTaggedLists(Path("user/.local/share/folkforge"), "user", {"persnlty.lst"});
  WriteTaggedLists(Lists("first"), "first");
  WriteTaggedLists(Lists("home"), "home", {"lastname.lst"});  // not looked at: not the data home now
  std::vector<std::string> args = GetParam().through;
  args.push_back(Program());
  RunOptions options{.input = kMaleHuman, .env = Env(), .args = args};
  options.env["HOME"] = Path("user");
  options.env["XDG_DATA_HOME"] = "";
  const RunResult result = RunBinary("/usr/bin/env", Path("run"), options);
  if (ExitCode(result) == 127 || ExitCode(result) == 125) {
    GTEST_SKIP() << "env cannot run the program here";
  }
  EXPECT_THAT(result.out, HasSubstr(NameLine("first", "first")));
  EXPECT_THAT(result.out, HasSubstr(PersonalityLine("user")));
  EXPECT_EQ(ExitCode(result), 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Lookup, HomeFallbackTest,
                         testing::Values(DataHomeCase{"data home unset", {"-u", "XDG_DATA_HOME"}},
                                         DataHomeCase{"data home empty", {}}),
                         NameByWhat());

// A list that is there but will not open is the user's to know about: the search does not go
// on to a later folder that holds a good one.
struct RefusedCase {
  const char* what;
  bool unprivileged;  // the refusal needs a user who is not root
  void (*refuse)(const std::string& path);
};

class RefusedListTest : public LookupTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedListTest, IsReportedWithItsPathAndCodeFive) {
  WriteTaggedLists(Lists("home"), "home", {"lastname.lst"});
  WriteTaggedLists(Lists("first"), "first");
  const std::string refused = Lists("home") + "/lastname.lst";
  GetParam().refuse(refused);
  int uid = -1;
  if (GetParam().unprivileged && geteuid() == 0) {
    // Root reads anything: the run drops to a user who owns the run's folder, for the dump.
    ASSERT_EQ(chown(Path("run").c_str(), kNobody, kNobody), 0);
    uid = kNobody;
  }
  const RunResult result = Run({}, {}, uid);
  if (ExitCode(result) == 125 || ExitCode(result) == 126 || ExitCode(result) == 127) {
    GTEST_SKIP() << "an unprivileged user cannot run the program here";
  }
  EXPECT_EQ(result.out, kOpening + "NAME: Open : " + refused + ". Dos Error Code 5\r\n");
  EXPECT_EQ(result.err, "Runtime Error - ERRORINF.$$$ Created\r\n");
  EXPECT_EQ(ExitCode(result), 162);
  EXPECT_EQ(Dumps(), std::vector<std::string>{"run/" + kDumpName});
}

INSTANTIATE_TEST_SUITE_P(Lookup, RefusedListTest,
                         testing::Values(RefusedCase{"no read permission", true,
                                                     [](const std::string& path) {
                                                       ASSERT_EQ(chmod(path.c_str(), 0), 0);
                                                     }},
                                         RefusedCase{"a link that loops", false,
                                                     [](const std::string& path) {
                                                       fs::remove(path);
                                                       fs::create_symlink(fs::path(path).filename(), path);
                                                     }}),
                         NameByWhat());

// The report is the only word the user gets of which file was refused; a deep data folder
// must not cut the path, nor the code after it.
TEST_F(LookupTest, ARefusedListInADeepFolderIsReportedWhole) {
  const std::string data_home = Path("a-data-folder-deep-enough-that-its-lists-have-paths-past-eighty");
  WriteTaggedLists(Lists("first"), "first");
  fs::create_directories(data_home + "/folkforge");
  const std::string refused = data_home + "/folkforge/lastname.lst";
  fs::create_symlink("lastname.lst", refused);
  const RunResult result = Run({}, {{"XDG_DATA_HOME", data_home}});
  EXPECT_EQ(result.out, kOpening + "NAME: Open : " + refused + ". Dos Error Code 5\r\n");
  EXPECT_EQ(ExitCode(result), 162);
}

TEST_F(LookupTest, AListInNoPlaceIsReportedByItsBareNameWithTheDumpInTheCurrentFolderOnly) {
  WriteTaggedLists(Lists("home"), "home", {"lastname.lst"});
  WriteTaggedLists(Lists("second"), "second", {"guyname.lst"});
  WriteTaggedLists(Lists("installed"), "installed", AllListsBut("persnlty.lst"));
  const RunResult result = Run();
  EXPECT_THAT(result.out, StartsWith(kOpening + NameLine("home", "second")));
  EXPECT_THAT(result.out, EndsWith("PERSONALITY: Open : persnlty.lst. Dos Error Code 2\r\n"));
  EXPECT_EQ(result.err, "Runtime Error - ERRORINF.$$$ Created\r\n");
  EXPECT_EQ(ExitCode(result), 162);
  EXPECT_EQ(Dumps(), std::vector<std::string>{"run/" + kDumpName});
  char program[PATH_MAX];
  ASSERT_NE(realpath(Program().c_str(), program), nullptr);
  EXPECT_THAT(root_.Read("run/" + kDumpName), EndsWith("\r\n" + std::string(program) + "\r\n\x1a"));
}

// --lists names the one folder: what it lacks is not taken from anywhere else.
struct ListsOptionCase {
  const char* what;
  std::string folder;  // relative to the test's folder
  std::string option;  // "@" stands for the folder as given: absolute, or relative to the run's
  bool relative;
  std::vector<std::string> held;
  std::string personality;  // the last line of the screen that matters
  int status;
};

class ListsOptionTest : public LookupTest, public testing::WithParamInterface<ListsOptionCase> {};

TEST_P(ListsOptionTest, ReadsThatFolderAndNoOther) {
  const ListsOptionCase& c = GetParam();
  for (const std::string place : {"run", "home", "first", "installed"}) {
    WriteTaggedLists(Lists(place), place);
  }
  WriteTaggedLists(Path(c.folder), "mine", c.held);
  std::string option = c.option;
  option.replace(option.find('@'), 1, c.relative ? fs::relative(Path(c.folder), Path("run")).string() : Path(c.folder));
  const RunResult result = Run({option});
  EXPECT_THAT(result.out, StartsWith(kOpening + NameLine("mine", "mine")));
  EXPECT_THAT(result.out, HasSubstr(c.personality));
  EXPECT_EQ(ExitCode(result), c.status) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lookup, ListsOptionTest,
    testing::Values(ListsOptionCase{"every list from the folder", "mine", "--lists=@", false, ListFileNames(),
                                    PersonalityLine("mine"), 0},
                    ListsOptionCase{"a folder relative to the current one", "run/mine", "--lists=@", true,
                                    ListFileNames(), PersonalityLine("mine"), 0},
                    ListsOptionCase{"a folder with a trailing slash", "mine", "--lists=@/", false, ListFileNames(),
                                    PersonalityLine("mine"), 0},
                    ListsOptionCase{"a list the folder lacks is not looked for elsewhere", "mine", "--lists=@", false,
                                    AllListsBut("persnlty.lst"),
                                    "PERSONALITY: Open : persnlty.lst. Dos Error Code 2\r\n", 162}),
    NameByWhat());

// The root is a folder like any other: cutting its slash must not make it the current folder.
TEST_F(LookupTest, ListsAtTheRootAreReadFromTheRootOnly) {
  if (fs::exists("/" + ListFileNames().front())) {
    GTEST_SKIP() << "this machine has a list at its root";
  }
  WriteTaggedLists(Lists("run"), "run");
  for (const std::string root : {"/", "//"}) {
    const RunResult result = Run({"--lists", root});
    EXPECT_EQ(result.out, kOpening + "NAME: Open : " + ListFileNames().front() + ". Dos Error Code 2\r\n") << root;
    EXPECT_EQ(ExitCode(result), 162) << root;
  }
}

// Installed with cmake --install --prefix DIR: DIR/bin/folkforge and DIR/share/folkforge.
struct InstalledCase {
  const char* what;
  bool through_link;  // started by a link in a folder of its own, as from ~/bin
};

class InstalledLayoutTest : public LookupTest, public testing::WithParamInterface<InstalledCase> {};

TEST_P(InstalledLayoutTest, FindsTheListsBesideTheProgramFromAnEmptyFolder) {
  WriteTaggedLists(Lists("installed"), "installed");
  std::string program = Program();
  if (GetParam().through_link) {
    fs::create_directories(Path("links"));
    program = Path("links/folkforge");
    fs::create_symlink("../prefix/bin/folkforge", program);
  }
  const RunResult result = RunBinary(program, Path("run"), RunOptions{.input = kMaleHuman, .env = Env()});
  EXPECT_THAT(result.out, HasSubstr(NameLine("installed", "installed")));
  EXPECT_THAT(result.out, HasSubstr(PersonalityLine("installed")));
  EXPECT_EQ(ExitCode(result), 0) << result.err;
  EXPECT_TRUE(fs::is_empty(Path("run")));
}

INSTANTIATE_TEST_SUITE_P(Lookup, InstalledLayoutTest,
                         testing::Values(InstalledCase{"started by its path", false},
                                         InstalledCase{"started through a link elsewhere", true}),
                         NameByWhat());

// --help names the installed lists' folder beside the program only where it is, and no
// configured install folder that is not there: a program in a build tree or copied elsewhere
// has none.
TEST_F(LookupTest, HelpNamesOnlyInstalledFoldersThatAreThere) {
  const auto help_folders = [this] {
    return HelpFolders(RunBinary(Program(), Path("run"), RunOptions{.env = Env(), .args = {"--help"}}).out);
  };
  const std::vector<std::string> with_lists = help_folders();
  ASSERT_FALSE(with_lists.empty());
  EXPECT_EQ(with_lists.back(), Lists("installed"));
  fs::remove_all(Path("prefix/share"));
  const std::vector<std::string> without = help_folders();
  EXPECT_EQ(std::find(without.begin(), without.end(), Lists("installed")), without.end());
  // Past the data folders, which are the user's to make, every folder named is there.
  const std::vector<std::string> data = {Lists("home"), Lists("first"), Lists("second")};
  ASSERT_GE(without.size(), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), without.begin()));
  for (std::size_t at = data.size(); at < without.size(); ++at) {
    EXPECT_TRUE(fs::is_directory(without[at])) << without[at] << " is named but not there";
  }
}

}  // namespace
