#pragma once
// Threads kept for the batch forms. Starting a thread costs tens of
// microseconds on a virtual machine (the whole time of a few hundred beam
// designs), so the threads a batch runs on are started once and then wait
// for the next batch. They hold no evaluation state: each batch hands them
// its designs and results, and every evaluation works on its own data.
#include <cstddef>

namespace structural::detail {

// The number of cores: the thread count of a batch asked to run on one per
// core, and the most threads the kept ones grow to.
unsigned cores();

// One slice of a batch: job(context, t) for slice t.
using SliceJob = void (*)(void* context, unsigned slice);

// Runs job(context, t) for every slice t = 0 .. count-1 and returns when
// every slice has ended: slice 0 on the calling thread, the others on the
// kept threads, or on threads started for this batch when the kept ones
// cannot serve it (another batch is using them, count is more than one per
// core, or the process was forked from the one that started them). Throws
// std::system_error, naming `caller` and the thread, when a thread it needs
// cannot be started; every slice already started has then ended.
void run_slices(const char* caller, unsigned count, SliceJob job, void* context);

}  // namespace structural::detail
