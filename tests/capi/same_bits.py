"""The C interface from Python through ctypes (the standard library only),
against the C++ API's results: as same_bits.c,
`same_bits.py LIBRARY IN OUT` loads the shared library, reads
capi_reference's designs, calls the single and the batch form of each
function and writes the result structs' bytes."""
import ctypes
import os
import sys

F, D, U, S = ctypes.c_float, ctypes.c_double, ctypes.c_uint32, ctypes.c_size_t


def struct(name, size, *fields):
    """A ctypes Structure of the header's struct `name`, checked against the
    size the header states."""
    cls = type(name, (ctypes.Structure,), {"_fields_": list(fields)})
    assert ctypes.sizeof(cls) == size, (name, ctypes.sizeof(cls))
    return cls


BeamDesign = struct("structural_beam_design", 40, ("heights", F * 5), ("widths", F * 5))
BeamResult = struct("structural_beam_result", 88, ("volume", F), ("constraints", F * 21))
BeamDesignD = struct("structural_beam_design_d", 80, ("heights", D * 5), ("widths", D * 5))
BeamDerivatives = struct("structural_beam_derivatives", 1936, ("volume", D), ("constraints", D * 21),
                         ("d_volume", D * 10), ("d_constraints", D * 10 * 21))
TrussDesign = struct("structural_truss_design", 84, ("nodes", F * 2 * 6), ("panel_length", F), ("height", F),
                     ("loads", F * 7))
TrussDesignD = struct("structural_truss_design_d", 168, ("nodes", D * 2 * 6), ("panel_length", D), ("height", D),
                      ("loads", D * 7))
TrussResult = struct(
    "structural_truss_result", 1044, ("weight", F), ("angles", F * 6), ("min_length", F), ("max_length", F),
    ("forces", F * 27), ("radii", F * 27), ("lengths", F * 27), ("node_positions", F * 2 * 15),
    ("outline", F * 2 * 28), ("guards", U), ("kinds", U * 27), ("reference_radius", F), ("inner_radii", F * 27),
    ("bar_weights", F * 27), ("equilibrium_residual", F), ("sound", U))
TrussDerivatives = struct(
    "structural_truss_derivatives", 15848, ("weight", D), ("angles", D * 6), ("min_length", D),
    ("max_length", D), ("forces", D * 27), ("radii", D * 27), ("lengths", D * 27), ("guards", U),
    ("reserved", U), ("d_weight", D * 21), ("d_angles", D * 21 * 6), ("d_min_length", D * 21),
    ("d_max_length", D * 21), ("d_forces", D * 21 * 27), ("d_radii", D * 21 * 27), ("d_lengths", D * 21 * 27))
BeamValues = struct("structural_beam_problem_values", 176, ("objective", D), ("constraints", D * 21))
TrussSettings = struct(
    "structural_truss_problem_settings", 88, ("panel_length", F), ("height", F), ("loads", F * 7),
    ("reserved", U), ("min_length", D), ("max_length", D), ("height_margin", D), ("step_margin", D),
    ("clearance_margin", D), ("shape_margin", D))
TrussValues = struct("structural_truss_problem_values", 232, ("objective", D), ("constraints", D * 27),
                     ("sound", U), ("guards", U))
BeamProblemDerivatives = struct("structural_beam_problem_derivatives", 1936, ("objective", D), ("constraints", D * 21),
                                ("d_objective", D * 10), ("d_constraints", D * 10 * 21))
TrussProblemDerivatives = struct(
    "structural_truss_problem_derivatives", 2920, ("objective", D), ("constraints", D * 27), ("d_objective", D * 12),
    ("d_constraints", D * 12 * 27), ("guards", U), ("reserved", U))


def main(library, in_dir, out_dir):
    lib = ctypes.CDLL(library)
    lib.structural_status_message.restype = ctypes.c_char_p
    lib.structural_status_message.argtypes = [U]
    P = ctypes.POINTER

    def check(name, status):
        if status != 0:
            raise SystemExit(f"same_bits.py: {name}: {lib.structural_status_message(status).decode()}")

    def load(name, cls):
        with open(os.path.join(in_dir, name), "rb") as f:
            data = f.read()
        return (cls * (len(data) // ctypes.sizeof(cls))).from_buffer_copy(data)

    def save(name, values):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(bytes(values))

    for model, design, result, single, batch, inputs, name in [
        ("beam", BeamDesign, BeamResult, "evaluate", "evaluate_batch", "beam_designs.bin", "beam_results"),
        ("truss", TrussDesign, TrussResult, "evaluate", "evaluate_batch", "truss_designs.bin", "truss_results"),
        ("beam", BeamDesignD, BeamDerivatives, "derivatives_of", "derivatives_batch", "beam_designs_d.bin",
         "beam_derivatives"),
        ("truss", TrussDesignD, TrussDerivatives, "derivatives_of", "derivatives_batch", "truss_designs_d.bin",
         "truss_derivatives"),
    ]:
        one_form = getattr(lib, f"structural_{model}_{single}")
        one_form.argtypes, one_form.restype = [P(design), P(result)], U
        all_form = getattr(lib, f"structural_{model}_{batch}")
        all_form.argtypes, all_form.restype = [P(design), S, P(result), S, U], U
        designs = load(inputs, design)
        one, every = (result * len(designs))(), (result * len(designs))()
        for i in range(len(designs)):
            check(one_form.__name__, one_form(ctypes.byref(designs[i]), ctypes.byref(one[i])))
        check(all_form.__name__, all_form(designs, len(designs), every, len(every), 0))
        save(name + ".bin", one)
        save(name + "_batch.bin", every)

    settings = TrussSettings()
    check("settings", lib.structural_truss_problem_default_settings(ctypes.byref(settings)))
    for model, n, values, single, batch, inputs, name in [
        ("beam", 10, BeamValues, "evaluate", "evaluate_batch", "x", "problem"),
        ("truss", 12, TrussValues, "evaluate", "evaluate_batch", "x", "problem"),
        ("beam", 10, BeamProblemDerivatives, "derivatives_of", "derivatives_batch", "x_d", "problem_derivatives"),
        ("truss", 12, TrussProblemDerivatives, "derivatives_of", "derivatives_batch", "x_d", "problem_derivatives"),
    ]:
        extra = [ctypes.byref(settings)] if model == "truss" else []
        one_form = getattr(lib, f"structural_{model}_problem_{single}")
        one_form.argtypes = [P(TrussSettings)] * len(extra) + [P(D), P(values)]
        all_form = getattr(lib, f"structural_{model}_problem_{batch}")
        all_form.argtypes = [P(TrussSettings)] * len(extra) + [P(D), S, P(values), S, U]
        x = load(f"{model}_{inputs}.bin", D)
        count = len(x) // n
        one, every = (values * count)(), (values * count)()
        for i in range(count):
            vector = ctypes.cast(ctypes.byref(x, i * n * ctypes.sizeof(D)), P(D))
            check(one_form.__name__, one_form(*extra, vector, ctypes.byref(one[i])))
        check(all_form.__name__, all_form(*extra, x, len(x), every, count, 3))
        save(f"{model}_{name}.bin", one)
        save(f"{model}_{name}_batch.bin", every)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit("usage: same_bits.py LIBRARY IN OUT")
    main(*sys.argv[1:])
