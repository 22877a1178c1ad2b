// Counts the heap allocations of the whole process and, at exit, writes the count in decimal
// to the file that FOLKFORGE_ALLOCATION_REPORT names, so the transcript stays untouched.
// operator new takes its memory from malloc, so counting malloc counts it too.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define FOLKFORGE_ALLOCATOR_IS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLKFORGE_ALLOCATOR_IS_SANITIZED 1
#endif
#endif

namespace {

std::atomic<unsigned long> allocations{0};
const char* report_path = nullptr;

void Count() { allocations.fetch_add(1, std::memory_order_relaxed); }

// No heap and no stdio here: the report must not add to what it reports.
void WriteReport() {
  if (report_path == nullptr) {
    return;
  }
  std::array<char, 24> digits{};
  std::size_t start = digits.size();
  unsigned long count = allocations.load(std::memory_order_relaxed);
  do {
    digits[--start] = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count != 0);
  const int fd = open(report_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(fd, digits.data() + start, digits.size() - start);
    close(fd);
  }
}

}  // namespace

#ifdef FOLKFORGE_ALLOCATOR_IS_SANITIZED
// The sanitizer owns malloc; it tells its hooks about every allocation instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(  // NOLINT(bugprone-reserved-identifier)
    void (*malloc_hook)(const volatile void*, std::size_t), void (*free_hook)(const volatile void*));

namespace {
void InstallCounter() {
  __sanitizer_install_malloc_and_free_hooks([](const volatile void*, std::size_t) { Count(); },
                                            [](const volatile void*) {});
}
}  // namespace
#else
// glibc's own entry points, under the names it keeps for allocators that wrap it.
extern "C" {
void* __libc_malloc(std::size_t size);  // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) noexcept {
  Count();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) noexcept {
  Count();
  return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  Count();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  Count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
    return EINVAL;
  }
  Count();
  void* const memory = __libc_memalign(alignment, size);
  if (memory == nullptr) {
    return ENOMEM;
  }
  *pointer = memory;
  return 0;
}
void free(void* pointer) noexcept { __libc_free(pointer); }
}

namespace {
void InstallCounter() {}
}  // namespace
#endif

namespace {

// Early, so that the report is written after every later exit handler and destructor.
[[gnu::constructor(101)]] void StartCounting() {
  InstallCounter();
  report_path = std::getenv("FOLKFORGE_ALLOCATION_REPORT");
  std::atexit(WriteReport);
  // One allocation the count must show, or the counter is not in the path at all.
  void* (*volatile allocate)(std::size_t) = std::malloc;
  std::free(allocate(1));
}

}  // namespace
