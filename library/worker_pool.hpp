#pragma once
// Threads kept for the batch forms. Starting a thread costs tens of
// microseconds on a virtual machine (the whole time of a few hundred beam
// designs), so the threads a batch runs on are started once and then wait
// for the next batch. They hold no evaluation state: each batch hands them
// its designs and results, and every evaluation works on its own data.
#include <cstddef>

namespace structural::detail {

// One slice of a batch: job(context, t) for slice t.
using SliceJob = void (*)(void* context, unsigned slice);

// Runs job(context, t) for t = 1 .. count-1 on kept threads and job(context,
// 0) on the calling thread, and returns when every slice has ended. Returns
// false, having run nothing, when the kept threads cannot serve this batch:
// another batch is using them, count is more than one per core, or the
// process was forked from the one that started them. Throws std::system_error
// (naming `caller` and the thread) when a thread it needs cannot be started;
// no slice has then run.
bool run_on_kept_threads(const char* caller, unsigned count, SliceJob job, void* context);

}  // namespace structural::detail
