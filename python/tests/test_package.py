"""The package as a package: its version (the project's, and the metadata's
when installed), the doctests of its modules, and the extension module's
stubs against the extension module itself."""
import ast
import doctest
import importlib
import importlib.metadata
import os
import pathlib
import pkgutil

import pytest

import structural
from structural import _models


def test_the_version_is_the_projects():
    version = os.environ.get("STRUCTURAL_VERSION")
    if version is not None:
        assert structural.__version__ == version
    try:
        installed = importlib.metadata.version("structural")
    except importlib.metadata.PackageNotFoundError:
        assert version is not None, "neither installed nor told the version (ctest tells it)"
    else:
        assert structural.__version__ == installed
    assert all(part.isdigit() for part in structural.__version__.split("."))


MODULES = sorted(m.name for m in pkgutil.iter_modules(structural.__path__, "structural."))


@pytest.mark.parametrize("name", MODULES)
def test_the_doctests_hold(name):
    module = importlib.import_module(name)
    failed, _ = doctest.testmod(module, optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    assert failed == 0


def test_there_are_doctests():
    finder = doctest.DocTestFinder()
    found = sum(len(t.examples) for name in MODULES
                for t in finder.find(importlib.import_module(name)))
    assert found >= 4


def _stub_names(path):
    """The names a stub declares and its __all__."""
    tree = ast.parse(path.read_text())
    names, listed = set(), None
    for node in tree.body:
        if isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.Assign) and node.targets[0].id == "__all__":
            listed = ast.literal_eval(node.value)
    return names, listed


@pytest.mark.parametrize("submodule", ["beam", "truss", "problems/beam", "problems/truss", "files"])
def test_the_stubs_declare_what_the_extension_holds(submodule):
    module = _models
    for part in submodule.split("/"):
        module = getattr(module, part)
    stub = pathlib.Path(structural.__file__).parent / "_models" / f"{submodule}.pyi"
    names, listed = _stub_names(stub)
    public = {n for n in vars(module) if not n.startswith("_")}
    assert names == public
    assert listed == getattr(module, "__all__", None)
    assert (pathlib.Path(structural.__file__).parent / "py.typed").is_file()
