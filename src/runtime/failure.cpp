#include "runtime/failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <span>

#include "console/quote.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "console/utf8.h"
#include "console/write_all.h"

// The linker's mark for the first byte of the executable's image.
extern "C" const char __executable_start[];  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

constexpr std::string_view kDumpName = "ERRORINF.$$$";
constexpr std::string_view kFinalLine = "Runtime Error - ERRORINF.$$$ Created";
constexpr std::size_t kMessageShown = 80;
constexpr std::size_t kFileNameShown = 64;
// Room for a whole path, folder and all, each byte of it escaped, and the words around it.
constexpr std::size_t kReportCapacity = 4 * PATH_MAX + 64;

// Read on the failure path, which any checked operation can enter without a caller to ask.
bool reports_to_standard_error = false;

// A fixed-capacity text that cuts whatever no longer fits; no heap on the failure path.
template <std::size_t kCapacity>
struct Text {
  std::array<char, kCapacity> bytes{};
  std::size_t length = 0;

  void Append(std::string_view piece) {
    const std::size_t take = std::min(piece.size(), kCapacity - length);
    std::memcpy(bytes.data() + length, piece.data(), take);
    length += take;
  }
  void AppendHex4(std::uint16_t value) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
      Append(kDigits.substr((value >> shift) & 0xF, 1));
    }
  }
  void AppendDecimal(std::uint16_t value) {
    std::array<char, 5> digits{};
    Append(DecimalDigits(value, digits));
  }
  [[nodiscard]] std::string_view View() const { return {bytes.data(), length}; }
};

void WriteStandardError(std::string_view text) { (void)WriteAll(STDERR_FILENO, text); }

// Only a regular file of that name is ever written: not through a link, not a device or pipe.
void WriteDump(std::uint16_t number, ErrorLocation location) {
  const int fd =
      open(kDumpName.data(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    return;
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    Text<32 + PATH_MAX> dump;
    dump.AppendHex4(location.loaded_segment);
    dump.Append("/");
    dump.AppendHex4(location.relative_segment);
    dump.Append(":");
    dump.AppendHex4(location.offset);
    dump.Append(" ");
    dump.AppendHex4(number);
    dump.Append("\r\n");
    std::array<char, PATH_MAX> path{};
    const ssize_t path_length = readlink("/proc/self/exe", path.data(), path.size());
    // A path that fills the buffer may be cut: an empty line is better than a wrong path.
    if (path_length > 0 && static_cast<std::size_t>(path_length) < path.size()) {
      dump.Append(std::string_view(path.data(), static_cast<std::size_t>(path_length)));
    }
    dump.Append("\r\n");
    dump.Append(std::string_view(&kCtrlZ, 1));
    [[maybe_unused]] const ssize_t ignored = write(fd, dump.bytes.data(), dump.length);
  }
  close(fd);
}

// The return address of its call: a point inside the caller.
[[gnu::noinline]] const void* CallerAddress() { return __builtin_return_address(0); }

// FatalError, showing at most shown characters of the message.
[[noreturn]] void Fail(std::uint16_t number, ErrorLocation location, std::string_view message, std::size_t shown) {
  if (!message.empty() && reports_to_standard_error) {
    WriteStandardError(message.substr(0, shown));
    WriteStandardError("\n");
  } else if (!message.empty()) {
    WriteText(message.substr(0, shown));
    WriteNewline();
  }
  WriteDump(number, location);
  WriteStandardError(kFinalLine);
  WriteStandardError(reports_to_standard_error ? "\n" : "\r\n");
  RestoreTerminalForGood();
  _exit(number & 0xFF);  // nothing else runs before the end
}

}  // namespace

ErrorLocation LocationOf(const void* code_address) {
  const auto loaded = reinterpret_cast<std::uintptr_t>(code_address);
  const auto relative = loaded - reinterpret_cast<std::uintptr_t>(__executable_start);
  return ErrorLocation{static_cast<std::uint16_t>(loaded >> 16), static_cast<std::uint16_t>(relative >> 16),
                       static_cast<std::uint16_t>(relative)};
}

void SendReportsToStandardError() { reports_to_standard_error = true; }

void FatalError(std::uint16_t number, ErrorLocation location, std::string_view message) {
  Fail(number, location, message, kMessageShown);
}

void ReportFileFailure(FileOperation operation, std::string_view file_name, std::uint16_t host_code,
                       std::string_view folder) {
  Text<kReportCapacity> message;
  if (operation == FileOperation::kOpen) {
    message.Append("Open : ");
    // The path is outside text: quoted, so that a folder named with a control sequence shows as
    // its escapes, on the screen at the table too. A bare list name has nothing to escape.
    Text<PATH_MAX + 1 + kFileNameShown> path;
    if (!folder.empty()) {
      path.Append(folder);
      path.Append("/");
    }
    path.Append(file_name.substr(0, std::min(file_name.find('\0'), kFileNameShown)));
    message.length += QuoteInto(path.View(), std::span(message.bytes).subspan(message.length), kQuotePathColumns);
  } else {
    message.Append("Close : ");
  }
  message.Append(". Dos Error Code ");
  message.AppendDecimal(host_code);
  Fail(static_cast<std::uint16_t>(kFileCloseFailed + static_cast<std::uint16_t>(operation)),
       LocationOf(CallerAddress()), message.View(), folder.empty() ? kMessageShown : message.length);
}

// Each check reports the point its caller goes on from: the code just after the test.
[[gnu::noinline]] std::uint16_t CheckedAdd(std::uint16_t a, std::uint16_t b) {
  const unsigned sum = unsigned{a} + b;
  if (sum > 0xFFFF) {
    FatalError(kArithmeticOverflow, LocationOf(__builtin_return_address(0)), {});
  }
  return static_cast<std::uint16_t>(sum);
}

[[gnu::noinline]] std::uint16_t CheckedSub(std::uint16_t a, std::uint16_t b) {
  if (b > a) {
    FatalError(kArithmeticOverflow, LocationOf(__builtin_return_address(0)), {});
  }
  return static_cast<std::uint16_t>(a - b);
}

[[gnu::noinline]] std::uint16_t CheckedMul(std::uint16_t a, std::uint16_t b) {
  const unsigned long product = static_cast<unsigned long>(a) * b;
  if (product > 0xFFFF) {
    FatalError(kArithmeticOverflow, LocationOf(__builtin_return_address(0)), {});
  }
  return static_cast<std::uint16_t>(product);
}

[[gnu::noinline]] void FailForNoMemory() { FatalError(kNoMemoryAtStart, LocationOf(__builtin_return_address(0)), {}); }

[[gnu::noinline]] std::uint16_t ToUnsigned(std::int16_t value) {
  if (value < 0) {
    FatalError(kNegativeToUnsigned, LocationOf(__builtin_return_address(0)), {});
  }
  return static_cast<std::uint16_t>(value);
}
