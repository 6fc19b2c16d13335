"""The wheel of the Python package structural, built by the project's CMake.

setuptools gives the package its metadata (pyproject.toml) and makes the
wheel; the build step below configures and builds the project with CMake
(Release, no tests), installs the package and the two programs into a
staging folder, and hands setuptools what it installed: the package
structural as CMake installs it (extension module, modules, stubs, version)
and stepspan and latticemass for the environment's bin folder, where
structural.files finds them.

    python3 -m pip install --no-build-isolation .
    python3 -m build --wheel --no-isolation

CMAKE (default: cmake) names the cmake to run, CMAKE_BUILD_PARALLEL_LEVEL
its jobs (default 4), STRUCTURAL_CMAKE_ARGS further arguments of the
configure step.
"""
import importlib.util
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

from setuptools import Distribution, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
BUILD = pathlib.Path("build") / "wheel"  # relative: setuptools wants relative data files
CMAKE_BUILD = BUILD / "cmake"
STAGE = BUILD / "stage"
PROGRAMS = ("stepspan", "latticemass")
# Where the package lies in the staging folder, as in an installed
# environment: the programs' path from it, ../../../../bin, is the one from
# site-packages/structural to the environment's bin folder.
PACKAGE_DIR = f"lib/python{sys.version_info.major}.{sys.version_info.minor}/site-packages"


def check_interpreter():
    """Stops with a message naming what is missing when the interpreter that
    builds cannot build the package (on a machine whose first python3 is not
    Debian's, it has none of Debian's packages)."""
    missing = [name for name in ("numpy", "pybind11", "wheel")
               if importlib.util.find_spec(name) is None]
    if missing:
        sys.exit(f"structural: {sys.executable} cannot import {', '.join(missing)}, which "
                 "building the package needs; use Debian's /usr/bin/python3 (python3-numpy, "
                 "python3-pybind11, python3-wheel), or a virtual environment made from it with "
                 "--system-site-packages")


def project_version():
    """The version of CMake's project() command: the project's one version."""
    text = (ROOT / "CMakeLists.txt").read_text()
    found = re.findall(r"^project\(\s*structural\s+VERSION\s+([0-9.]+)", text, re.MULTILINE)
    if len(found) != 1:
        raise RuntimeError("CMakeLists.txt: no single project(structural VERSION ...) line")
    return found[0]


class CMakeBuild(build_ext):
    """Builds the extension module, the package and the programs with CMake."""

    def run(self):
        cmake = os.environ.get("CMAKE", "cmake")
        build, stage = ROOT / CMAKE_BUILD, ROOT / STAGE
        configure = [cmake, "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DSTRUCTURAL_BUILD_TESTS=OFF", "-DSTRUCTURAL_PYTHON_REQUIRED=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}",
                     f"-DSTRUCTURAL_PYTHON_INSTALL_DIR={PACKAGE_DIR}"]
        import pybind11  # Debian's python3-pybind11 names the CMake package of pybind11-dev
        configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        configure += shlex.split(os.environ.get("STRUCTURAL_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        self._run(configure)
        self._run([cmake, "--build", str(build), "--parallel", jobs, "--target",
                   "structural_python", *PROGRAMS])
        shutil.rmtree(stage, ignore_errors=True)
        for component in ("python", "Unspecified"):
            self._run([cmake, "--install", str(build), "--prefix", str(stage),
                       "--component", component])
        package = pathlib.Path(self.build_lib) / "structural"
        shutil.rmtree(package, ignore_errors=True)
        shutil.copytree(stage / PACKAGE_DIR / "structural", package)

    def _run(self, command):
        print(" ".join(shlex.quote(c) for c in command), flush=True)
        subprocess.run(command, check=True)


class BinaryDistribution(Distribution):
    """A distribution with an extension module: a wheel for this platform
    and interpreter."""

    def has_ext_modules(self):
        return True


check_interpreter()
(ROOT / BUILD).mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    distclass=BinaryDistribution,
    # The package's files come from the CMake build, not from a search of
    # the source tree.
    packages=[],
    py_modules=[],
    cmdclass={"build_ext": CMakeBuild},
    # The programs, for the environment's bin folder (made by CMakeBuild).
    data_files=[("bin", [str(STAGE / "bin" / name) for name in PROGRAMS])],
    options={"build": {"build_base": str(BUILD / "setuptools")},
             "egg_info": {"egg_base": str(BUILD)}},
)
