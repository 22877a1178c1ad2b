// The failure layer: checked 16-bit arithmetic and the one way the program ends on a failure.
#pragma once

#include <cstdint>
#include <string_view>

// Run-time error numbers; each becomes the exit status.
enum RuntimeError : std::uint16_t {
  kArithmeticOverflow = 4,
  kNegativeToUnsigned = 5,
  kNoMemoryAtStart = 17,
  kFileCloseFailed = 160,
  kFileOpenFailed = 162,
};

// File operations, whose codes added to 160 give the error number.
enum class FileOperation : std::uint16_t { kClose = 0, kOpen = 2 };

// Where a failure was detected, as three 16-bit fields of a code address.
struct ErrorLocation {
  std::uint16_t loaded_segment;    // bits 16-31 of the address as loaded
  std::uint16_t relative_segment;  // bits 16-31 of the address within the executable's image
  std::uint16_t offset;            // bits 0-15 of the address within the executable's image
};

// From now on failure reports go to standard error with LF line ends, leaving standard
// output to the data written before.
void SendReportsToStandardError();

// The location fields of a code address of this program.
ErrorLocation LocationOf(const void* code_address);

// Shows the message (if any), writes the dump file, reports on standard error and exits
// with the error number.
[[noreturn]] void FatalError(std::uint16_t number, ErrorLocation location, std::string_view message);

// Ends the program for a failed open or close, with a report line naming the file. A file
// found in one of the list folders is named by its whole path, folder first, and the report
// is shown whole: a cut path would not tell the user which file was refused.
[[noreturn]] void ReportFileFailure(FileOperation operation, std::string_view file_name, std::uint16_t host_code,
                                    std::string_view folder = {});

// a + b; failure 4 beyond 65535.
std::uint16_t CheckedAdd(std::uint16_t a, std::uint16_t b);

// a - b; failure 4 below 0.
std::uint16_t CheckedSub(std::uint16_t a, std::uint16_t b);

// a * b; failure 4 beyond 65535.
std::uint16_t CheckedMul(std::uint16_t a, std::uint16_t b);

// Ends the program for memory that ran out while a run was set up: failure 17, reported
// without allocating.
[[noreturn]] void FailForNoMemory();

// value unchanged; failure 5 when it is negative.
std::uint16_t ToUnsigned(std::int16_t value);
