// A note under a sheet that fills the 80 x 25 screen: taken on the pause's own row, so that the
// sheet never scrolls while it is typed; a sheet with room keeps the note's row under the pause.
#include <gtest/gtest.h>

#include <string>

#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

// A setting of the nine with this many extra lines, each a roll.
std::string SettingWithLines(int lines) {
  std::string toml;
  for (int k = 1; k <= lines; ++k) {
    toml += "[[line]]\nlabel = \"EXTRA" + std::to_string(k) + "\"\nroll = \"1d6\"\n";
  }
  return toml;
}

struct NoteCase {
  const char* what;
  int lines;
  std::string after_pause;  // what the screen gets after the pause's text, before the note
  std::size_t kept;         // of a note of 79 characters
};

class FullScreenNoteTest : public testing::TestWithParam<NoteCase> {};

TEST_P(FullScreenNoteTest, TheSheetStaysOnTheScreen) {
  const NoteCase& c = GetParam();
  TempDir dir;
  WriteFixtureLists(dir);
  dir.Write("folkforge.toml", SettingWithLines(c.lines));
  PtySession session(kProgram, dir.path(),
                     PtyOptions{.stdout_path = {},
                                .env = {},
                                .typed_ahead = {},
                                .background = false,
                                .args = {"--seed", "7", "--log", "night.txt"}});
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Send("3\r");
  ASSERT_TRUE(session.WaitFor(kClear));
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  session.Send("n");
  ASSERT_TRUE(session.WaitForNext(c.after_pause + "Note: "));
  const std::string note(79, 'x');
  session.Send(note);
  ASSERT_TRUE(session.WaitFor(std::string(c.kept, 'x')));
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Send("0\r");
  EXPECT_EQ(session.Wait(), 0);
  // From the sheet's clear to the note's end: the rows the sheet takes, and none more.
  const std::string& out = session.Output();
  const std::size_t typed = out.find(std::string(c.kept, 'x'));
  ASSERT_NE(typed, std::string::npos) << Printable(out);
  const std::size_t sheet = out.rfind(kClear, typed);
  ASSERT_NE(sheet, std::string::npos) << Printable(out);
  std::size_t rows = 1;
  for (std::size_t at = out.find('\n', sheet); at < typed; at = out.find('\n', at + 1)) {
    ++rows;
  }
  EXPECT_EQ(rows, 17U + static_cast<std::size_t>(c.lines) + (c.lines < 8 ? 1 : 0)) << Printable(out);
  EXPECT_LE(rows, 25U);
  const std::size_t cleared = out.find(kClear, typed);
  EXPECT_EQ(out.substr(typed + c.kept, cleared - typed - c.kept).find('x'), std::string::npos)
      << "no more of the note is echoed: " << Printable(out.substr(typed));
  const std::string log = dir.Read("night.txt");
  EXPECT_NE(log.find("NOTE: " + std::string(c.kept, 'x') + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(std::string(c.kept + 1, 'x')), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Table, FullScreenNoteTest,
                         testing::Values(NoteCase{"ARowToSpare", 7, "\r\n", 79},
                                         NoteCase{"AFullScreen", 8, "\r" + std::string(kPausePrompt.size(), ' ') + "\r",
                                                  73}),
                         NameByWhat{});

}  // namespace
