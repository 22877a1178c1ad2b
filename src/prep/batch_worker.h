// A second thread for prep mode: it finishes the batches of sheets the run hands it (their
// entries taken, their sheets formatted and written) while the run draws the next, so that a
// run keeps two processors busy; with one processor each batch is finished as it is handed.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// Apart by this much, what one thread writes never slows what the other reads.
inline constexpr std::size_t kCacheLine = 64;

// Finishes handed batches in the order handed, on a thread of its own when there is a
// processor for it. Breaks reach only the thread that writes, so that one interrupts a write
// that waits; the run's own thread holds them off until the worker ends.
class BatchWorker {
 public:
  // finish(context, slot, whole, flush) finishes the batch in slot up to whole sheets, then
  // writes out everything gathered when flush is set. It runs on one thread at a time, never
  // beside another of its own calls.
  using Finish = void (*)(void* context, std::size_t slot, std::size_t whole, bool flush);

  // Slots are numbered below this.
  static constexpr std::size_t kMostSlots = 8;

  BatchWorker(Finish finish, void* context);
  BatchWorker(const BatchWorker&) = delete;
  BatchWorker& operator=(const BatchWorker&) = delete;
  BatchWorker(BatchWorker&&) = delete;
  BatchWorker& operator=(BatchWorker&&) = delete;

  // Finishes what was handed, then ends the thread and lets breaks in again.
  ~BatchWorker();

  // Hands the batch in slot over, to be finished up to whole sheets. The slot belongs to the
  // worker until Reclaim(slot) returns.
  void Hand(std::size_t slot, std::size_t whole, bool flush);

  // Waits until every hand-over of slot is finished: the run may fill it again.
  void Reclaim(std::size_t slot);

  // True when Reclaim(slot) would wait now.
  [[nodiscard]] bool Behind(std::size_t slot) const;

  // Waits until everything handed is finished.
  void Drain();

 private:
  struct Request {
    std::size_t slot;
    std::size_t whole;
    bool flush;
  };

  // The thread's loop: each request in turn, until the end.
  void Run();

  // Waits until done() holds: a while awake, since a batch takes only microseconds, then
  // asleep on the condition with sleeping set, for the other side to wake.
  template <typename Done>
  void Await(std::atomic<bool>& sleeping, std::condition_variable& woken, Done done);

  // Wakes the other side if it sleeps.
  void Wake(const std::atomic<bool>& sleeping, std::condition_variable& woken);

  // What the run writes, then what the worker writes, each on lines of its own; the rest is
  // set once or taken under the lock.
  alignas(kCacheLine) std::atomic<std::uint64_t> handed_{0};
  std::atomic<bool> run_sleeps_{false};
  bool threaded_ = false;
  std::array<Request, kMostSlots> waiting_{};               // by request number, round
  std::array<std::uint64_t, kMostSlots> slot_handed_at_{};  // by slot: requests handed by its last
  alignas(kCacheLine) std::atomic<std::uint64_t> finished_{0};
  std::atomic<bool> worker_sleeps_{false};
  std::atomic<bool> ending_{false};
  Finish finish_;
  void* context_;
  sigset_t run_mask_{};  // the run's thread's signal mask before the worker
  std::mutex mutex_;
  std::condition_variable worker_woken_;
  std::condition_variable run_woken_;
  std::thread thread_;
};
