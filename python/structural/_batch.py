"""Argument checking, broadcasting, thread choice and the result objects
shared by structural.beam and structural.truss.

The models themselves live in the compiled library; this module only turns
array-likes into the single-precision rows the extension module hands to it.
"""
import math
import numbers
import os

import numpy as np

_MAX_THREADS = 2**32 - 1
_FLOAT32 = np.dtype(np.float32)


def _expected(core_shape):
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

    def __init__(self, name, core):
        self.name, self.core = name, tuple(core)


def real_array(value, member):
    """`value` as a NumPy array of real numbers whose shape ends in the
    member's shape; the leading dimensions are the batch. Integers and floats
    of any width are accepted (converted to single precision later); NaN and
    infinities are values like any other."""
    if type(value) is np.ndarray and value.dtype.kind == "f":
        array = value  # the common case, checked for its shape only
    elif type(value) is float:
        array = np.array(value, np.float32)
    else:
        array = _numeric(value, member)
    core = member.core
    if array.shape[array.ndim - len(core):] != core or array.ndim < len(core):
        raise ValueError(f"{member.name} must {_expected(core)}, got shape {array.shape}")
    return array


def _numeric(value, member):
    try:
        array = np.asarray(value)
    except ValueError:
        raise ValueError(f"{member.name} must {_expected(member.core)}; "
                         "got a ragged sequence") from None
    if array.dtype.kind == "O":
        # A sequence of number objects (fractions, decimals); None, texts and
        # other objects are refused, not read as NaN or parsed.
        if not all(isinstance(v, numbers.Real) and not isinstance(v, bool) for v in array.flat):
            raise TypeError(f"{member.name} must hold real numbers, "
                            "got a sequence of other objects")
        array = array.astype(np.float64)
    elif array.dtype.kind not in "iuf":
        raise TypeError(f"{member.name} must hold real numbers, got an array of {array.dtype}")
    return array


def batch_rows(members, values, dtype=_FLOAT32):
    """The arguments `values` of the design `members`, checked and broadcast
    together: (the batch shape, each in single precision (or `dtype`) either
    of the member's shape for one design, shared by the whole batch, or of
    one row per design, shape (designs,) + the member's shape). The extension
    reads them in place whatever their strides, so that an argument broadcast
    over the batch is not copied."""
    # One design given as single-precision arrays and numbers: nothing to
    # convert or broadcast (the per-call cost of a single design is mostly
    # this function's).
    single = []
    for m, v in zip(members, values):
        if type(v) is float and not m.core:
            v = np.array(v, dtype)
        elif type(v) is not np.ndarray or v.dtype is not dtype or v.shape != m.core:
            break
        single.append(v)
    else:
        return (), single
    arrays = [real_array(v, m) for m, v in zip(members, values)]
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
        if a.dtype is not dtype:
            a = a.astype(dtype)
        if own != shape and own:  # partly broadcast: one row per design
            a = np.broadcast_to(a, shape + m.core)
        if len(shape) > 1 and own:
            a = a.reshape((math.prod(shape),) + m.core)
        rows.append(a)
    return shape, rows


def cores():
    """The cores this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def thread_count(threads, designs, designs_per_thread):
    """The thread count handed to the library for a batch of `designs`.

    None: one thread for a small batch, and as many as give each thread at
    least `designs_per_thread` designs (enough work to pay for starting it)
    up to one per core. 0 asks the library for one per core."""
    if threads is None:
        wanted = designs // designs_per_thread
        return 1 if wanted < 2 else min(cores(), wanted)
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral):
        raise TypeError(f"threads must be None or a non-negative integer, "
                        f"got {type(threads).__name__}")
    if not 0 <= threads <= _MAX_THREADS:
        raise ValueError(f"threads must be None or an integer from 0 to {_MAX_THREADS}, "
                         f"got {threads}")
    return int(threads)


def layout_dtype(fields, itemsize):
    """The structured dtype of a struct laid out as the extension reports it:
    fields [(name, offset, shape, format)], the struct's size."""
    return np.dtype({"names": [f[0] for f in fields],
                     "formats": [(f[3], tuple(f[2])) if f[2] else f[3] for f in fields],
                     "offsets": [f[1] for f in fields], "itemsize": itemsize})


def allocate(result_dtype, shape):
    """(results, records): a one-dimensional array of `result_dtype` for the
    extension to fill, and the same records over the batch `shape`."""
    results = np.empty(math.prod(shape), result_dtype)
    if len(shape) == 1:
        return results, results
    return results, results[0, ...] if not shape else results.reshape(shape)


class BatchResult:
    """Named arrays over a batch of designs, each of shape `shape` followed by
    the member's own dimensions. Index it like an array over the batch to get
    the result of one design or of a part of the batch. A member that a source
    cannot give (the programs' files do not hold every member) is None.

    A result of the library views the fields of the record array the library
    filled, without copies; a member is looked up when it is used."""

    _fields = ()
    __slots__ = ("_shape", "_records", "_members")

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        for field in cls._fields:
            setattr(cls, field, property(lambda self, f=field: self._member(f)))

    def __init__(self, shape, **members):
        self._shape = tuple(shape)
        self._records = None
        unknown = set(members) - set(self._fields)
        if unknown or len(members) != len(self._fields):
            raise TypeError(f"{type(self).__name__} takes the members {self._fields}")
        self._members = members

    @classmethod
    def _from_records(cls, records):
        """The result viewing the fields of a record array of the library's
        Result struct."""
        result = cls.__new__(cls)
        result._shape = records.shape
        result._records = records
        result._members = None
        return result

    def _member(self, field):
        if self._records is not None:
            return self._records[field]
        return self._members[field]

    @property
    def shape(self):
        """The batch shape: () for one design."""
        return self._shape

    def __len__(self):
        if not self._shape:
            raise TypeError("the result of one design has no length")
        return self._shape[0]

    def __getitem__(self, index):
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
        shape = np.broadcast_to(np.empty(()), self._shape)[index].shape
        members = {}
        for field in self._fields:
            value = self._members[field]
            members[field] = None if value is None else value[index]
        return type(self)(shape, **members)

    def __repr__(self):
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
