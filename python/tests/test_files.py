"""The programs' files from Python: designs written so that the program
reads exactly the library's design, results read back within the printed
precision of the library's values, failed runs raised with their exit status
and error line, and result files that are not the programs' refused."""
import fractions
import os
import stat
import subprocess
import sys

import numpy as np
import pytest

from conftest import bits, well_shaped_truss
from structural import beam, files, truss


def same(a, b):
    return np.array_equal(bits(np.asarray(a)), bits(np.asarray(b)))


def printed_precision(values, decimals=None, digits=None):
    """Half a unit of the last printed digit (fixed decimals, or significant
    digits), plus the single-precision spacing of reading it back."""
    values = np.abs(np.float32(values)).astype(np.float64)
    if decimals is not None:
        half = 0.5 * 10.0 ** -decimals
    else:
        exponent = np.floor(np.log10(np.where(values > 0, values, 1.0)))
        half = 0.5 * 10.0 ** (exponent - digits + 1)
    return half + np.spacing(np.float32(values)).astype(np.float64)


def assert_within(read, library, **precision):
    read, library = np.float32(read), np.float32(library)
    finite = np.isfinite(library)
    assert np.array_equal(np.isnan(read), np.isnan(library))
    assert np.array_equal(read[~finite & ~np.isnan(library)], library[~finite & ~np.isnan(library)])
    error = np.abs(read[finite].astype(np.float64) - library[finite])
    assert (error <= printed_precision(library[finite], **precision)).all(), error.max()


# ---------------------------------------------------------------- round trips

def test_beam_designs_round_trip_through_stepspan(programs, tmp_path):
    rng = np.random.default_rng(20)
    heights = np.float32(rng.uniform(5, 80, (12, 5)))
    widths = np.float32(rng.uniform(0.5, 6, (12, 5)))
    heights[3, 2] = 0.0  # a zero height: NaN and infinite constraints
    widths[5, 4] = 1e-6  # stresses too wide for the field: asterisks, read as NaN
    for h, w in zip(heights, widths):
        design = beam.Design(h, w)
        got = files.run_stepspan(design, tmp_path, program=programs["stepspan"])
        want = design.evaluate()
        assert got.shape == () and got.volume.dtype == np.float32
        assert_within(got.volume, want.volume, decimals=6)
        wide = np.isfinite(want.constraints) & (np.abs(want.constraints) >= 1e8)  # beyond (F15.6)
        assert np.isnan(got.constraints[wide]).all()
        assert_within(got.constraints[~wide], want.constraints[~wide], decimals=6)


def test_truss_designs_round_trip_through_latticemass(programs, tmp_path):
    nodes, panel_length, height, loads = well_shaped_truss(np.random.default_rng(21), 6)
    nodes[4, 0, 1] = 0.0  # node 3 on the chord: the guards' values, 1.0e6 and all
    for i in range(6):
        design = truss.Design(nodes[i], panel_length[i], height[i], loads[i])
        got = files.run_latticemass(design, tmp_path / str(i), program=programs["latticemass"])
        want = design.evaluate()
        for name in ("weight", "angles", "min_length", "max_length", "forces", "radii", "lengths"):
            assert getattr(got, name).shape == getattr(want, name).shape, name
            assert_within(getattr(got, name), getattr(want, name), digits=7)
        assert_within(got.outline, want.outline, decimals=5)
        scale = max(float(panel_length[i]), float(height[i]))
        assert np.abs(got.node_positions - want.node_positions).max() <= 1e-5 * scale
        # What the files do not hold is the library's for the design read back.
        again = files.read_truss_output(tmp_path / str(i))
        for name in files.RECOMPUTED:
            assert same(getattr(got, name), getattr(want, name)), name
            assert same(getattr(again, name), getattr(want, name)), name
        assert bool(got.sound) == (i != 4)


def test_weight_inp_reads_back_as_latticemass_reads_it(examples_dir, tmp_path):
    example = files.read_truss_input(examples_dir / "truss")
    assert np.array_equal(example.nodes, truss.EXAMPLE_NODES)
    assert np.array_equal(example.loads, truss.EXAMPLE_LOADS)
    assert example.panel_length == 1 and example.height == 1
    # A node line of too few values takes the rest from the next line, and
    # every later line shifts; a slash leaves values as they were (0), a
    # repeat count fills several.
    lines = (examples_dir / "truss" / "weight.inp").read_text().splitlines()
    lines[14] = "1 6.25"
    lines.insert(15, "0.5")
    lines[16] = "2, 5.5 /"
    lines[35] = "1 2*-7e3"
    (tmp_path / "weight.inp").write_text("\n".join(lines) + "\n")
    design = files.read_truss_input(tmp_path)
    assert design.nodes[0].tolist() == [6.25, 0.5]
    assert design.nodes[1].tolist() == [5.5, 0.0]
    assert design.nodes[2].tolist() == [np.float32(4.5), np.float32(0.54)]
    assert design.loads[0] == -7000 and design.loads[1] == -5000
    (tmp_path / "weight.inp").write_text("\n".join(lines[:30]) + "\n")
    with pytest.raises(files.InputFileError) as caught:
        files.read_truss_input(tmp_path)
    assert caught.value.status == 24
    assert str(caught.value) == ("latticemass: severe (24): end of file while reading, unit 10, "
                                 f"file {tmp_path}/weight.inp")


@pytest.mark.parametrize("text, bits", [
    ("0.3", 0x3E99999A),
    ("-0", 0x80000000),
    # Just beyond and just short of the halfway point between 1 and the next
    # float: both are that point in double precision, which would make the
    # first 1.0 as well.
    ("1.0000000596046447753906251", 0x3F800001),
    ("1.0000000596046447753906249", 0x3F800000),
    # Either side of half the least subnormal.
    ("7.006492321624085354619e-46", 0x00000001),
    ("7.006492321624085354618e-46", 0x00000000),
    ("3.4028235677973365e38", 0x7F7FFFFF),
    ("-1.5D2", 0xC3160000),
])
def test_weight_inp_values_convert_exactly_as_latticemass_converts_them(text, bits, examples_dir, tmp_path):
    lines = (examples_dir / "truss" / "weight.inp").read_text().splitlines()
    lines[14] = f"1 {text} 0.30"
    (tmp_path / "weight.inp").write_text("\n".join(lines) + "\n")
    x = files.read_truss_input(tmp_path).nodes[0, 0]
    assert int(np.float32(x).view(np.uint32)) == bits


@pytest.mark.parametrize("text", ["1e39", "3.4028235677973367e38", "1e400"])
def test_weight_inp_values_beyond_single_precision_are_refused(text, examples_dir, tmp_path):
    lines = (examples_dir / "truss" / "weight.inp").read_text().splitlines()
    lines[14] = f"1 {text} 0.30"
    (tmp_path / "weight.inp").write_text("\n".join(lines) + "\n")
    with pytest.raises(ValueError, match="value cannot be converted to its item's kind") as caught:
        files.read_truss_input(tmp_path)
    assert caught.value.status == 64


def test_beam_input_reads_back_as_stepspan_reads_it(tmp_path):
    rng = np.random.default_rng(23)
    values = rng.integers(0, 2**32, (40, 10), dtype=np.uint64).astype(np.uint32).view(np.float32)
    values[~np.isfinite(values)] = np.float32(-0.0)
    for row in values:
        files.write_beam_input(beam.Design(row[:5], row[5:]), tmp_path)
        design = files.read_beam_input(tmp_path)
        assert same(design.heights, row[:5]) and same(design.widths, row[5:])
    # Fewer values than ten leave the rest 0; more are read and dropped.
    (tmp_path / "BeamIn.txt").write_text("3\nH1 60\nH2, 55\nH3 50 /\n")
    assert files.read_beam_input(tmp_path).heights.tolist() == [60, 55, 50, 0, 0]
    (tmp_path / "BeamIn.txt").write_text("12\n" + "".join(f"V{k} {k}\n" for k in range(12)))
    design = files.read_beam_input(tmp_path)
    assert design.heights.tolist() == [0, 1, 2, 3, 4] and design.widths.tolist() == [5, 6, 7, 8, 9]


def example_lines(examples_dir):
    return (examples_dir / "truss" / "weight.inp").read_text().splitlines(keepends=True)


@pytest.mark.parametrize("program, contents", [
    ("stepspan", None),  # no BeamIn.txt: the error line, IOS 29
    ("stepspan", ""),  # no count: IOS -1
    ("stepspan", "x\n"),  # a count that is not an integer: IOS 59
    ("stepspan", "3\nH1 60\n"),  # too few records: fatal, 24
    ("stepspan", "2\nH1 60\nH2 1e39\n"),  # beyond single precision: fatal, 64
    ("stepspan", "2\nH1 60\nH2 6O\n"),
    ("latticemass", None),  # no weight.inp: its error line
    ("latticemass", lambda lines: lines[:30]),
    ("latticemass", lambda lines: lines[:17] + ["3 4.5 x\n"] + lines[18:]),
    ("latticemass", lambda lines: lines[:14] + ["1 -Infinity 0.3\n"] + lines[15:]),
    ("latticemass", lambda lines: lines[:36] + ["2 -5000 /\n", "\x1a\n"] + lines[38:]),
])
def test_input_files_the_programs_refuse_are_refused_alike(programs, examples_dir, tmp_path,
                                                           program, contents):
    """The reader's status and line are what the program exits with and
    writes, whichever of its failures the file meets."""
    name, read = (("BeamIn.txt", files.read_beam_input) if program == "stepspan"
                  else ("weight.inp", files.read_truss_input))
    if callable(contents):
        contents = "".join(contents(example_lines(examples_dir)))
    if contents is not None:
        (tmp_path / name).write_text(contents)
    run = subprocess.run([programs[program]], cwd=tmp_path, capture_output=True, check=False)
    with pytest.raises(files.InputFileError) as caught:
        read(tmp_path)
    line = (run.stdout + run.stderr).decode().rstrip("\r\n")
    assert (caught.value.status, caught.value.message) == (run.returncode, line)
    assert caught.value.path == str(tmp_path / name)


def test_written_values_read_back_as_the_same_floats():
    """The decimal written for a float is nearest to it of all floats, or
    halfway to a neighbour with the float's even significand winning the tie,
    as the programs read it."""
    rng = np.random.default_rng(22)
    values = rng.integers(0, 2**32, 3000, dtype=np.uint64).astype(np.uint32).view(np.float32)
    values = np.concatenate([values[np.isfinite(values)],
                             np.float32([0.0, -0.0, 1e-45, -1e-45, 1.1754942e-38, 3.4028235e38,
                                         0.1, 1e-4, 9.999999e-5, 1e16, 9.999999e15, 60.0])])
    for value in values:
        text = files._real_text(value, "value")
        exact = fractions.Fraction(text)
        distance = abs(exact - fractions.Fraction(float(value)))
        with np.errstate(over="ignore"):  # beyond the largest float
            neighbours = (np.nextafter(value, np.float32(np.inf)),
                          np.nextafter(value, np.float32(-np.inf)))
        for neighbour in neighbours:
            if np.isfinite(neighbour):
                other = abs(exact - fractions.Fraction(float(neighbour)))
                even = value.view(np.uint32) % 2 == 0
                assert distance < other or (distance == other and even), (value, text)


def test_extreme_values_are_read_by_the_program(programs, tmp_path):
    heights = np.float32([1e-45, 3.4028235e38, -0.0, 1.1754942e-38, 123456.79])
    design = beam.Design(heights, [1e-4, 1e16, 2.5, -7.0, 9.999999e-5])
    got = files.run_stepspan(design, tmp_path, program=programs["stepspan"])
    want = design.evaluate()
    # 5 - height and 1 - width: values of the design's own size.
    fits = np.abs(want.constraints) < 1e8
    assert_within(got.constraints[fits], want.constraints[fits], decimals=6)
    assert fits[11:].sum() >= 7
    assert (tmp_path / "BeamIn.txt").read_text().split("\n")[1] == "HEIGHT1 1.0e-45"


def test_truss_input_keeps_the_programs_line_numbers(tmp_path):
    files.write_truss_input(truss.Design(truss.EXAMPLE_NODES, 1.5, 2.0, np.arange(7)), tmp_path)
    lines = (tmp_path / "weight.inp").read_text().split("\n")
    assert len(lines) == 42 and lines[41] == ""
    assert lines[14].split() == ["1", "6.5", "0.3"] and lines[19].split() == ["6", "1.5", "0.9"]
    assert lines[23] == "1.5" and lines[25] == "2.0"
    assert lines[34].split() == ["1", "0.0"] and lines[40].split() == ["7", "6.0"]


@pytest.mark.parametrize("write, design, words", [
    (files.write_beam_input, beam.Design([1, 2, np.nan, 4, 5], [1] * 5), "heights[2] is nan"),
    (files.write_beam_input, beam.Design([1] * 5, [1, 1, 1, 1, np.inf]), "widths[4] is inf"),
    (files.write_truss_input, truss.Design(truss.EXAMPLE_NODES, height=-np.inf), "height is -inf"),
    (files.write_beam_input, beam.Design(np.ones((2, 5)), [1] * 5), "takes one design; heights has shape (2, 5)"),
    (files.write_truss_input, truss.Design(truss.EXAMPLE_NODES, loads=np.ones((3, 7))), "loads has shape (3, 7)"),
])
def test_designs_the_files_cannot_hold_are_refused(tmp_path, write, design, words):
    with pytest.raises(ValueError) as caught:
        write(design, tmp_path)
    assert words in str(caught.value)
    assert not any(tmp_path.iterdir())


# ---------------------------------------------------------------- failed runs

def test_a_failed_stepspan_run_raises_its_status_and_line(programs, tmp_path):
    (tmp_path / "BeamOut.txt").mkdir()  # the result file cannot be opened
    with pytest.raises(files.ProgramError) as caught:
        files.run_stepspan(beam.Design([60, 55, 50, 45, 40], [3] * 5), tmp_path,
                           program=programs["stepspan"])
    error = caught.value
    assert error.status in (9, 29, 30, 42, 43)
    assert error.message.startswith(f"stepspan: severe ({error.status}): ")
    assert error.message.endswith(f"file {tmp_path}/BeamOut.txt")
    assert error.folder == str(tmp_path) and error.program == str(programs["stepspan"])
    assert f"exit status {error.status}: stepspan: severe" in str(error)


def test_a_failed_latticemass_run_raises_after_its_first_file(programs, tmp_path):
    (tmp_path / "trussplot.out").mkdir()
    with pytest.raises(files.ProgramError) as caught:
        files.run_latticemass(truss.Design(truss.EXAMPLE_NODES), tmp_path,
                              program=programs["latticemass"])
    assert caught.value.status != 0 and "trussplot.out" in caught.value.message
    assert files.read_weight_out(tmp_path / "weight.out")["weight"] > 0  # written before it


def fake_program(folder, script):
    path = folder / "fake"
    path.write_text("#!/bin/sh\n" + script + "\n")
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return path


@pytest.mark.parametrize("script, status, message", [
    ("echo '<Eval>ERROR: Cannot Open File: BeamIn.txt IOS:   29'; exit 1", 1,
     "<Eval>ERROR: Cannot Open File: BeamIn.txt IOS:   29"),
    ("echo 'stepspan: severe (24): end of file while reading' >&2; exit 24", 24,
     "stepspan: severe (24): end of file while reading"),
    ("echo 'ERROR OPENING INPUT FILE weight.inp'", 0, "ERROR OPENING INPUT FILE weight.inp"),
    ("kill -9 $$", -9, ""),
])
def test_any_status_or_output_but_a_silent_zero_is_a_failed_run(tmp_path, script, status, message):
    program = fake_program(tmp_path, script)
    with pytest.raises(files.ProgramError) as caught:
        files.run_stepspan(beam.Design([60, 55, 50, 45, 40], [3] * 5), tmp_path / "run",
                           program=program)
    assert (caught.value.status, caught.value.message) == (status, message)


def test_a_missing_program_is_named(tmp_path, monkeypatch):
    with pytest.raises(FileNotFoundError):
        files.run_stepspan(beam.Design([5] * 5, [1] * 5), tmp_path, program=tmp_path / "none")
    monkeypatch.setenv("STRUCTURAL_LATTICEMASS", str(tmp_path / "elsewhere"))
    assert files.find_program("latticemass") == tmp_path / "elsewhere"


def test_the_built_programs_are_found_beside_the_package(programs, monkeypatch):
    monkeypatch.delenv("STRUCTURAL_STEPSPAN", raising=False)
    monkeypatch.delenv("STRUCTURAL_LATTICEMASS", raising=False)
    assert files.find_program("stepspan").resolve() == programs["stepspan"].resolve()
    assert files.find_program("latticemass").resolve() == programs["latticemass"].resolve()


def test_the_installed_package_runs_the_installed_programs(tmp_path):
    """cmake --install puts the package beside the programs; with PYTHONPATH
    alone it imports and finds them (the package's and the programs' install
    components, so that this runs beside other installs of the build)."""
    build, cmake = os.environ.get("STRUCTURAL_BUILD_DIR"), os.environ.get("CMAKE_COMMAND")
    if not build or not cmake:
        pytest.skip("STRUCTURAL_BUILD_DIR and CMAKE_COMMAND are not set (ctest sets them)")
    prefix = tmp_path / "prefix"
    for component in ("python", "Unspecified"):
        subprocess.run([cmake, "--install", build, "--prefix", prefix, "--component", component],
                       check=True, capture_output=True)
    code = ("import structural, sys; from structural import beam, files; "
            "print(structural.__file__); print(files.find_program('stepspan')); "
            "print(float(files.run_stepspan(beam.Design([60, 55, 50, 45, 40], [3] * 5), "
            "sys.argv[1]).volume))")
    environment = {"PATH": "/usr/bin:/bin",
                   "PYTHONPATH": str(prefix / os.environ["STRUCTURAL_PYTHON_INSTALL_DIR"])}
    out = subprocess.run([sys.executable, "-c", code, tmp_path / "run"], env=environment,
                         cwd=tmp_path, capture_output=True, text=True,
                         check=True).stdout.split("\n")
    assert out[0].startswith(str(prefix)) and out[1] == str(prefix / "bin" / "stepspan")
    assert out[2] == "75000.0"


# ---------------------------------------------------------------- reading

@pytest.fixture(scope="module")
def example_files(programs, tmp_path_factory):
    folder = tmp_path_factory.mktemp("example")
    files.run_stepspan(beam.Design([60, 55, 50, 45, 40], [3] * 5), folder,
                       program=programs["stepspan"])
    files.run_latticemass(truss.Design(truss.EXAMPLE_NODES), folder,
                          program=programs["latticemass"])
    return {p.name: p.read_bytes() for p in folder.iterdir() if p.suffix != ".inp"
            and p.name != "BeamIn.txt"}


def test_the_programs_renderings_are_read(tmp_path):
    fields = [b"   75000.000000", b"      -0.007937", b"            NaN", b"       Infinity",
              b"      -Infinity", b"***************"] + [b"       0.000000"] * 16
    (tmp_path / "BeamOut.txt").write_bytes(b"".join(f + b"\r\n" for f in fields))
    r = files.read_beam_output(tmp_path)
    assert r.volume == np.float32(75000) and r.constraints[0] == np.float32(-0.007937)
    assert np.isnan(r.constraints[1]) and r.constraints[2] == np.inf
    assert r.constraints[3] == -np.inf and np.isnan(r.constraints[4])


def edit(text, record, new):
    records = text.split(b"\r\n")
    records[record - 1] = new
    return b"\r\n".join(records)


@pytest.mark.parametrize("name, change, words", [
    ("BeamOut.txt", lambda t: t[:t.rindex(b"\r\n", 0, len(t) - 2) + 2], "21 records ended by CR LF, the program writes 22"),
    ("BeamOut.txt", lambda t: t.replace(b"\r\n", b"\n"), "0 records ended by CR LF"),
    ("BeamOut.txt", lambda t: edit(t, 3, b"  -0.055490"), "record 3: not one 15-character field"),
    ("BeamOut.txt", lambda t: edit(t, 4, b"      -0.1x2857"), "record 4: '-0.1x2857' is not a real"),
    ("BeamOut.txt", lambda t: b"\xff" + t, "not a text file"),
    ("weight.out", lambda t: edit(t, 5, b" BAR ANGLE:"), "record 5: expected ' BAR ANGLES:'"),
    ("weight.out", lambda t: edit(t, 3, b" WEIGHT =    62.02232       1.0"), "record 3: expected one real after 'WEIGHT = '"),
    ("weight.out", lambda t: edit(t, 20, b"            5   1.0    2.0"), "record 20: expected the number 4 and 1 reals"),
    ("barradii.out", lambda t: edit(t, 7, b"            7  0.1000000E-01   1.000000"), "barradii.out and weight.out hold different bars"),
    ("trussplot.out", lambda t: edit(t, 1, b" XY"), "record 1: not the heading of trussplot.out"),
])
def test_files_that_are_not_the_programs_are_refused(example_files, tmp_path, name, change, words):
    for file_name, content in example_files.items():
        (tmp_path / file_name).write_bytes(change(content) if file_name == name else content)
    read = files.read_beam_output if name == "BeamOut.txt" else files.read_truss_output
    with pytest.raises(files.ResultFileError) as caught:
        read(tmp_path)
    assert words in str(caught.value)
