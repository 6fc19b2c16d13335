"""The programs' files from Python, for drivers that keep the process
interface (for example on a cluster where each evaluation is a job).

write_beam_input / write_truss_input write BeamIn.txt and weight.inp for a
design, and read_beam_input / read_truss_input read them back with the
programs' own reading, compiled into the extension module: the same values
to the bit, and for a file a program would not read, InputFileError with the
exit status and the line the program would end with.
read_beam_output / read_truss_output read the result files into the
same result objects as structural.beam.evaluate and structural.truss.evaluate
(the truss members the files do not hold recomputed by the library for the
design, given or read back from weight.inp with read_truss_input);
run_stepspan / run_latticemass write the input into a folder, run the program
there and return its result, raising ProgramError when the run failed.

A design's values are written as the shortest decimals that read back as the
same single-precision numbers, so the program evaluates exactly the design the
library would; the results come back rounded as the files print them (six
decimals in BeamOut.txt, seven significant digits in weight.out and
barradii.out, five decimals in trussplot.out). A field of asterisks (a value
too wide for it) reads as NaN.
"""
from __future__ import annotations

import os
import pathlib
import shutil
import subprocess
from typing import Any, Optional, Union

import numpy as np
import numpy.typing as npt

from . import beam, truss
from ._models import files as _files

# A folder or file: a path or its text.
_Path = Union[str, "os.PathLike[str]"]

BEAM_INPUT = "BeamIn.txt"
BEAM_OUTPUT = "BeamOut.txt"
TRUSS_INPUT = "weight.inp"
TRUSS_OUTPUTS = ("weight.out", "trussplot.out", "barradii.out")

# The environment variables naming a program, ahead of the built or installed
# one found beside the package and of the search path.
PROGRAM_VARIABLES = {"stepspan": "STRUCTURAL_STEPSPAN", "latticemass": "STRUCTURAL_LATTICEMASS"}


class ProgramError(RuntimeError):
    """A program run that did not end with status 0 and silent output: its
    result files are not this design's. `status` is the exit status (minus
    the signal number when a signal ended it), `message` the program's error
    line ("" when it printed none)."""

    def __init__(self, program: _Path, folder: _Path, status: int, message: str) -> None:
        self.program = str(program)
        self.folder = str(folder)
        self.status = status
        self.message = message
        super().__init__(f"{self.program} failed in {self.folder} with exit status {status}"
                         + (f": {message}" if message else ""))


class ResultFileError(ValueError):
    """A result file that does not hold what the program writes."""


def _real_text(value: Any, name: str) -> str:
    """The shortest decimal that reads back as the single-precision `value`."""
    value = np.float32(value)
    if not np.isfinite(value):
        raise ValueError(f"{name} is {value}: the programs' input holds finite numbers only")
    magnitude = abs(value)
    if magnitude == 0 or 1e-4 <= magnitude < 1e16:
        return np.format_float_positional(value, unique=True, trim="0")
    return np.format_float_scientific(value, unique=True, trim="0")


# Dimensions of one design's members; more are a batch.
_MEMBER_NDIM = {"heights": 1, "widths": 1, "nodes": 2, "panel_length": 0, "height": 0, "loads": 1}


def _single(design: Any, kind: Any) -> Any:
    """`design` (a Design, or anything with its members) as a Design of one."""
    if not isinstance(design, kind.Design):
        members = [f.name for f in kind.Design.__dataclass_fields__.values()]
        design = kind.Design(**{m: getattr(design, m) for m in members if hasattr(design, m)})
    for name, value in vars(design).items():
        if value.ndim != _MEMBER_NDIM[name]:
            raise ValueError(f"a program run takes one design; {name} has shape {value.shape}")
    return design


def write_beam_input(design: Any, folder: _Path) -> pathlib.Path:
    """Writes BeamIn.txt for a structural.beam.Design into `folder`: the count
    10, then the five heights and the five widths, one labelled value a line.
    Returns the file's path."""
    design = _single(design, beam)
    lines = ["10"]
    lines += [f"HEIGHT{k + 1} {_real_text(v, f'heights[{k}]')}" for k, v in enumerate(design.heights)]
    lines += [f"WIDTH{k + 1} {_real_text(v, f'widths[{k}]')}" for k, v in enumerate(design.widths)]
    path = pathlib.Path(folder) / BEAM_INPUT
    path.write_text("\n".join(lines) + "\n", encoding="ascii")
    return path


_TRUSS_HEADING = """\
Truss design input for latticemass
----------------------------------
A cantilever of seven panels standing out from a wall.
Straight chord nodes at x = 7, 6, ..., 0 panel lengths, y = 0.
The six design nodes (truss nodes 3, 5, 7, 9, 11, 13) follow,
one per line: a label, then the x factor (times the panel
length) and the y factor (times the truss height).
Lines 1 to 14 and the other comment lines are skipped unread.

Units: metres and newtons; weights come out in kilograms.
Written by structural.files.


DESIGN NODES: label, x factor, y factor"""


def write_truss_input(design: Any, folder: _Path) -> pathlib.Path:
    """Writes weight.inp for a structural.truss.Design into `folder`, laid out
    as examples/truss/weight.inp: node lines 15-20, panel length on line 24,
    height on line 26, load lines 35-41. Returns the file's path."""
    design = _single(design, truss)
    lines = _TRUSS_HEADING.split("\n")
    for i, (x, y) in enumerate(design.nodes):
        lines.append(f"{i + 1}  {_real_text(x, f'nodes[{i}, 0]')}  {_real_text(y, f'nodes[{i}, 1]')}")
    lines += ["", "", "PANEL LENGTH", _real_text(design.panel_length, "panel_length"),
              "TRUSS HEIGHT", _real_text(design.height, "height")]
    lines += [""] * 7 + ["LOADS: label, load (newtons, positive towards the design nodes)"]
    lines += [f"{k + 1}  {_real_text(v, f'loads[{k}]')}" for k, v in enumerate(design.loads)]
    assert len(lines) == 41
    path = pathlib.Path(folder) / TRUSS_INPUT
    path.write_text("\n".join(lines) + "\n", encoding="ascii")
    return path


def _records(path: _Path, count: int) -> list[str]:
    """The records of a result file, which must number `count`."""
    try:
        records = pathlib.Path(path).read_bytes().decode("ascii").split("\r\n")
    except UnicodeDecodeError:
        raise ResultFileError(f"{path}: not a text file of the programs") from None
    if records[-1] != "" or len(records) - 1 != count:
        raise ResultFileError(f"{path}: {len(records) - 1} records ended by CR LF, "
                              f"the program writes {count}")
    return records[:-1]


def _real(text: str, path: _Path, record: int) -> np.float32:
    """A real field or free-form item as written: fixed or exponent form, NaN,
    Infinity or -Infinity; asterisks (a value too wide for its field) read as
    NaN."""
    text = text.strip()
    if text and set(text) == {"*"}:
        return np.float32(np.nan)
    try:
        return np.float32(float(text))
    except ValueError:
        raise ResultFileError(f"{path}, record {record}: {text!r} is not a real") from None


def _items(record: str, path: _Path, number: int, labels: str) -> list[str]:
    """The items after the leading texts `labels` of a free-form record."""
    if not record.startswith(" " + labels):
        raise ResultFileError(f"{path}, record {number}: expected {labels!r}, got {record!r}")
    return record[1 + len(labels):].split()


def read_beam_output(folder: _Path) -> beam.BeamResult:
    """Reads BeamOut.txt from `folder` into a BeamResult of one design."""
    path = pathlib.Path(folder) / BEAM_OUTPUT
    records = _records(path, 22)
    for number, record in enumerate(records, 1):
        if len(record) != 15:
            raise ResultFileError(f"{path}, record {number}: not one 15-character field")
    values = np.array([_real(r, path, n) for n, r in enumerate(records, 1)], dtype=np.float32)
    return beam.BeamResult((), volume=values[0].reshape(()), constraints=values[1:])


def _numbered(records: list[str], first: int, path: _Path, reals: int
              ) -> npt.NDArray[np.float32]:
    """Rows of reals after the bar or angle number of consecutive free-form
    records starting at record `first` (1-based), the numbers 1, 2, ..."""
    rows = []
    for k, record in enumerate(records):
        items = record.split()
        if not items or items[0] != str(k + 1) or len(items) != 1 + reals:
            raise ResultFileError(f"{path}, record {first + k}: expected the number {k + 1} "
                                  f"and {reals} reals, got {record!r}")
        rows.append([_real(t, path, first + k) for t in items[1:]])
    return np.array(rows, dtype=np.float32)


def read_weight_out(path: _Path) -> dict[str, Any]:
    """weight.out as a dict of weight, angles, min_length, max_length, forces,
    radii and lengths."""
    r = _records(path, 72)
    headings = {1: " Weight output file", 5: " BAR ANGLES:", 16: " BAR FORCES:", 45: " BAR RADII:"}
    for number, text in headings.items():
        if r[number - 1] != text:
            raise ResultFileError(f"{path}, record {number}: expected {text!r}, got {r[number - 1]!r}")

    def scalar(number: int, label: str) -> np.float32:
        items = _items(r[number - 1], path, number, label)
        if len(items) != 1:
            raise ResultFileError(f"{path}, record {number}: expected one real after {label!r}")
        return np.float32(_real(items[0], path, number))

    radii = _numbered(r[45:72], 46, path, 2)
    return dict(weight=scalar(3, "WEIGHT = "),
                angles=_numbered(r[5:11], 6, path, 1)[:, 0],
                min_length=scalar(13, "MINDIST = "), max_length=scalar(14, "MAXDIST = "),
                forces=_numbered(r[16:43], 17, path, 1)[:, 0],
                radii=radii[:, 0], lengths=radii[:, 1])


def read_trussplot_out(path: _Path) -> npt.NDArray[np.float32]:
    """trussplot.out's 28 points as an array of shape (28, 2)."""
    r = _records(path, 30)
    if r[0] != " XY COORDINATES OF TRUSS PLOTTING":
        raise ResultFileError(f"{path}, record 1: not the heading of trussplot.out")
    points = []
    for number, record in enumerate(r[2:], 3):
        if len(record) != 30:
            raise ResultFileError(f"{path}, record {number}: not two 15-character fields")
        points.append([_real(record[:15], path, number), _real(record[15:], path, number)])
    return np.array(points, dtype=np.float32)


def read_barradii_out(path: _Path) -> npt.NDArray[np.float32]:
    """barradii.out as an array of shape (27, 2): radius and length per bar."""
    return _numbered(_records(path, 27), 1, path, 2)


class InputFileError(ValueError):
    """An input file the program would not read: `status` is the exit
    status the program ends with on it, `message` the line it writes (its
    error line when the file cannot be opened or, for BeamIn.txt, its count
    cannot be read; otherwise the diagnostic line of the failed read, which
    names the file), `path` the file."""

    def __init__(self, path: _Path, status: int, message: str) -> None:
        self.path = str(path)
        self.status = status
        self.message = message
        super().__init__(message)


def _read_input(read: Any, path: pathlib.Path) -> Any:
    """The members a reader of the extension reads from `path` with the
    program's own reading; its failures raised as InputFileError."""
    status, message, members = read(os.fsencode(path))
    if status != 0:
        raise InputFileError(path, status, message)
    return members


def read_beam_input(folder: _Path) -> beam.Design:
    """Reads BeamIn.txt from `folder` as stepspan reads it (the count, then
    a label and a value a record, values 1-5 the heights and 6-10 the widths,
    0 where the count gives fewer) into a structural.beam.Design. Raises
    InputFileError (a ValueError) with the program's exit status and line
    for a file the program would not read."""
    heights, widths = _read_input(_files.read_beam_input, pathlib.Path(folder) / BEAM_INPUT)
    return beam.Design(heights, widths)


def read_truss_input(folder: _Path) -> truss.Design:
    """Reads weight.inp from `folder` as latticemass reads it (lines 1-14,
    21-23, 25 and 27-34 skipped, the others free-form: a node line's label,
    x and y factor, the panel length, the truss height, a load line's label
    and load) into a structural.truss.Design. Raises InputFileError (a
    ValueError) with the program's exit status and line for a file the
    program would not read."""
    nodes, panel_length, height, loads = _read_input(_files.read_truss_input,
                                                     pathlib.Path(folder) / TRUSS_INPUT)
    return truss.Design(nodes, np.float32(panel_length), np.float32(height), loads)


#: The members of a TrussResult that the result files do not hold, which
#: read_truss_output takes from the library's evaluation of the design.
RECOMPUTED = ("node_positions", "guards", "kinds", "reference_radius", "inner_radii",
              "bar_weights", "equilibrium_residual", "sound")


def read_truss_output(folder: _Path, design: Any = None) -> truss.TrussResult:
    """Reads weight.out, trussplot.out and barradii.out from `folder` into a
    TrussResult of one design. The members the files do not hold (RECOMPUTED:
    node_positions, guards, kinds, reference_radius, inner_radii,
    bar_weights, equilibrium_residual, sound) are the library's for
    `design`, or, when it is None, for the design read back from the
    folder's weight.inp (read_truss_input): the program's own values for the
    design it evaluated, never None."""
    folder = pathlib.Path(folder)
    weight = read_weight_out(folder / "weight.out")
    outline = read_trussplot_out(folder / "trussplot.out")
    radii = read_barradii_out(folder / "barradii.out")
    if not (np.array_equal(radii[:, 0], weight["radii"], equal_nan=True)
            and np.array_equal(radii[:, 1], weight["lengths"], equal_nan=True)):
        raise ResultFileError(f"{folder}: barradii.out and weight.out hold different bars")
    design = read_truss_input(folder) if design is None else _single(design, truss)
    library = design.evaluate()
    members = {name: np.array(getattr(library, name)) for name in RECOMPUTED}
    return truss.TrussResult((), outline=outline, **members,
                             **{k: np.asarray(v, dtype=np.float32) for k, v in weight.items()})


def find_program(name: str) -> pathlib.Path:
    """The program `name` ("stepspan" or "latticemass"): the path in its
    environment variable (STRUCTURAL_STEPSPAN, STRUCTURAL_LATTICEMASS), else
    the one built or installed with this package, else the one on PATH."""
    variable = PROGRAM_VARIABLES[name]
    if os.environ.get(variable):
        return pathlib.Path(os.environ[variable])
    try:
        from ._locations import PROGRAMS
        built = pathlib.Path(__file__).parent / PROGRAMS[name]
        if built.is_file():
            return built.resolve()
    except ImportError:
        pass
    found = shutil.which(name)
    if found is None:
        raise FileNotFoundError(f"{name} not found: set {variable}, pass program=, "
                                f"or put it on PATH")
    return pathlib.Path(found)


def _run(name: str, program: Optional[_Path], folder: _Path, timeout: Optional[float]) -> None:
    program = find_program(name) if program is None else pathlib.Path(program)
    completed = subprocess.run([os.fspath(program)], cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=timeout, check=False)
    if completed.returncode != 0 or completed.stdout or completed.stderr:
        lines = (completed.stdout + completed.stderr).decode("ascii", "replace").splitlines()
        message = next((line.strip() for line in lines if line.strip()), "")
        raise ProgramError(program, folder, completed.returncode, message)


def run_stepspan(design: Any, folder: _Path, program: Optional[_Path] = None,
                 timeout: Optional[float] = None) -> beam.BeamResult:
    """Writes BeamIn.txt for `design` into `folder` (made if missing), runs
    stepspan there and returns BeamOut.txt as a BeamResult. Raises
    ProgramError (exit status and error line) when the run fails."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    write_beam_input(design, folder)
    _run("stepspan", program, folder, timeout)
    return read_beam_output(folder)


def run_latticemass(design: Any, folder: _Path, program: Optional[_Path] = None,
                    timeout: Optional[float] = None) -> truss.TrussResult:
    """Writes weight.inp for `design` into `folder` (made if missing), runs
    latticemass there and returns its result files as a TrussResult (see
    read_truss_output). Raises ProgramError (exit status and error line) when
    the run fails."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    design = _single(design, truss)
    write_truss_input(design, folder)
    _run("latticemass", program, folder, timeout)
    return read_truss_output(folder, design)
