#!/usr/bin/python3
"""Runs every code block of one page of the documentation, as printed.

    run_blocks.py PAGE

- cpp: a whole program, built against the package installed from the build
  tree (BUILD_DIR) into a scratch prefix, with the page's cmake block as its
  CMakeLists.txt (README.md's where the page has none), and run: it must end
  with status 0.
- cmake: the CMakeLists.txt of the page's C++ programs.
- python: the page's Python blocks in order, as one script, run by
  /usr/bin/python3 with the build tree's package importable.
- sh: each block run by bash (-e, -u, -o pipefail) in the source folder,
  with HOME a scratch folder.

- text: what the block before it prints, shown; not run.

A block the test cannot run is preceded by `<!-- not run: REASON -->`; a
block of any other language, or one without a language, fails the test, and
so does a not-run mark without a reason. Scratch files go to WORK_DIR.
Environment: SOURCE_DIR, BUILD_DIR, WORK_DIR, CMAKE_COMMAND, CXX_COMPILER,
PYTHON_PACKAGE_DIR.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

FENCE = re.compile(r"^```(\S*)\s*$")
NOT_RUN = re.compile(r"^<!-- not run: (.+\S) -->$")
KINDS = ("cpp", "cmake", "python", "sh")


def blocks(path):
    """(language, text, line, reason) for every fenced block of `path`;
    reason is None for a block that runs."""
    found, lines = [], path.read_text().splitlines()
    i = 0
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            if lines[i].startswith("<!-- not run") and not NOT_RUN.match(lines[i]):
                sys.exit(f"{path}:{i + 1}: a not-run mark needs a reason: <!-- not run: REASON -->")
            i += 1
            continue
        language, start = match.group(1), i
        i += 1
        body = []
        while i < len(lines) and lines[i] != "```":
            body.append(lines[i])
            i += 1
        if i == len(lines):
            sys.exit(f"{path}:{start + 1}: the block does not end")
        j = start - 1
        while j >= 0 and not lines[j].strip():
            j -= 1
        mark = NOT_RUN.match(lines[j]) if j >= 0 else None
        found.append((language, "\n".join(body) + "\n", start + 1, mark.group(1) if mark else None))
        i += 1
    return found


def run(command, **options):
    print("$", " ".join(str(c) for c in command), flush=True)
    completed = subprocess.run([str(c) for c in command], **options)
    if completed.returncode != 0:
        sys.exit(f"failed with status {completed.returncode}: {' '.join(str(c) for c in command)}")


def main():
    page = pathlib.Path(sys.argv[1])
    source = pathlib.Path(os.environ["SOURCE_DIR"])
    build = pathlib.Path(os.environ["BUILD_DIR"])
    work = pathlib.Path(os.environ["WORK_DIR"])
    cmake = os.environ["CMAKE_COMMAND"]
    shutil.rmtree(work, ignore_errors=True)
    home = work / "home"
    home.mkdir(parents=True)
    env = dict(os.environ, HOME=str(home), MPLBACKEND="Agg", PYTHONDONTWRITEBYTECODE="1",
               PYTHONPATH=os.environ["PYTHON_PACKAGE_DIR"])
    for name in ("STRUCTURAL_STEPSPAN", "STRUCTURAL_LATTICEMASS"):
        env.pop(name, None)

    found = blocks(page)
    for language, _, line, reason in found:
        if reason is None and language not in KINDS + ("text",):
            sys.exit(f"{page}:{line}: a block of language '{language}', which this test cannot "
                     f"run: give it one of {', '.join(KINDS)} or a not-run mark")
    ran = [(language, text, line) for language, text, line, reason in found
           if reason is None and language != "text"]
    skipped = [(line, reason) for _, _, line, reason in found if reason is not None]

    programs = [(text, line) for language, text, line in ran if language == "cpp"]
    if programs:
        lists = [text for language, text, _ in ran if language == "cmake"]
        if not lists:
            lists = [text for language, text, _, reason in blocks(source / "README.md")
                     if language == "cmake" and reason is None]
        if len(lists) != 1:
            sys.exit(f"{page}: C++ blocks need one cmake block, here or in README.md")
        prefix = work / "prefix"
        run([cmake, "--install", build, "--prefix", prefix], stdout=subprocess.DEVNULL)
        for text, line in programs:
            folder = work / f"cpp-{line}"
            folder.mkdir()
            (folder / "CMakeLists.txt").write_text(lists[0])
            (folder / "main.cpp").write_text(text)
            run([cmake, "-S", folder, "-B", folder / "build", f"-DCMAKE_PREFIX_PATH={prefix}",
                 f"-DCMAKE_CXX_COMPILER={os.environ['CXX_COMPILER']}",
                 "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror"], stdout=subprocess.DEVNULL)
            run([cmake, "--build", folder / "build"], stdout=subprocess.DEVNULL)
            executables = [p for p in (folder / "build").iterdir()
                           if p.is_file() and os.access(p, os.X_OK)]
            if len(executables) != 1:
                sys.exit(f"{page}:{line}: the CMakeLists.txt must build one program")
            run([executables[0]], cwd=home)

    script = "".join(text for language, text, _ in ran if language == "python")
    if script:
        (home / "page.py").write_text(script)
        run(["/usr/bin/python3", home / "page.py"], cwd=home, env=env)

    for language, text, line in ran:
        if language == "sh":
            run(["bash", "-euo", "pipefail", "-c", text], cwd=source, env=env)

    print(f"{page}: {len(ran)} blocks run, {len(skipped)} not run"
          + "".join(f"\n  line {line}: not run: {reason}" for line, reason in skipped))


if __name__ == "__main__":
    main()
