#include "prep/batch_worker.h"

#include <pthread.h>
#include <sched.h>

#include <cassert>
#include <system_error>

#include "runtime/program.h"

namespace {

// Checks a waiting side makes awake before it sleeps: some tens of microseconds, longer than a
// batch usually keeps the other side.
constexpr int kAwakeChecks = 4096;

sigset_t BreakSet() {
  sigset_t breaks;
  sigemptyset(&breaks);
  for (const int signal_number : kBreakSignals) {
    sigaddset(&breaks, signal_number);
  }
  return breaks;
}

// A second thread pays only with a second processor to run on: on one, the two would take
// turns at every batch.
bool HasSecondProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) >= 2;
}

// A pause between two checks, which leaves the processor to its other work meanwhile.
void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

BatchWorker::BatchWorker(Finish finish, void* context) : finish_(finish), context_(context) {
  if (!HasSecondProcessor()) {
    return;
  }
  // Blocked before the thread starts, which sets the run's mask in itself.
  const sigset_t breaks = BreakSet();
  if (pthread_sigmask(SIG_BLOCK, &breaks, &run_mask_) != 0) {
    return;
  }
  try {
    thread_ = std::thread([this] { Run(); });
    threaded_ = true;
  } catch (const std::system_error&) {
    // No thread to be had (a limit of processes, say): the run finishes its batches itself.
    (void)pthread_sigmask(SIG_SETMASK, &run_mask_, nullptr);
  }
}

BatchWorker::~BatchWorker() {
  if (!threaded_) {
    return;
  }
  ending_.store(true);
  Wake(worker_sleeps_, worker_woken_);
  thread_.join();
  // A break that came meanwhile ends the run here, as it would have at once.
  (void)pthread_sigmask(SIG_SETMASK, &run_mask_, nullptr);
}

void BatchWorker::Hand(std::size_t slot, std::size_t whole, bool flush) {
  assert(slot < kMostSlots);
  if (!threaded_) {
    finish_(context_, slot, whole, flush);
    return;
  }
  const std::uint64_t handed = handed_.load(std::memory_order_relaxed);
  Await(run_sleeps_, run_woken_, [this, handed] { return handed - finished_.load() < kMostSlots; });
  waiting_[handed % kMostSlots] = {slot, whole, flush};
  slot_handed_at_[slot] = handed + 1;
  handed_.store(handed + 1);
  Wake(worker_sleeps_, worker_woken_);
}

void BatchWorker::Reclaim(std::size_t slot) {
  assert(slot < kMostSlots);
  if (threaded_) {
    Await(run_sleeps_, run_woken_, [this, slot] { return !Behind(slot); });
  }
}

bool BatchWorker::Behind(std::size_t slot) const {
  assert(slot < kMostSlots);
  return threaded_ && finished_.load() < slot_handed_at_[slot];
}

void BatchWorker::Drain() {
  if (threaded_) {
    Await(run_sleeps_, run_woken_, [this] { return finished_.load() == handed_.load(std::memory_order_relaxed); });
  }
}

void BatchWorker::Run() {
  // The mask the run had, breaks let in as they were.
  (void)pthread_sigmask(SIG_SETMASK, &run_mask_, nullptr);
  for (std::uint64_t finished = 0;; ++finished) {
    Await(worker_sleeps_, worker_woken_, [this, finished] { return handed_.load() > finished || ending_.load(); });
    if (handed_.load() == finished) {
      return;
    }
    const Request request = waiting_[finished % kMostSlots];
    finish_(context_, request.slot, request.whole, request.flush);
    finished_.store(finished + 1);
    Wake(run_sleeps_, run_woken_);
  }
}

template <typename Done>
void BatchWorker::Await(std::atomic<bool>& sleeping, std::condition_variable& woken, Done done) {
  for (int check = 0; check < kAwakeChecks; ++check) {
    if (done()) {
      return;
    }
    Relax();
  }
  std::unique_lock lock(mutex_);
  // Set before the last look, and the other side sets its count before it looks at this: one
  // of the two sees the other's.
  sleeping.store(true);
  woken.wait(lock, done);
  sleeping.store(false);
}

void BatchWorker::Wake(const std::atomic<bool>& sleeping, std::condition_variable& woken) {
  if (sleeping.load()) {
    // Under the lock: the sleeper is either before its last look or waiting.
    const std::lock_guard lock(mutex_);
    woken.notify_one();
  }
}
