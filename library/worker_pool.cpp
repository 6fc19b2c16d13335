#include "library/worker_pool.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace structural::detail {
namespace {

// A thread of a batch that the system would not start: thread `number` (1 is
// the caller's own) of `count`.
[[noreturn]] void cannot_start(const char* caller, const std::system_error& e, std::size_t number, unsigned count) {
  throw std::system_error(e.code(), std::string(caller) + ": cannot start thread " + std::to_string(number) + " of " +
                                        std::to_string(count));
}

class KeptThreads {
 public:
  KeptThreads() : owner_(::getpid()) {}

  pid_t owner() const { return owner_; }

  // Claims the threads for one batch; false while another batch has them.
  bool claim() { return !busy_.exchange(true, std::memory_order_acquire); }
  void release() { busy_.store(false, std::memory_order_release); }

  // With the threads claimed: has at least `count` - 1 started.
  void grow(const char* caller, unsigned count) {
    while (workers_.size() + 1 < count) {
      const unsigned index = static_cast<unsigned>(workers_.size()) + 1;
      // The batch that follows is the first one the new thread serves,
      // however late it starts waiting.
      std::uint64_t seen;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen = generation_;
      }
      try {
        workers_.emplace_back([this, index, seen] { serve(index, seen); });
      } catch (const std::system_error& e) {
        cannot_start(caller, e, index + 1, count);
      }
      // A kept thread lives as long as the process.
      workers_.back().detach();
    }
  }

  // With the threads claimed and grown: runs the batch's slices.
  void run(unsigned count, SliceJob job, void* context) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = job;
      context_ = context;
      slices_ = count;
      remaining_ = count - 1;
      ++generation_;
    }
    wake_.notify_all();
    job(context, 0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return remaining_ == 0; });
  }

 private:
  void serve(unsigned index, std::uint64_t seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (index >= slices_) continue;  // a smaller batch than the threads kept
      const SliceJob job = job_;
      void* const context = context_;
      lock.unlock();
      job(context, index);
      lock.lock();
      if (--remaining_ == 0) done_.notify_one();
    }
  }

  const pid_t owner_;
  std::atomic<bool> busy_{false};
  std::vector<std::thread> workers_;  // touched only by the claiming batch
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::uint64_t generation_ = 0;
  SliceJob job_ = nullptr;
  void* context_ = nullptr;
  unsigned slices_ = 0;
  unsigned remaining_ = 0;
};

// The kept threads of this process, made by the first batch that asks. A
// forked child has none of its parent's threads: its first batch makes its
// own set, and leaves the parent's copy unused.
std::mutex kept_mutex;
KeptThreads* kept = nullptr;

KeptThreads* kept_threads() {
  // A try: a child forked while another thread held the lock would wait
  // forever; it spawns its batches' threads instead.
  std::unique_lock<std::mutex> lock(kept_mutex, std::try_to_lock);
  if (!lock.owns_lock()) return nullptr;
  if (kept == nullptr || kept->owner() != ::getpid()) kept = new KeptThreads;
  return kept;
}

// Runs the batch on the kept threads; false, having run nothing, when they
// cannot serve it: another batch is using them, count is more than one per
// core, or the process was forked from the one that started them.
bool run_on_kept_threads(const char* caller, unsigned count, SliceJob job, void* context) {
  if (count > cores()) return false;
  KeptThreads* threads = kept_threads();
  if (threads == nullptr || !threads->claim()) return false;
  try {
    threads->grow(caller, count);
  } catch (...) {
    threads->release();
    throw;
  }
  threads->run(count, job, context);
  threads->release();
  return true;
}

// Runs the batch on threads of its own, started for it.
void run_on_own_threads(const char* caller, unsigned count, SliceJob job, void* context) {
  std::vector<std::thread> workers;
  workers.reserve(count - 1);
  try {
    for (unsigned t = 1; t < count; ++t) workers.emplace_back(job, context, t);
  } catch (const std::system_error& e) {
    // Wait for the slices already started before reporting: no thread may
    // still write into the caller's results after the exception.
    for (std::thread& w : workers) w.join();
    cannot_start(caller, e, workers.size() + 2, count);
  }
  job(context, 0);
  for (std::thread& w : workers) w.join();
}

}  // namespace

unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

void run_slices(const char* caller, unsigned count, SliceJob job, void* context) {
  if (count == 1) {
    job(context, 0);
    return;
  }
  if (!run_on_kept_threads(caller, count, job, context)) run_on_own_threads(caller, count, job, context);
}

}  // namespace structural::detail
