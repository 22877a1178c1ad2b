// The keyboard layer on arbitrary piped bytes, against a model of its rules for a pipe.
//
// Input: bytes 0 and 1 are a 16-call plan (bit k set: call k, mod 16, is ReadKey, else
// ReadInteger); the rest is standard input.
//
// The layer remembers the end of its input for the rest of the process, so every input is
// run in a child process. The child's coverage counters are copied back to this process,
// so that the fuzzer is still guided by the code the child ran.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "child_coverage.h"
#include "console/keyboard.h"
#include "console/token.h"
#include "require.h"

namespace {

constexpr const char* kSubject = "keyboard layer";

constexpr std::size_t kLineCapacity = 81;

// Piped input: a line runs to LF, only its first 81 characters are kept; its tokens are the
// runs of non-separators, cut into pieces of 80. Keys are taken from the input directly.
class PipedKeyboard {
 public:
  explicit PipedKeyboard(std::string_view input) : input_(input) {}

  std::int16_t Integer() {
    while (tokens_.empty()) {
      if (at_ == input_.size()) {
        return 0;
      }
      const std::size_t lf = input_.find('\n', at_);
      const std::size_t end = lf == std::string_view::npos ? input_.size() : lf;
      const std::string_view line = input_.substr(at_, std::min(end - at_, kLineCapacity));
      at_ = lf == std::string_view::npos ? input_.size() : lf + 1;
      Split(line);
    }
    const std::string token = tokens_.front();
    tokens_.pop_front();
    return ParseInteger(token);
  }

  std::uint8_t Key() {
    if (at_ == input_.size()) {
      return 0;
    }
    const auto byte = static_cast<std::uint8_t>(input_[at_++]);
    return byte == 224 ? 0 : byte;
  }

 private:
  void Split(std::string_view line) {
    std::string run;
    for (const char ch : line) {
      if (!IsSeparator(static_cast<unsigned char>(ch))) {
        run += ch;
      } else if (!run.empty()) {
        Push(run);
      }
    }
    Push(run);
  }

  void Push(std::string& run) {
    for (std::size_t k = 0; k < run.size(); k += kTokenCapacity) {
      tokens_.push_back(run.substr(k, kTokenCapacity));
    }
    run.clear();
  }

  std::string_view input_;
  std::size_t at_ = 0;
  std::deque<std::string> tokens_;
};

void RunCalls(std::uint16_t plan, std::string_view input) {
  PipedKeyboard model(input);
  // Each call before the end takes a byte or a token, so this bound goes past the end.
  const std::size_t calls = 2 * input.size() + 4;
  for (std::size_t call = 0; call < calls; ++call) {
    if ((plan >> (call % 16) & 1U) != 0) {
      Require(ReadKey() == model.Key(), kSubject, call, "key differs");
    } else {
      Require(ReadInteger() == model.Integer(), kSubject, call, "number differs");
    }
  }
}

// Shared with every child, which leaves its counters here before it exits.
std::span<std::uint8_t> SharedCounters() {
  static const std::span<std::uint8_t> shared = [] {
    signal(SIGPIPE, SIG_IGN);  // a child may finish before taking all of its input
    const std::size_t size = CoverageCounters().size();
    void* map = size == 0 ? MAP_FAILED : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return map == MAP_FAILED ? std::span<std::uint8_t>()
                             : std::span<std::uint8_t>(static_cast<std::uint8_t*>(map), size);
  }();
  return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<std::uint8_t> shared = SharedCounters();
  const auto plan = static_cast<std::uint16_t>((size > 0 ? data[0] : 0) | (size > 1 ? data[1] << 8 : 0));
  const std::string_view input(reinterpret_cast<const char*>(data) + std::min<std::size_t>(size, 2),
                               size - std::min<std::size_t>(size, 2));
  int pipe_ends[2];
  Require(pipe(pipe_ends) == 0, kSubject, 0, "no pipe");
  const pid_t child = fork();
  Require(child >= 0, kSubject, 0, "no fork");
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a child that hangs dies with the fuzzer's time-out
    const int null = open("/dev/null", O_WRONLY);
    dup2(pipe_ends[0], STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    close(null);
    RunCalls(plan, input);
    std::copy_n(CoverageCounters().begin(), shared.size(), shared.begin());
    _exit(0);
  }
  close(pipe_ends[0]);
  std::string_view rest = input;
  while (!rest.empty()) {
    const ssize_t put = write(pipe_ends[1], rest.data(), rest.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  close(pipe_ends[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  Require(WIFEXITED(status) && WEXITSTATUS(status) == 0, kSubject, 0, "the child failed (its report is above)");
  std::copy(shared.begin(), shared.end(), CoverageCounters().begin());
  return 0;
}
