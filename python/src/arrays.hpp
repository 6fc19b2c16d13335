#pragma once
// The pieces every part of structural._models shares: NumPy dtypes with the
// layout of the library's structs, members of a batch read in place from
// arrays the package has already checked, constants exported in one loop, and
// a batch run in slices that a signal (Ctrl-C) can stop between.
//
// The package's Python modules check every argument and name it in their
// messages; this module takes only the arrays they make. What it checks
// itself is what it must to read and write memory safely, with one message.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <structural/threads.hpp>

namespace structural::python {

namespace py = pybind11;

struct Field {
  const char* name;
  std::size_t offset;
  const char* format;              // NumPy type code of one element
  std::vector<py::ssize_t> shape;  // empty for a scalar member
};

// A structured dtype with the members at the struct's offsets and the
// struct's size, so that an array of it is an array of the struct.
inline py::dtype record_dtype(const std::vector<Field>& fields, std::size_t itemsize) {
  py::list names, formats, offsets;
  for (const Field& f : fields) {
    names.append(f.name);
    if (f.shape.empty()) {
      formats.append(f.format);
    } else {
      py::tuple shape(f.shape.size());
      for (std::size_t i = 0; i < f.shape.size(); ++i) shape[i] = f.shape[i];
      formats.append(py::make_tuple(f.format, shape));
    }
    offsets.append(f.offset);
  }
  py::dict layout;
  layout["names"] = names;
  layout["formats"] = formats;
  layout["offsets"] = offsets;
  layout["itemsize"] = itemsize;
  return py::dtype::from_args(layout);
}

// The error for an array the package's modules would not have made.
[[noreturn]] inline void malformed(const char* what) {
  throw py::value_error(std::string("structural._models: ") + what +
                        " is not an array the package makes (call structural.beam and structural.truss)");
}

// `results` as the library's Result records: a one-dimensional, C-contiguous,
// aligned and writeable array of `dtype`.
template <class Result>
Result* result_records(py::array& results, const py::dtype& dtype) {
  if ((!results.dtype().is(dtype) && !results.dtype().equal(dtype)) || results.ndim() != 1 ||
      !(results.flags() & py::array::c_style) || !results.writeable() ||
      reinterpret_cast<std::uintptr_t>(results.data()) % alignof(Result) != 0)
    malformed("results");
  return static_cast<Result*>(results.mutable_data());
}

// One member of a batch of designs, read in place: an array of T of the
// member's shape for one design, shared by every design of the batch, or of
// one row per design before it; any strides.
template <class T>
class Member {
 public:
  static constexpr std::size_t MAX_VALUES = 16;

  Member(const py::array& a, const char* name, py::ssize_t designs, std::initializer_list<py::ssize_t> shape)
      : data_(static_cast<const char*>(a.data())) {
    static const py::dtype element = py::dtype::of<T>();
    const auto core = static_cast<py::ssize_t>(shape.size());
    const py::ssize_t batch = a.ndim() - core;
    bool fits = (a.dtype().is(element) || a.dtype().equal(element)) &&
                (batch == 0 || (batch == 1 && a.shape(0) == designs));
    std::size_t count = 1;
    for (py::ssize_t d = 0; fits && d < core; ++d) {
      fits = a.shape(batch + d) == shape.begin()[d];
      count *= static_cast<std::size_t>(shape.begin()[d]);
    }
    if (!fits || count > MAX_VALUES) malformed(name);
    step_ = batch ? a.strides(0) : 0;
    // The byte offsets of the member's values within a design, in C order
    // (the last index varies fastest).
    for (std::size_t k = 0; k < count; ++k) {
      std::size_t rest = k;
      py::ssize_t offset = 0;
      for (py::ssize_t d = core - 1; d >= 0; --d) {
        const auto n = static_cast<std::size_t>(shape.begin()[d]);
        offset += static_cast<py::ssize_t>(rest % n) * a.strides(batch + d);
        rest /= n;
      }
      offsets_[k] = offset;
    }
  }

  // Value `value` (C order) of design `design`.
  T operator()(py::ssize_t design, std::size_t value) const {
    T v;
    std::memcpy(&v, data_ + design * step_ + offsets_[value], sizeof v);  // may be unaligned
    return v;
  }

 private:
  const char* data_;
  py::ssize_t step_ = 0;
  std::array<py::ssize_t, MAX_VALUES> offsets_{};
};

// Sets a module's constants and lists them, and only them, in its __all__
// (after those listed before), so that the package's module re-exports them
// with one import. The module is entered in sys.modules under its full name,
// which that import needs.
inline void export_constants(py::module_& m, std::initializer_list<std::pair<const char*, py::object>> constants) {
  py::list names = py::hasattr(m, "__all__") ? py::list(m.attr("__all__")) : py::list();
  for (const auto& [name, value] : constants) {
    m.attr(name) = value;
    names.append(name);
  }
  m.attr("__all__") = names;
  py::module_::import("sys").attr("modules")[m.attr("__name__")] = m;
}

// A read-only int32 array of a table of the library.
template <std::size_t N>
py::array_t<std::int32_t> table(const std::array<int, N>& values) {
  py::array_t<std::int32_t> a(static_cast<py::ssize_t>(N));
  std::copy(values.begin(), values.end(), a.mutable_data());
  a.attr("flags").attr("writeable") = false;
  return a;
}

template <std::size_t N, std::size_t M>
py::array_t<std::int32_t> table(const std::array<std::array<int, M>, N>& rows) {
  py::array_t<std::int32_t> a({static_cast<py::ssize_t>(N), static_cast<py::ssize_t>(M)});
  for (std::size_t i = 0; i < N; ++i) std::copy(rows[i].begin(), rows[i].end(), a.mutable_data(i, 0));
  a.attr("flags").attr("writeable") = false;
  return a;
}

// Runs evaluate(begin, end) over the designs [0, count) in consecutive
// slices, with the interpreter lock released. Between slices it takes the
// lock back and runs the signal handlers, so that Ctrl-C stops a long batch.
// The first slice has `first` designs; the rate it was evaluated at sizes
// the next ones to about SLICE_SECONDS of work (at most 32 times larger than
// the last, against a clock that read too little), and the last slice takes
// up to half as much again rather than leave a short one behind. That bounds
// the wait for a signal and costs one check, and one more wake of the
// library's threads, per slice. Returns false when a handler raised, the
// exception set and the slices done written; every thread of the slice in
// progress has then ended.
inline constexpr double SLICE_SECONDS = 0.04;

template <class Evaluate>
bool run_in_slices(std::size_t count, std::size_t first, Evaluate evaluate) {
  using clock = std::chrono::steady_clock;
  py::gil_scoped_release unlocked;
  std::size_t slice = std::max<std::size_t>(first, 1);
  for (std::size_t begin = 0; begin < count;) {
    if (count - begin <= slice + slice / 2) slice = count - begin;
    const std::size_t end = begin + slice;
    if (end == count) {  // the last slice, or the only one of a short batch
      evaluate(begin, end);
      break;
    }
    const auto started = clock::now();
    evaluate(begin, end);
    const double seconds = std::chrono::duration<double>(clock::now() - started).count();
    {
      py::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) return false;
    }
    const double scale = seconds > 0 ? std::min(SLICE_SECONDS / seconds, 32.0) : 32.0;
    slice = std::max<std::size_t>(static_cast<std::size_t>(static_cast<double>(slice) * scale), 1);
    begin = end;
  }
  return true;
}

// Lays the members of designs [0, count) out as the library's Design structs,
// slice by slice, and evaluates each slice into `results` with the library's
// batch form on `threads` threads; a signal between slices raises its
// exception. `fill(design, i)` lays out design i. The first slice gives each
// thread `designs_per_thread` designs: about a millisecond of the model's
// work, so that a batch that takes a few milliseconds is one slice, and a
// longer one pays for the checks between slices (waking the threads again)
// a fraction of a percent.
template <class Design, class Result, class Fill>
void evaluate_batch(void (*evaluate)(std::span<const Design>, std::span<Result>, unsigned), Result* results,
                    py::ssize_t count, unsigned threads, std::size_t designs_per_thread, const Fill& fill) {
  const std::size_t first =
      designs_per_thread * (threads ? threads : structural::cores());
  std::vector<Design> designs;
  const bool done = run_in_slices(static_cast<std::size_t>(count), first, [&](std::size_t begin, std::size_t end) {
    designs.resize(end - begin);
    for (std::size_t i = begin; i < end; ++i) fill(designs[i - begin], static_cast<py::ssize_t>(i));
    evaluate(designs, std::span<Result>(results + begin, end - begin), threads);
  });
  if (!done) throw py::error_already_set();
}

}  // namespace structural::python
