#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using namespace testing_support;

TEST(PipedRunTest, EndOfInputAtTheTitleQuits) {
  TempDir dir;
  WriteFixtureLists(dir);
  const RunResult result = RunBinary(kProgram, dir.path(), {});
  EXPECT_EQ(ExitCode(result), 0);
}

}  // namespace
