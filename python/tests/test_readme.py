"""The README's Python section replayed: its sessions, its study, and its build-tree and install
commands, so that what a user reads is what the module does."""

import contextlib
import doctest
import io
import os
import re
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR

BINARY_DIR = os.environ.get("ORVANTA_BINARY_DIR", "")


def python_section():
    text = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    start = text.index("\n## Python\n")
    end = text.index("\n## ", start + 1)
    return text[start:end]


def blocks(kind):
    return re.findall(r"^```" + kind + r"\n(.*?)^```$", python_section(), re.M | re.S)


# Guards against the README's sessions drifting from the module: every pycon block runs, in
# order and with shared names, in a fresh folder, and prints exactly what the README shows.
def test_the_sessions_print_what_the_readme_shows(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    sessions = blocks("pycon")
    assert len(sessions) >= 2
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    names = {}
    report = io.StringIO()
    for number, session in enumerate(sessions):
        test = parser.get_doctest(session, names, f"README pycon block {number + 1}", "README.md",
                                  0)
        runner.run(test, out=report.write, clear_globs=False)
        names = test.globs  # a test runs on a copy of the names it is given
    assert runner.summarize(verbose=False).failed == 0, report.getvalue()


# Guards against a study in the README that does not run or whose table lacks its columns.
def test_the_study_runs_and_prints_its_table(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (study,) = blocks("python")
    assert len([line for line in study.splitlines() if line.strip()]) <= 10
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        exec(compile(study, "README study", "exec"), {"__name__": "__main__"})
    lines = printed.getvalue().splitlines()
    assert lines[0].split() == ["density", "variant", "ones", "objective", "status", "gap",
                                "seconds"]
    assert [line.split()[2] for line in lines[1:]] == ["float", "int"] * 3
    assert all(line.split()[5] == "optimal" for line in lines[1:])


# Guards against a module that imports only from the build tree: the README's commands, with
# its build folder and its prefix put in, import the build tree's module and then an installed
# one, which finds the installed library by itself.
@pytest.mark.skipif(not BINARY_DIR, reason="ORVANTA_BINARY_DIR is not set (run through ctest)")
def test_import_from_the_build_tree_and_from_an_install(tmp_path):
    commands = next(b for b in blocks("sh") if "cmake --install" in b).splitlines()
    prefix = tmp_path / "prefix"
    where = ("import orvanta, sys; print(orvanta.__file__); "
             "print(*{l.split()[-1] for l in open('/proc/self/maps') if 'liborvanta' in l})")
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    outputs = []
    for line in commands:
        line = line.replace("PYTHONPATH=build/", f"PYTHONPATH={BINARY_DIR}/")
        line = line.replace("--install build", f"--install {BINARY_DIR}")
        line = line.replace("/opt/orvanta", str(prefix)).replace("/usr/bin/python3",
                                                                    sys.executable)
        line = re.sub(r"-c '[^']*'$", f'-c "{where}"', line)
        # Under AddressSanitizer only the interpreter loads the runtime first (cmake hangs so).
        run_environment = dict(environment)
        if line.startswith("cmake"):
            run_environment.pop("LD_PRELOAD", None)
        done = subprocess.run(line, shell=True, capture_output=True, text=True, cwd=tmp_path,
                              env=run_environment, timeout=300)
        assert done.returncode == 0, (line, done.stderr)
        outputs.append(done.stdout)
    built, _, installed = outputs
    assert built.splitlines()[0].startswith(f"{BINARY_DIR}/python/orvanta/")
    assert built.splitlines()[1].startswith(f"{BINARY_DIR}/liborvanta.so")
    site = prefix / f"lib/python{sys.version_info.major}.{sys.version_info.minor}/dist-packages"
    assert installed.splitlines()[0] == str(site / "orvanta" / "__init__.py")
    assert installed.splitlines()[1].startswith(str(prefix / "lib"))
    assert (site / "orvanta" / "__init__.pyi").is_file() and (site / "orvanta/py.typed").is_file()
