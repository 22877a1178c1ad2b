#include "lists/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "console/token.h"
#include "console/utf8.h"
#include "lists/list_folders.h"
#include "runtime/failure.h"

namespace {

constexpr std::size_t kNameCapacity = 64;

// At most one file is open at a time, so one block buffer serves. Reading in blocks gives
// every operation exactly the characters a byte-at-a-time reader would, since nothing else
// moves the file position.
struct ReadBuffer {
  TextFile file = -1;
  bool end = false;
  std::size_t position = 0;
  std::size_t length = 0;
  std::size_t before = 0;               // the file's bytes in earlier blocks
  const unsigned char* data = nullptr;  // the block: bytes, or the text of a file in memory
  std::array<unsigned char, std::size_t{64} * 1024> bytes{};
};

// The handle of text read from memory: no descriptor of the system is ever negative.
constexpr TextFile kMemoryFile = -2;

// The process's one read buffer: shared by every pick, since only one list is ever open.
ReadBuffer buffer;

void StartBuffer(TextFile file) {
  buffer.file = file;
  buffer.end = false;
  buffer.position = 0;
  buffer.length = 0;
  buffer.before = 0;
  buffer.data = buffer.bytes.data();
}

// False at the end of the file. A failed read is taken as the end: callers only ever
// expect reading to go on, and empty text is what they get past the end.
bool FillBuffer(TextFile file) {
  if (buffer.file != file) {
    StartBuffer(file);
  }
  if (buffer.position < buffer.length) {
    return true;
  }
  while (!buffer.end) {
    buffer.before += buffer.length;
    buffer.length = 0;
    buffer.position = 0;
    const ssize_t got = read(file, buffer.bytes.data(), buffer.bytes.size());
    if (got > 0) {
      buffer.position = 0;
      buffer.length = static_cast<std::size_t>(got);
      assert(buffer.length <= buffer.bytes.size());
      return true;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    buffer.end = true;
  }
  return false;
}

std::uint16_t HostOpenCode(int error) {
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    default:
      return 5;  // access denied, and every other refusal
  }
}

// The first CR, LF or Ctrl-Z among the n bytes at p, or n. A pick passes over every line
// before its own, so this scan is most of its cost: sixteen bytes a step where the machine can.
std::size_t FindLineStop(const unsigned char* p, std::size_t n) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  for (; k + 16 <= n; k += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)), _mm_cmpeq_epi8(chunk, ctrl_z));
    const int mask = _mm_movemask_epi8(stops);
    if (mask != 0) {
      return k + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; k < n; ++k) {
    if (p[k] == '\r' || p[k] == '\n' || p[k] == kCtrlZ) {
      return k;
    }
  }
  return n;
}

// A regular file, made blocking again for reading.
bool IsReadableList(int file) {
  struct stat info {};
  if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  const int flags = fcntl(file, F_GETFL);
  return flags >= 0 && fcntl(file, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

TextFile OpenTextFile(std::string_view name) {
  name = name.substr(0, std::min(name.find('\0'), kNameCapacity));
  // Built in place: a pick allocates nothing.
  std::array<char, PATH_MAX> path{};
  const ListLookup found = LookUpList(name, path);
  if (found.folder == ListFolders().size()) {
    ReportFileFailure(FileOperation::kOpen, name, HostOpenCode(ENOENT));
  }
  const std::string& folder = ListFolders()[found.folder];
  if (found.file < 0) {
    ReportFileFailure(FileOperation::kOpen, name, HostOpenCode(found.error), folder);
  }
  assert(buffer.file < 0 && "one list file open at a time");
  if (!IsReadableList(found.file)) {
    // There, but no list: a FIFO, socket, folder or device.
    ReportFileFailure(FileOperation::kOpen, name, HostOpenCode(EACCES), folder);
  }
  StartBuffer(found.file);
  return found.file;
}

FileChar ReadFileChar(TextFile file) {
  if (!FillBuffer(file)) {
    return FileChar{static_cast<unsigned char>(kCtrlZ), true};
  }
  assert(buffer.position < buffer.length);
  return FileChar{buffer.data[buffer.position++], false};
}

void ReadFileToken(TextFile file, std::span<char> token) {
  FileChar next{};
  do {
    next = ReadFileChar(file);
  } while (!next.end && IsSeparator(next.ch));
  std::size_t length = 0;
  if (!next.end && !token.empty()) {
    token[length++] = static_cast<char>(next.ch);
    // A full token stops reading: the character after it stays for the next operation.
    while (length < token.size()) {
      next = ReadFileChar(file);
      if (next.end || IsSeparator(next.ch)) {
        break;
      }
      token[length++] = static_cast<char>(next.ch);
    }
  }
  if (length < token.size()) {
    token[length] = '\0';
  }
}

std::int16_t ReadFileInteger(TextFile file) {
  std::array<char, kTokenCapacity> token{};
  ReadFileToken(file, token);
  return ParseInteger(std::string_view(token.data(), token.size()));
}

void ReadFileLine(TextFile file, std::span<char> line) {
  std::size_t length = 0;
  while (length < line.size()) {
    if (!FillBuffer(file)) {
      line[length] = '\0';
      return;
    }
    const unsigned char* start = buffer.data + buffer.position;
    if (*start == '\n') {  // the LF after the last line's CR, most of the time
      ++buffer.position;
      continue;
    }
    const std::size_t room = std::min(buffer.length - buffer.position, line.size() - length);
    assert(buffer.position < buffer.length && length < line.size());
    const std::size_t text = FindLineStop(start, room);
    std::memcpy(line.data() + length, start, text);
    length += text;
    buffer.position += text;
    if (text == room) {
      continue;
    }
    buffer.position++;  // the stop byte is consumed
    if (start[text] != '\n') {
      line[length] = '\0';
      return;
    }
  }
}

TextFile OpenTextBytes(std::string_view bytes) {
  assert(buffer.file < 0 && "one list file open at a time");
  StartBuffer(kMemoryFile);
  buffer.data = reinterpret_cast<const unsigned char*>(bytes.data());
  buffer.length = bytes.size();
  buffer.end = true;
  return kMemoryFile;
}

std::size_t TextFileOffset(TextFile file) { return buffer.file == file ? buffer.before + buffer.position : 0; }

void CloseTextFile(TextFile file) {
  if (buffer.file == file) {
    StartBuffer(-1);
  }
  if (file == kMemoryFile) {
    return;
  }
  // The descriptor is gone after EINTR on this system; only a real refusal is a failure.
  if (close(file) < 0 && errno != EINTR) {
    ReportFileFailure(FileOperation::kClose, {}, errno == EBADF ? 6 : 5);
  }
}

int ReadRest(int fd, std::string& bytes) {
  std::array<char, 65536> block{};
  for (;;) {
    const ssize_t got = read(fd, block.data(), block.size());
    if (got > 0) {
      if (bytes.size() + static_cast<std::size_t>(got) > kMaxListBytes) {
        return EFBIG;
      }
      bytes.append(block.data(), static_cast<std::size_t>(got));
    } else if (got == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

std::string ReadWholeFile(const std::string& path, std::string& bytes) {
  int fd = -1;
  // Not waiting: a FIFO would hold the run up.
  while ((fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) < 0 && errno == EINTR) {
  }
  if (fd < 0) {
    return std::strerror(errno);
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a regular file";
  }
  bytes.clear();
  // Room for the whole file at once: growing by doubling would leave freed blocks behind.
  if (static_cast<std::size_t>(info.st_size) <= kMaxListBytes) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  const int error = static_cast<std::size_t>(info.st_size) > kMaxListBytes ? EFBIG : ReadRest(fd, bytes);
  close(fd);
  if (error == EFBIG) {
    return "is larger than " + std::to_string(kMaxListBytes >> 20U) + " MiB";
  }
  return error == 0 ? std::string() : std::strerror(error);
}
