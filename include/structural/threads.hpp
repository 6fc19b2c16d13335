#pragma once
// The cores a batch form runs on when asked for one thread per core.

namespace structural {

// The cores this process may run on: on Linux the CPUs of its affinity mask
// (so that a process confined by taskset, a container's cpuset or a batch
// scheduler counts only its own), elsewhere the hardware's thread count; at
// least 1. The batch forms' `threads = 0` means this many, and the Python
// package reads the same count.
unsigned cores() noexcept;

}  // namespace structural
