// The night's log: every sheet shown, appended to a file the user names, under one heading
// per run. A lost sheet never stops the dialogue; it is owned up to at the end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// One run's log, made by main when --log is given and fed by the dialogue.
class NightLog {
 public:
  // Checks at start-up that path can be appended to, and is not the file standard output
  // writes to, and keeps it open; a missing file is only created when the first sheet comes.
  // Returns why it cannot be used, or "" when it can.
  std::string Open(const std::string& path);

  // Names the run's seed in the heading, so the night can be made again; the dialogue seeds
  // only after its first pause, long after the log was opened.
  void SetSeed(std::uint16_t seed);

  // Names the run's setting in the heading, as shown there.
  void SetSetting(std::string shown);

  // Appends one sheet with one write, the run's heading before the first and before any that
  // follows another run's sheets, so that each stands under its own run's seed.
  void Append(std::string_view sheet);

  // Puts "NOTE: note" under the last line of sheet, the sheet appended last; should another run
  // have appended since, the sheet goes again with its note, so that the note stands under it.
  void AddNote(std::string_view sheet, std::string_view note);

  // At the normal end: the report of sheets that were not kept on standard error, and the
  // exit status that goes with it (0 when every sheet was kept, or no log was opened).
  int Finish();

 private:
  // Counts one more sheet as not kept, for that reason.
  void Lose(int reason);

  // Writes bytes, which are one sheet (and perhaps the heading), in one write; false when the
  // sheet was not kept.
  bool WriteWhole(std::string_view bytes);

  // One append's bytes into out: the run's heading first when headed, then the parts; 0 when
  // they do not fit.
  [[nodiscard]] std::size_t Compose(std::span<char> out, bool headed,
                                    std::initializer_list<std::string_view> parts) const;

  // Whether the log still ends with the last sheet this run appended.
  [[nodiscard]] bool EndsWithOwnSheet() const;

  std::string path_;
  int fd_ = -1;  // -1 until a missing file is made for the first sheet
  bool open_ = false;
  off_t own_end_ = -1;                 // where this run's last sheet ends in the log, -1 before one
  std::time_t started_ = 0;            // the heading's date and time
  std::optional<std::uint16_t> seed_;  // the heading's seed, once the dialogue has drawn it
  std::string setting_;                // the heading's setting, if the run has one
  bool last_kept_ = false;             // the last sheet appended is in the file
  unsigned long lost_ = 0;
  unsigned long lost_notes_ = 0;
  int lost_reason_ = 0;
};
