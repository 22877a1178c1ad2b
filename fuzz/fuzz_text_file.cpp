// The list file reader on arbitrary file bytes, against a model that applies the reading
// rules one byte at a time: the block reader must deliver exactly what the model does.
//
// Input: byte 0 pads the file when its top bit is set, so that bits 1 to 6 give how many
// bytes of the body lie before the first block boundary, with spaces before the body when
// bit 0 is set and line feeds when not; byte 1 is the number of operations (mod 64); two
// bytes per operation follow (its kind mod 4, then its capacity mod 80, plus 1); the rest
// is the body.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/token.h"
#include "lists/text_file.h"
#include "require.h"

namespace {

constexpr const char* kSubject = "text file reader";

constexpr std::size_t kBlock = 64 * 1024;  // the reader's block
constexpr unsigned char kCtrlZ = 26;
constexpr char kUntouched = '\x5A';

class ByteAtATimeReader {
 public:
  explicit ByteAtATimeReader(std::string_view bytes) : bytes_(bytes) {}

  FileChar Char() {
    if (at_ == bytes_.size()) {
      return FileChar{kCtrlZ, true};
    }
    return FileChar{static_cast<unsigned char>(bytes_[at_++]), false};
  }

  void Token(std::span<char> token) {
    while (at_ < bytes_.size() && IsSeparator(Byte(at_))) {
      ++at_;
    }
    const std::size_t start = at_;
    while (at_ < bytes_.size() && at_ - start < token.size() && !IsSeparator(Byte(at_))) {
      ++at_;
    }
    const std::size_t length = at_ - start;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), length, token.begin());
    if (length < token.size()) {
      token[length] = '\0';
      if (at_ < bytes_.size()) {
        ++at_;  // the separator that ended it
      }
    }
  }

  void Line(std::span<char> line) {
    std::size_t length = 0;
    while (length < line.size()) {
      const FileChar next = Char();
      if (next.end || next.ch == '\r' || next.ch == kCtrlZ) {
        line[length] = '\0';
        return;
      }
      if (next.ch != '\n') {
        line[length++] = static_cast<char>(next.ch);
      }
    }
  }

  [[nodiscard]] bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  [[nodiscard]] unsigned char Byte(std::size_t k) const { return static_cast<unsigned char>(bytes_[k]); }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

// One file per process, rewritten for every input. A plain array: it must outlive the
// exit handler that removes the file.
const char* FilePath() {
  static char path[64] = {};
  if (path[0] == '\0') {
    std::snprintf(path, sizeof path, "/tmp/folkforge-fuzz-text-%ld.lst", static_cast<long>(getpid()));
    std::atexit([] { unlink(FilePath()); });
  }
  return path;
}

void WriteFile(const std::string& bytes) {
  const int fd = open(FilePath(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::string_view rest = bytes;
  while (fd >= 0 && !rest.empty()) {
    const ssize_t put = write(fd, rest.data(), rest.size());
    if (put <= 0) {
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  Require(fd >= 0 && rest.empty() && close(fd) == 0, kSubject, 0, "could not write the file under test");
}

// The text before the zero holds none of the characters that end it.
bool HoldsNone(const std::vector<char>& text, bool (*stop)(unsigned char)) {
  const auto end = std::find(text.begin(), text.end(), '\0');
  return std::none_of(text.begin(), end, [stop](char ch) { return stop(static_cast<unsigned char>(ch)); });
}

bool EndsLine(unsigned char ch) { return ch == '\r' || ch == '\n' || ch == kCtrlZ; }

enum class Operation { kLine, kToken, kChar, kInteger };

// Runs one operation on the reader and on the model and requires the same result.
void Step(TextFile file, ByteAtATimeReader& model, Operation operation, std::size_t capacity, std::size_t step) {
  switch (operation) {
    case Operation::kLine:
    case Operation::kToken: {
      // Exactly the capacity on the heap, so that a write past it is caught.
      std::vector<char> got(capacity, kUntouched);
      std::vector<char> expected(capacity, kUntouched);
      if (operation == Operation::kLine) {
        ReadFileLine(file, got);
        model.Line(expected);
        Require(HoldsNone(got, EndsLine), kSubject, step, "a line holds a line end");
      } else {
        ReadFileToken(file, got);
        model.Token(expected);
        Require(HoldsNone(got, IsSeparator), kSubject, step, "a token holds a separator");
      }
      Require(got == expected, kSubject, step, "text differs from the byte-at-a-time reading");
      break;
    }
    case Operation::kChar: {
      const FileChar got = ReadFileChar(file);
      const FileChar expected = model.Char();
      Require(got.ch == expected.ch && got.end == expected.end, kSubject, step, "character differs");
      break;
    }
    case Operation::kInteger: {
      std::array<char, kTokenCapacity> token{};
      model.Token(token);
      Require(ReadFileInteger(file) == ParseInteger(std::string_view(token.data(), token.size())), kSubject, step,
              "number differs");
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto at = [&](std::size_t k) { return k < size ? data[k] : std::uint8_t{0}; };
  const std::uint8_t padding = at(0);
  const std::size_t operations = at(1) % 64;
  const std::size_t body = std::min(size, 2 + 2 * operations);

  std::string bytes;
  if ((padding & 0x80) != 0) {
    bytes.assign(kBlock - ((padding >> 1) & 63), (padding & 1) != 0 ? ' ' : '\n');
  }
  bytes.append(reinterpret_cast<const char*>(data) + body, size - body);
  WriteFile(bytes);

  ByteAtATimeReader model(bytes);
  const TextFile file = OpenTextFile(FilePath());
  std::size_t step = 0;
  Step(file, model, Operation::kInteger, 0, step++);
  for (std::size_t k = 0; k < operations; ++k) {
    Step(file, model, static_cast<Operation>(at(2 + 2 * k) % 4), at(3 + 2 * k) % 80 + 1U, step++);
  }
  // Every line read takes at least one byte until the end, and past it all reads are empty.
  while (!model.AtEnd()) {
    Step(file, model, Operation::kLine, kTokenCapacity, step++);
  }
  for (const Operation op : {Operation::kLine, Operation::kToken, Operation::kChar, Operation::kInteger}) {
    Step(file, model, op, kTokenCapacity, step++);
  }
  CloseTextFile(file);
  return 0;
}
