// Standard output for prep mode: whole sheets gathered in a fixed buffer and written in
// large pieces; output that is lost ends the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

// One prep run's standard output, owned by the run.
class PrepOutput {
 public:
  // Takes the buffer, once for the whole run.
  PrepOutput();

  // Room for at least bytes more, written out first when there is not: a sheet is formatted in
  // place and then kept with Keep.
  std::span<char> Room(std::size_t bytes);

  // Keeps the first bytes of the room last given, as one whole piece.
  void Keep(std::size_t bytes);

  // Writes out everything gathered.
  void Flush();

  // Flushes and closes standard output; a write that failed on the way ends the run with
  // "folkforge: write error: REASON" and status 1.
  void Finish();

 private:
  // The bytes gathered, and where each piece of them ends (the preamble, then each sheet):
  // output is cut back to one. Large enough that writing costs little next to the bytes.
  struct Gathered {
    std::array<char, std::size_t{128} * 1024> bytes;
    std::array<std::uint32_t, 4096> piece_ends;
  };

  std::unique_ptr<Gathered> gathered_;
  std::size_t length_ = 0;
  std::size_t piece_count_ = 0;
};
