// Test support: temporary play folders, captured output, and runs of the real program.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

// The shipped program, the test build with a fixed clock, and the shipped lists.
inline const std::string kProgram = FOLKFORGE_BINARY;
inline const std::string kFixedClockProgram = FOLKFORGE_FIXED_CLOCK_BINARY;
inline const std::string kShippedLists = FOLKFORGE_LISTS_DIR;

// The dump file a fatal failure writes in the current folder.
inline const std::string kDumpName = "ERRORINF.$$$";

// Names each case of a parameterised test by its `what`: letters and digits, the rest '_'.
struct NameByWhat {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (const char ch : std::string(info.param.what)) {
      name += std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
    }
    return name;
  }
};

// Shows a case in googletest's messages by its `what`, or else its `name`. The cases live in
// each test file's own namespace, so a file takes these in with `using testing_support::PrintTo;`.
template <class Case>
requires requires(const Case& c, std::ostream& out) { out << c.what; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }
template <class Case>
requires(
    requires(const Case& c, std::ostream& out) { out << c.name; } &&
    !requires(const Case& c) { c.what; }) void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// The parts one after another.
std::string Joined(const std::vector<std::string>& parts);

// The program's path with every link resolved, as the dump names it; empty when it has none.
std::string ProgramPath(const std::string& program);

// Holds every signal off in the parent from fork until it goes out of scope, so that a signal
// sent to a new child before it has called DefaultSignalsForExec is not lost to a disposition
// the test process inherited (a shell's background job ignores SIGINT and SIGQUIT).
class SignalsHeldOverFork {
 public:
  SignalsHeldOverFork();
  ~SignalsHeldOverFork();
  SignalsHeldOverFork(const SignalsHeldOverFork&) = delete;
  SignalsHeldOverFork& operator=(const SignalsHeldOverFork&) = delete;

 private:
  sigset_t before_{};
};

// In a child between fork and exec: every signal to its default and none held, as a shell
// starts a program. Async-signal-safe.
void DefaultSignalsForExec();

// Words as execve and getopt take them: pointers to each, then a null. It owns the words.
class ArgumentVector {
 public:
  explicit ArgumentVector(std::vector<std::string> words);
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;
  [[nodiscard]] char** data() { return pointers_.data(); }
  [[nodiscard]] int size() const { return static_cast<int>(words_.size()); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// A file of expected output from test/e2e/golden.
std::string Golden(const std::string& name);

// The fourteen list file names the program reads.
const std::vector<std::string>& ListFileNames();

// A fresh temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  [[nodiscard]] std::string Read(const std::string& name) const;
  [[nodiscard]] bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// Writes the fourteen lists, each "3" then "<stem> one", "<stem> two", "<stem> three", CR LF.
void WriteFixtureLists(const TempDir& dir);

// True in a build under AddressSanitizer or ThreadSanitizer, whose shadow memory swamps resident
// sizes and does not fit under a limit on memory, and whose allocator is their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// piece, times times over.
std::string Repeated(std::string_view piece, std::size_t times);

// A dotted key of n parts, each part.
std::string Dotted(std::size_t n, std::string_view part = "a");

// The README's first TOML example after heading, or "" when there is none.
std::string ReadmeToml(std::string_view heading);

// Copies the shipped lists into dir.
void CopyShippedLists(const TempDir& dir);

// Whatever fd 1 receives while body runs.
std::string CaptureStdout(const std::function<void()>& body);

// A copy of the program that any user may start, for runs as another user: a checkout in a
// folder only its owner may enter holds a program no one else can start. Lives as long as the
// test process.
const std::string& ProgramForAnyUser();

// An empty folder that lives as long as the test process.
const std::string& EmptyFolder();

// The environment a run of the program gets: PATH, TERM=xterm, and XDG_DATA_HOME,
// XDG_DATA_DIRS and XDG_CONFIG_HOME at an empty folder so that no lists or setting on the
// machine are found; extra settings are added or replace those. Its pointers stay valid as long as it lives.
class ProgramEnvironment {
 public:
  explicit ProgramEnvironment(const std::map<std::string, std::string>& extra);
  [[nodiscard]] char* const* Pointers() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

struct RunOptions {
  std::string input{};                       // fed to standard input, then closed
  std::string stdout_path{};                 // standard output to this file instead of a pipe
  bool close_stdout_early = false;           // read nothing and close the pipe at once
  std::map<std::string, std::string> env{};  // added to a minimal environment
  int uid = -1;                              // run as this user and group when set
  std::vector<std::string> args{};           // the program's arguments
  bool one_processor = false;                // run on one of the processors it may use, alone
  // When set: standard input stays open once the input is in, so the program waits for more,
  // and signal_number is sent the first time this says yes to the output so far.
  std::function<bool(const std::string& out)> signal_when{};
  int signal_number = 0;
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // as waitpid gives it
};

// Runs a program in dir with no controlling terminal; kills it after 30 s.
RunResult RunBinary(const std::string& program, const std::string& dir, const RunOptions& options);

// The exit status, or -1 when the program did not exit normally.
int ExitCode(const RunResult& result);

// The text sheets the program makes in prep mode in dir for a seed and choices ({"7", "3"}),
// the run expected to end with status 0: what a night at the table with that seed shows.
std::string PrepSheets(const std::string& dir, const std::vector<std::string>& seed_and_choices);

}  // namespace testing_support
