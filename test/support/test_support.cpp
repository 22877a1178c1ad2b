/*
 * Gives tests scratch folders, fixture and golden files, captured output and a harness that runs a
 * program as a child process. RunBinary is the centre: it builds the argument and environment
 * arrays before fork, joins parent and child by pipes, and moves input and output in one poll loop
 * until both outputs end or a deadline passes. ExitCode reads the status it returns, and
 * PrepSheets is a ready-made run on top of it. The folders behind EmptyFolder and
 * ProgramForAnyUser are made on first use and shared by later calls.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "lists/list_names.h"

namespace testing_support {

namespace fs = std::filesystem;

const std::vector<std::string>& ListFileNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < kListCount; ++k) {
      names.emplace_back(ListFileName(static_cast<ListId>(k)));
    }
    return names;
  }();
  return kNames;
}

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(FOLKFORGE_GOLDEN_DIR) + "/" + name, std::ios::binary);
  if (!in) {
    throw std::runtime_error("no golden file " + name);
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "folkforge-test-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer, and
  // pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken its own rights to the folder away; without them remove_all could not
  // empty it. The error codes keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(File(name), std::ios::binary | std::ios::trunc) << bytes;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::Exists(const std::string& name) const {
  std::error_code ignored;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // existing.
  return fs::exists(fs::symlink_status(File(name), ignored));
}

void WriteFixtureLists(const TempDir& dir) {
  for (const std::string& name : ListFileNames()) {
    const std::string stem = name.substr(0, name.find('.'));
    dir.Write(name, "3\r\n" + stem + " one\r\n" + stem + " two\r\n" + stem + " three\r\n");
  }
}

void CopyShippedLists(const TempDir& dir) {
  for (const std::string& name : ListFileNames()) {
    fs::copy_file(kShippedLists + "/" + name, dir.File(name), fs::copy_options::overwrite_existing);
  }
}

std::string CaptureStdout(const std::function<void()>& body) {
  char path[] = "/tmp/folkforge-capture-XXXXXX";
  const int file = mkstemp(path);
  // The open descriptor keeps the unlinked file's data alive until close, so no file is left
  // behind even if body ends the process.
  unlink(path);
  const int saved = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  body();
  // Text still sitting in a stdio or stream buffer goes to the real output later, so body must
  // flush what it wants captured.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string bytes;
  // Both descriptors share one file offset, which the writes left at the end.
  lseek(file, 0, SEEK_SET);
  char chunk[4096];
  ssize_t got = 0;
  while ((got = read(file, chunk, sizeof chunk)) > 0) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  close(file);
  return bytes;
}

const std::string& EmptyFolder() {
  static const TempDir kEmpty;
  return kEmpty.path();
}

const std::string& ProgramForAnyUser() {
  // Declared before kCopy so that the folder exists when the copy is made into it.
  static const TempDir kFolder;
  static const std::string kCopy = [] {
    const fs::perms open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;
    const std::string copy = kFolder.File("folkforge");
    fs::copy_file(kProgram, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, open_to_all);
    // mkdtemp makes the folder for its owner alone; other users need to enter it as well as to
    // execute the copy.
    fs::permissions(kFolder.path(), open_to_all);
    return copy;
  }();
  return kCopy;
}

ProgramEnvironment::ProgramEnvironment(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> settings = {{"PATH", "/usr/bin:/bin"},
                                                 {"TERM", "xterm"},
                                                 {"XDG_DATA_HOME", EmptyFolder()},
                                                 {"XDG_DATA_DIRS", EmptyFolder()},
                                                 {"XDG_CONFIG_HOME", EmptyFolder()}};
  for (const auto& [key, value] : extra) {
    settings[key] = value;
  }
  entries_.reserve(settings.size());
  for (const auto& [key, value] : settings) {
    entries_.push_back(key);
    entries_.back().append("=").append(value);
  }
  pointers_.reserve(entries_.size() + 1);
  // Pointers are taken once entries_ is complete, because growing the vector would move the
  // strings, and a short string's characters move with it.
  for (std::string& entry : entries_) {
    pointers_.push_back(entry.data());
  }
  pointers_.push_back(nullptr);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& part : parts) {
    all += part;
  }
  return all;
}

std::string ProgramPath(const std::string& program) {
  char path[PATH_MAX];
  const char* resolved = realpath(program.c_str(), path);
  return resolved == nullptr ? std::string() : std::string(resolved);
}

SignalsHeldOverFork::SignalsHeldOverFork() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before_);
}

// Puts back the earlier mask instead of unblocking everything, so signals the caller already held
// stay held.
SignalsHeldOverFork::~SignalsHeldOverFork() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

void DefaultSignalsForExec() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    // SIGKILL and SIGSTOP refuse a new disposition, so the result is ignored.
    static_cast<void>(signal(signal_number, SIG_DFL));
  }
  sigset_t none;
  sigemptyset(&none);
  // Unblocking comes last: a signal that arrived while held is delivered here and meets its
  // default action.
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

ArgumentVector::ArgumentVector(std::vector<std::string> words) : words_(std::move(words)) {
  for (std::string& word : words_) {
    pointers_.push_back(word.data());
  }
  pointers_.push_back(nullptr);
}

namespace {

// Keeps the calling process to the first processor it may use; async-signal-safe, for a child.
bool RunOnOneProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return false;
  }
  // With processors 2 and 3 allowed, this pins the process to 2.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      return sched_setaffinity(0, sizeof one, &one) == 0;
    }
  }
  return false;
}

}  // namespace

RunResult RunBinary(const std::string& program, const std::string& dir, const RunOptions& options) {
  int in[2];
  int out[2];
  int err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    throw std::runtime_error("pipe failed");
  }
  ProgramEnvironment environment(options.env);
  std::vector<std::string> words{program};
  words.insert(words.end(), options.args.begin(), options.args.end());
  ArgumentVector argv(std::move(words));

  // The child inherits the full block and lifts it itself in DefaultSignalsForExec; the parent
  // lifts its own at held.reset().
  std::optional<SignalsHeldOverFork> held(std::in_place);
  const pid_t child = fork();
  if (child == 0) {
    DefaultSignalsForExec();
    setsid();  // no controlling terminal: the test never clears the developer's screen
    dup2(in[0], STDIN_FILENO);
    if (!options.stdout_path.empty()) {
      const int file = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(file, STDOUT_FILENO);
    } else {
      dup2(out[1], STDOUT_FILENO);
    }
    dup2(err[1], STDERR_FILENO);
    // A copy of in[1] left open in the child would keep its standard input from ever reaching the
    // end.
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      close(fd);
    }
    // The group changes first, since after setuid the process may no longer have the right to
    // change it.
    if (options.uid >= 0 &&
        (setgid(static_cast<gid_t>(options.uid)) != 0 || setuid(static_cast<uid_t>(options.uid)) != 0)) {
      _exit(125);
    }
    if (options.one_processor && !RunOnOneProcessor()) {
      _exit(124);
    }
    if (chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    // Runs after chdir, so a relative program path is looked up from dir. Reaching the next line
    // means execve failed, which the caller sees as exit code 127; 124 to 126 mark the earlier
    // steps.
    execve(program.c_str(), argv.data(), environment.Pointers());
    _exit(127);
  }
  held.reset();
  // While the parent held the write ends of the output pipes, its reads would not see end of file
  // after the child exits.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (options.close_stdout_early) {
    close(out[0]);
    out[0] = -1;
  }
  // Writing to a program that has stopped reading then fails with EPIPE instead of killing the
  // test process.
  signal(SIGPIPE, SIG_IGN);
  // The whole input goes in first; the program reads it as it goes.
  std::string_view pending = options.input;
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // A blocking write of a large input could deadlock: the parent stuck on a full input pipe, the
  // child on a full output pipe that nobody drains.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  bool signalled = false;
  if (pending.empty() && !options.signal_when) {
    close(in[1]);
    in[1] = -1;
  }
  while (out[0] >= 0 || err[0] >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // waitpid below then reports death by signal, which ExitCode turns into -1.
      kill(child, SIGKILL);
      break;
    }
    // poll skips negative descriptors. The input pipe is left out once nothing is pending, as a
    // writable pipe would wake the loop constantly.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {pending.empty() ? -1 : in[1], POLLOUT, 0}};
    // The 100 ms limit lets the deadline and signal_when be checked even while the program is
    // silent.
    if (poll(fds, 3, 100) < 0 && errno != EINTR) {
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // POLLHUP may come with bytes still in the pipe, so reading goes on until read returns 0.
      if (fds[k].fd >= 0 && (fds[k].revents & (POLLIN | POLLHUP)) != 0) {
        char chunk[4096];
        const ssize_t got = read(fds[k].fd, chunk, sizeof chunk);
        if (got > 0) {
          (k == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(got));
        } else {
          close(fds[k].fd);
          (k == 0 ? out[0] : err[0]) = -1;
        }
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t put = write(in[1], pending.data(), pending.size());
      if (put > 0) {
        pending.remove_prefix(static_cast<std::size_t>(put));
      }
      if (put < 0 || (pending.empty() && !options.signal_when)) {
        close(in[1]);
        in[1] = -1;
      }
    }
    // signal_when gets all the output collected so far, not just the newest chunk, and is not
    // asked again after its first yes.
    if (options.signal_when && !signalled && options.signal_when(result.out)) {
      kill(child, options.signal_number);
      signalled = true;
    }
  }
  // Still open after a signal_when run, for instance; closing it gives a program that waits for
  // input its end of file before waitpid blocks.
  if (in[1] >= 0) {
    close(in[1]);
  }
  waitpid(child, &result.status, 0);
  return result;
}

int ExitCode(const RunResult& result) { return WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1; }

std::string PrepSheets(const std::string& dir, const std::vector<std::string>& seed_and_choices) {
  std::vector<std::string> args{"--seed"};
  args.insert(args.end(), seed_and_choices.begin(), seed_and_choices.end());
  const RunResult prep = RunBinary(kProgram, dir, RunOptions{.args = args});
  // A failed run is recorded without stopping the test, and the output is returned either way.
  EXPECT_EQ(ExitCode(prep), 0) << prep.err;
  return prep.out;
}

std::string Repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t k = 0; k < times; ++k) {
    text += piece;
  }
  return text;
}

std::string Dotted(std::size_t n, std::string_view part) {
  std::string key(part);
  // Dotted(3, "a") gives "a.a.a"; since the key starts with one part, n of 0 gives the same as 1.
  for (std::size_t k = 1; k < n; ++k) {
    key += ".";
    key += part;
  }
  return key;
}

std::string ReadmeToml(std::string_view heading) {
  std::ifstream in(kShippedLists + "/../README.md", std::ios::binary);
  const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t section = readme.find(heading);
  // If the heading is missing, section is npos and this search also finds nothing, so one check
  // covers both.
  const std::size_t start = readme.find("```toml\n", section);
  if (section == std::string::npos || start == std::string::npos) {
    return {};
  }
  // The 8 is the length of the opening fence line with its newline; the text returned stops just
  // before the closing fence.
  return readme.substr(start + 8, readme.find("```\n", start + 8) - start - 8);
}

}  // namespace testing_support
