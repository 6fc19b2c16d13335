#include "library/worker_pool.hpp"

#include <structural/threads.hpp>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace structural {

unsigned cores() noexcept {
#if defined(__linux__) && defined(CPU_ALLOC)
  // The mask's size grows until it holds every CPU the kernel knows.
  for (int cpus = 1024; cpus <= (1 << 22); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    const bool read = ::sched_getaffinity(0, size, set) == 0;
    const int error = errno;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read) return static_cast<unsigned>(std::max(count, 1));
    if (error != EINVAL) break;
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace structural

namespace structural::detail {
namespace {

// The shared counter of one batch: the first item no thread has taken yet.
struct Work {
  std::atomic<std::size_t> next{0};
  std::size_t items = 0;
  std::size_t chunk = 1;
  ChunkJob job = nullptr;
  void* context = nullptr;
};

// Takes chunks until none is left. Every thread takes at most one chunk past
// the end, so the counter cannot wrap.
void drain(Work& w) {
  for (;;) {
    const std::size_t begin = w.next.fetch_add(w.chunk, std::memory_order_relaxed);
    if (begin >= w.items) return;
    w.job(w.context, begin, std::min(w.items - begin, w.chunk) + begin);
  }
}

std::atomic<int> starts_allowed{-1};

// A thread running f, or std::system_error as std::thread gives it.
template <class F>
std::thread start_thread(F&& f) {
  for (int left = starts_allowed.load(std::memory_order_relaxed); left >= 0;) {
    if (left == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    if (starts_allowed.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
  }
  return std::thread(std::forward<F>(f));
}

// The threads kept between batches. They are interchangeable: a batch opens
// up to `wanted_` places, each thread woken takes one while any is open and
// drains the batch's counter, and the batch, once its caller has found the
// counter empty, closes its places and waits only for the threads that took
// one. A thread woken too late finds the batch closed and waits again.
class KeptThreads {
 public:
  KeptThreads() : owner_(::getpid()) {}

  pid_t owner() const { return owner_; }

  // Claims the threads for one batch; false while another batch has them.
  bool claim() { return !busy_.exchange(true, std::memory_order_acquire); }
  void release() { busy_.store(false, std::memory_order_release); }

  // With the threads claimed: starts threads until `count` are kept or the
  // system starts no more; the number kept.
  std::size_t grow(std::size_t count) {
    while (started_ < count) {
      try {
        start_thread([this] { serve(); }).detach();  // a kept thread lives as long as the process
      } catch (const std::system_error&) {
        break;
      } catch (const std::bad_alloc&) {
        break;
      }
      ++started_;
    }
    return started_;
  }

  // With the threads claimed and grown: runs the batch on the caller's
  // thread and `helpers` kept ones.
  void run(std::size_t helpers, Work& w) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_ = &w;
      places_ = helpers;
    }
    for (std::size_t i = 0; i < helpers; ++i) wake_.notify_one();
    drain(w);
    std::unique_lock<std::mutex> lock(mutex_);
    work_ = nullptr;
    places_ = 0;
    done_.wait(lock, [this] { return working_ == 0; });
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return places_ > 0; });
      --places_;
      ++working_;
      Work* const w = work_;
      lock.unlock();
      drain(*w);
      lock.lock();
      if (--working_ == 0 && work_ == nullptr) done_.notify_one();
    }
  }

  const pid_t owner_;
  std::atomic<bool> busy_{false};
  std::size_t started_ = 0;  // touched only by the claiming batch
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  Work* work_ = nullptr;      // the open batch, or none
  std::size_t places_ = 0;    // threads the open batch still takes
  std::size_t working_ = 0;   // threads draining a batch
};

// The kept threads of this process, made by the first batch that asks. A
// forked child has none of its parent's threads: its first batch makes its
// own set, and leaves the parent's copy unused.
std::mutex kept_mutex;
KeptThreads* kept = nullptr;

KeptThreads* kept_threads() {
  // A try: a child forked while another thread held the lock would wait
  // forever; it starts its batches' threads instead.
  std::unique_lock<std::mutex> lock(kept_mutex, std::try_to_lock);
  if (!lock.owns_lock()) return nullptr;
  if (kept == nullptr || kept->owner() != ::getpid()) kept = new KeptThreads;
  return kept;
}

// Runs the batch on the kept threads; false, having run nothing, when they
// cannot serve it: another batch is using them, count is more than one per
// core, or the process was forked from the one that started them.
bool run_on_kept_threads(unsigned count, Work& w) {
  if (count > cores()) return false;
  KeptThreads* threads = kept_threads();
  if (threads == nullptr || !threads->claim()) return false;
  const std::size_t helpers = std::min<std::size_t>(threads->grow(count - 1), count - 1);
  threads->run(helpers, w);
  threads->release();
  return true;
}

// Runs the batch on threads of its own, started for it.
void run_on_own_threads(unsigned count, Work& w) {
  std::vector<std::thread> workers;
  workers.reserve(count - 1);
  for (unsigned t = 1; t < count; ++t) {
    try {
      workers.push_back(start_thread([&w] { drain(w); }));
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  drain(w);
  for (std::thread& t : workers) t.join();
}

}  // namespace

void run_chunks(unsigned threads, std::size_t items, std::size_t chunk, ChunkJob job, void* context) {
  Work w;
  w.items = items;
  w.chunk = std::max<std::size_t>(chunk, 1);
  w.job = job;
  w.context = context;
  const std::size_t chunks = items / w.chunk + (items % w.chunk != 0);
  const unsigned count = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), std::max<std::size_t>(chunks, 1)));
  if (count == 1) {
    drain(w);
    return;
  }
  if (!run_on_kept_threads(count, w)) run_on_own_threads(count, w);
}

void limit_thread_starts(int starts) noexcept { starts_allowed.store(starts < 0 ? -1 : starts); }

}  // namespace structural::detail
