"""Argument checking, conversion, broadcasting, thread choice and the result
objects shared by structural.beam and structural.truss.

Every argument of the package is checked here, once, and named in the
message when it is refused; the extension module below takes only the
arrays this module makes. The models themselves live in the compiled
library; this module only turns array-likes into the rows of single (or, for
callers that keep it, double) precision that the extension hands to it.
"""
from __future__ import annotations

import decimal
import math
import numbers
import os
import resource
from typing import Any, ClassVar, Iterable, NoReturn, Sequence, TypeVar

import numpy as np
import numpy.typing as npt

from . import _models

_MAX_THREADS = 2**32 - 1
_FLOAT32 = np.dtype(np.float32)


def _expected(core_shape: tuple[int, ...]) -> str:
    """What an argument must be, for a message: "have shape (5,) or (..., 5)"."""
    if not core_shape:
        return "be a number or an array of numbers"
    core = ", ".join(str(n) for n in core_shape)
    one = f"({core},)" if len(core_shape) == 1 else f"({core})"
    return f"have shape {one} or (..., {core})"


class Member:
    """One member of a design: its argument's name and the shape it has for
    one design (() for a number)."""
    __slots__ = ("name", "core")

    def __init__(self, name: str, core: Sequence[int]) -> None:
        self.name, self.core = name, tuple(core)


def convert(value: npt.ArrayLike, member: Member,
            dtype: npt.DTypeLike = _FLOAT32) -> npt.NDArray[Any]:
    """`value` as an array of `dtype` (single precision unless a caller keeps
    double) whose shape ends in the member's shape; the leading dimensions
    are the batch.

    Integers and floats of any width are accepted, and number objects
    (fractions, decimals); NaN and infinities are values like any other. A
    finite value that `dtype` cannot hold (beyond about 3.4e38 in single
    precision) is refused, as the programs refuse it in their input files:
    it would become an infinity."""
    array = _real(value, member)
    core = member.core
    if array.ndim < len(core) or array.shape[array.ndim - len(core):] != core:
        raise ValueError(f"{member.name} must {_expected(core)}, got shape {array.shape}")
    target: np.dtype[Any] = _FLOAT32 if dtype is _FLOAT32 else np.dtype(dtype)
    source = array.dtype
    if source == target:
        return array
    if source.kind != "f" or source.itemsize <= target.itemsize:
        return array.astype(target)  # integers, and floats widened: every value fits
    largest = _LARGEST.get(target)
    if largest is None:
        largest = _LARGEST[target] = float(np.finfo(target).max)
    if array.size <= 64:
        # A few values, as one design has: compared in Python, which costs a
        # fraction of a NumPy reduction. max() and min() are NaN only when
        # the first value is; a NaN later is passed over, but no value
        # beyond the range is.
        values = array.ravel().tolist()
        if not values or (max(values) <= largest and min(values) >= -largest):
            return array.astype(target)
        with np.errstate(over="ignore", invalid="ignore"):
            converted = array.astype(target)
    else:
        # Many: converted, then one pass over the result, whose sum is
        # finite unless a value is infinite or NaN (or the sum of large
        # ones overflows: then the closer look finds nothing).
        with np.errstate(over="ignore", invalid="ignore"):
            converted = array.astype(target)
            total = converted.sum(dtype=target)
        if np.isfinite(total):
            return converted
    overflowed = np.isfinite(array) & ~np.isfinite(converted)
    if overflowed.any():
        _refuse_overflow(member, array, overflowed, target)
    return converted


def _real(value: Any, member: Member) -> npt.NDArray[Any]:
    """`value` as a NumPy array of integers or floats, unconverted."""
    if type(value) is np.ndarray and value.dtype.kind in "iuf":
        return value  # the common case
    if type(value) is float:
        return np.array(value)
    try:
        array = np.asarray(value)
    except ValueError:
        raise ValueError(f"{member.name} must {_expected(member.core)}; "
                         "got a ragged sequence") from None
    if array.dtype.kind == "O":
        # A sequence of number objects (fractions, decimals, integers beyond
        # 64 bits); None, texts and other objects are refused, not read as
        # NaN or parsed.
        if not all(isinstance(v, (numbers.Real, decimal.Decimal)) and not isinstance(v, bool)
                   for v in array.flat):
            raise TypeError(f"{member.name} must hold real numbers, "
                            "got a sequence of other objects")
        converted = np.empty(array.shape, np.float64)
        for index, v in np.ndenumerate(array):
            try:
                converted[index] = x = float(v)
            except OverflowError:
                x = math.inf
            if math.isinf(x) and v != x:  # a finite number beyond any float
                _refuse_overflow(member, array, np.array(True), np.dtype(np.float64), index)
        return converted
    if array.dtype.kind not in "iuf":
        raise TypeError(f"{member.name} must hold real numbers, got an array of {array.dtype}")
    return array


def _refuse_overflow(member: Member, array: npt.NDArray[Any], bad: npt.NDArray[np.bool_],
                     target: np.dtype[Any], index: tuple[int, ...] | None = None) -> NoReturn:
    """Raises the ValueError for the first value of `array` that `bad` marks
    (or the one at `index`): a finite value beyond the range of `target`."""
    if index is None:
        index = tuple(int(i) for i in np.argwhere(bad)[0]) if bad.ndim else ()
    where = f"[{', '.join(map(str, index))}]" if index else ""
    value = array[index] if index else array[()]
    largest = np.finfo(target).max
    precision = {4: "single", 8: "double"}.get(target.itemsize, str(target))
    if isinstance(value, int):
        text = f"an integer of {len(str(abs(value)))} digits"
    else:
        text = repr(value)
        text = text if len(text) <= 40 else text[:30] + "..."
    programs = " the programs refuse it too;" if target == _FLOAT32 else ""
    raise ValueError(f"{member.name}{where} is {text}, beyond {precision} precision (largest "
                     f"{largest!r}):{programs} infinities and NaN are taken as they are")


def batch_rows(members: Sequence[Member], values: Sequence[Any],
               dtype: npt.DTypeLike = _FLOAT32) -> tuple[tuple[int, ...], list[npt.NDArray[Any]]]:
    """The arguments `values` of the design `members`, checked, converted to
    `dtype` and broadcast together: (the batch shape, each either of the
    member's shape for one design, shared by the whole batch, or of one row
    per design, shape (designs,) + the member's shape). The extension reads
    them in place whatever their strides, so that an argument broadcast over
    the batch is not copied."""
    target = _FLOAT32 if dtype is _FLOAT32 else np.dtype(dtype)
    # One design given as arrays of `dtype` and numbers: nothing to convert
    # or broadcast (the per-call cost of a single design is mostly this
    # function's).
    single = []
    for m, v in zip(members, values):
        if type(v) is float and not m.core and target is _FLOAT32 and abs(v) <= _LARGEST32:
            v = np.array(v, np.float32)
        elif type(v) is not np.ndarray or v.dtype is not target or v.shape != m.core:
            break
        single.append(v)
    else:
        return (), single
    arrays = [convert(v, m, target) for m, v in zip(members, values)]
    shapes = [a.shape[:a.ndim - len(m.core)] for m, a in zip(members, arrays)]
    shape = shapes[0]
    if shapes.count(shape) != len(shapes):
        try:
            shape = np.broadcast_shapes(*shapes)
        except ValueError:
            listed = ", ".join(f"{m.name} {s}" for m, s in zip(members, shapes))
            raise ValueError(f"the batch shapes do not broadcast together: {listed}") from None
    rows = []
    for m, a, own in zip(members, arrays, shapes):
        if own != shape and own:  # partly broadcast: one row per design
            a = np.broadcast_to(a, shape + m.core)
        if len(shape) > 1 and own:
            a = a.reshape((math.prod(shape),) + m.core)
        rows.append(a)
    return shape, rows


_LARGEST32 = float(np.finfo(np.float32).max)
_LARGEST: dict[np.dtype[Any], float] = {_FLOAT32: _LARGEST32}


def cores() -> int:
    """The cores this process may run on: the library's count (its affinity
    mask on Linux), which threads=0 runs a batch on."""
    return int(_models.cores())


def _read_number(path: str) -> int | None:
    try:
        with open(path, encoding="ascii") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def startable_threads() -> tuple[int, str]:
    """(at most how many more threads this process can start, the limit that
    says so), from the limits the system states: the system's thread and
    process-number limits less the threads running, the control group's
    process limit, the user's process limit, and the room for thread stacks
    under an address-space limit. A count below it can still fail to start
    (other processes start threads too); one above it cannot start."""
    limits = [(_MAX_THREADS, "the library's thread count")]
    loadavg = None
    try:
        with open("/proc/loadavg", encoding="ascii") as f:
            loadavg = int(f.read().split()[3].split("/")[1])  # scheduling entities now
    except (OSError, ValueError, IndexError):
        pass
    for path, name in (("/proc/sys/kernel/threads-max", "kernel.threads-max"),
                       ("/proc/sys/kernel/pid_max", "kernel.pid_max")):
        most = _read_number(path)
        if most is not None and loadavg is not None:
            limits.append((most - loadavg, f"{name} {most} less the {loadavg} threads running"))
    try:
        with open("/proc/self/cgroup", encoding="ascii") as f:
            group = next(line.split(":", 2)[2].strip() for line in f if line.startswith("0::"))
        folder = "/sys/fs/cgroup" + group.rstrip("/")
        most, now = _read_number(folder + "/pids.max"), _read_number(folder + "/pids.current")
        if most is not None and now is not None:
            limits.append((most - now, f"the control group's pids.max {most} less the {now} "
                                       "in use"))
    except (OSError, StopIteration, IndexError):
        pass
    nproc, _ = resource.getrlimit(resource.RLIMIT_NPROC)
    if nproc != resource.RLIM_INFINITY and os.geteuid() != 0:
        limits.append((nproc, f"the process limit (ulimit -u) {nproc}"))
    address_space, _ = resource.getrlimit(resource.RLIMIT_AS)
    if address_space != resource.RLIM_INFINITY:
        stack, _ = resource.getrlimit(resource.RLIMIT_STACK)
        stack = 8 << 20 if stack == resource.RLIM_INFINITY else stack
        pages = _read_number("/proc/self/statm") or 0
        used = pages * resource.getpagesize()
        limits.append(((address_space - used) // (stack + resource.getpagesize()),
                       f"the address-space limit (ulimit -v) of {address_space >> 20} MiB "
                       f"with {stack >> 20} MiB of stack per thread"))
    return min(limits)


def thread_count(threads: int | None, designs: int, designs_per_thread: int) -> int:
    """The thread count handed to the library for a batch of `designs`.

    None: one thread for a small batch, and as many as give each thread at
    least `designs_per_thread` designs (enough work to pay for starting it)
    up to one per core. 0 asks the library for one per core. A batch never
    runs on more threads than it has designs; a count beyond what the
    process's stated limits allow is refused at once (the library runs a
    batch on the threads that did start when fewer start than it asked)."""
    if threads is None:
        wanted = designs // designs_per_thread
        return 1 if wanted < 2 else min(cores(), wanted)
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral):
        raise TypeError(f"threads must be None or a non-negative integer, "
                        f"got {type(threads).__name__}")
    if not 0 <= threads <= _MAX_THREADS:
        raise ValueError(f"threads must be None or an integer from 0 to {_MAX_THREADS}, "
                         f"got {threads}")
    used = min(int(threads) or cores(), max(designs, 1))
    if used > cores():
        most, limit = startable_threads()
        if used - 1 > most:  # the calling thread is one of them
            raise ValueError(f"threads={threads}: this batch of {designs} designs would run on "
                             f"{used} threads, more than this process can start (about "
                             f"{max(most, 0) + 1}, from {limit})")
    return int(threads)


def allocate(result_dtype: np.dtype[Any], shape: tuple[int, ...]
             ) -> tuple[npt.NDArray[np.void], npt.NDArray[np.void]]:
    """(results, records): a one-dimensional array of `result_dtype` for the
    extension to fill, and the same records over the batch `shape`."""
    results = np.empty(math.prod(shape), result_dtype)
    if len(shape) == 1:
        return results, results
    return results, results[0, ...] if not shape else results.reshape(shape)


_Result = TypeVar("_Result", bound="BatchResult")


def _member_property(field: str) -> property:
    def get(self: BatchResult) -> npt.NDArray[Any] | None:
        return self._member(field)
    return property(get)


class BatchResult:
    """Named arrays over a batch of designs, each of shape `shape` followed by
    the member's own dimensions. Index it like an array over the batch to get
    the result of one design or of a part of the batch. A member that a source
    cannot give (the programs' files do not hold every member) is None.

    A result of the library views the fields of the record array the library
    filled, without copies; a member is looked up when it is used."""

    _fields: ClassVar[tuple[str, ...]] = ()
    __slots__ = ("_shape", "_records", "_members")

    def __init_subclass__(cls, **kwargs: Any) -> None:
        super().__init_subclass__(**kwargs)
        for field in cls._fields:
            setattr(cls, field, _member_property(field))

    def __init__(self, shape: Iterable[int], **members: npt.NDArray[Any] | None) -> None:
        self._shape = tuple(shape)
        self._records: npt.NDArray[np.void] | None = None
        unknown = set(members) - set(self._fields)
        if unknown or len(members) != len(self._fields):
            raise TypeError(f"{type(self).__name__} takes the members {self._fields}")
        self._members: dict[str, npt.NDArray[Any] | None] | None = members

    @classmethod
    def _from_records(cls: type[_Result], records: npt.NDArray[np.void]) -> _Result:
        """The result viewing the fields of a record array of the library's
        Result struct."""
        result = cls.__new__(cls)
        result._shape = records.shape
        result._records = records
        result._members = None
        return result

    def _member(self, field: str) -> npt.NDArray[Any] | None:
        if self._records is not None:
            return self._records[field]
        assert self._members is not None
        return self._members[field]

    @property
    def shape(self) -> tuple[int, ...]:
        """The batch shape: () for one design."""
        return self._shape

    def __len__(self) -> int:
        if not self._shape:
            raise TypeError("the result of one design has no length")
        return self._shape[0]

    def __getitem__(self: _Result, index: Any) -> _Result:
        if not isinstance(index, tuple):
            index = (index,)
        if any(i is Ellipsis or i is None for i in index):
            raise IndexError("index a result with integers, slices and index arrays only")
        if len(index) > len(self._shape):
            raise IndexError(f"too many indices for a batch of shape {self._shape}")
        if self._records is not None:
            # The trailing Ellipsis keeps one design's records a 0-d array,
            # whose fields are 0-d arrays as for an evaluated single design.
            return self._from_records(self._records[index + (Ellipsis,)])
        assert self._members is not None
        shape = np.broadcast_to(np.empty(()), self._shape)[index].shape
        members = {}
        for field in self._fields:
            value = self._members[field]
            members[field] = None if value is None else value[index]
        return type(self)(shape, **members)

    def __repr__(self) -> str:
        parts = []
        for field in self._fields:
            value = getattr(self, field)
            if value is None:
                parts.append(f"{field}=None")
            elif value.ndim == 0:
                parts.append(f"{field}={value[()]!r}")
            else:
                parts.append(f"{field}=<{value.dtype} {value.shape}>")
        return f"{type(self).__name__}(shape={self._shape}, " + ", ".join(parts) + ")"
