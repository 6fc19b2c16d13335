#pragma once
// Threads kept for the batch forms. Starting a thread costs tens of
// microseconds on a virtual machine (the whole time of a few hundred beam
// designs), so the threads a batch runs on are started once and then wait
// for the next batch. They hold no evaluation state: each batch hands them
// its designs and results, and every evaluation works on its own data.
//
// A batch is shared out as it goes: its items are cut into chunks, and each
// thread, the caller's among them, takes the next chunk from one counter
// when it has finished the last. A batch therefore ends when its work does,
// whichever thread was slow, and which thread evaluated which item changes
// no result.
#include <cstddef>

namespace structural::detail {

// Evaluates items [begin, end) of a batch.
using ChunkJob = void (*)(void* context, std::size_t begin, std::size_t end);

// Runs job(context, begin, end) over the chunks [k * chunk, (k+1) * chunk)
// of items [0, items) on the calling thread and up to `threads` - 1 more,
// and returns when every chunk has ended. The others are the kept threads,
// or threads started for this batch when the kept ones cannot serve it
// (another batch is using them, `threads` is more than one per core, or the
// process was forked from the one that started them). A thread the system
// will not start is done without: the batch runs on those that did start, at
// the least on the calling thread, with the same results.
void run_chunks(unsigned threads, std::size_t items, std::size_t chunk, ChunkJob job, void* context);

// For tests: the next `starts` threads the batches start succeed and the
// ones after fail as a system out of threads fails them; a negative count
// lifts the limit.
void limit_thread_starts(int starts) noexcept;

}  // namespace structural::detail
