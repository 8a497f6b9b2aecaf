"""The README's Python section replayed: its sessions, its studies (Python and shell), and its
build-tree and install commands, so that what a user reads is what the module does."""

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


@pytest.fixture(scope="module")
def python_study(tmp_path_factory):
    """The README's Python study run in a fresh folder: what it printed, and the folder."""
    folder = tmp_path_factory.mktemp("python-study")
    (study,) = blocks("python")
    assert len([line for line in study.splitlines() if line.strip()]) <= 10
    printed = io.StringIO()
    here = os.getcwd()
    os.chdir(folder)
    try:
        with contextlib.redirect_stdout(printed), contextlib.redirect_stderr(io.StringIO()):
            exec(compile(study, "README study", "exec"), {"__name__": "__main__"})
    finally:
        os.chdir(here)
    return printed.getvalue(), folder


# Guards against a study in the README that does not run, or whose table, report or figure is
# not what the README shows.
def test_the_python_study_makes_its_table_report_and_figure(python_study):
    import pandas
    from matplotlib import image

    printed, folder = python_study
    lines = printed.splitlines()
    assert lines[0].split() == ["lp_objective", "ip_objective", "lp_ip_gap"]
    assert [line.split()[0] for line in lines[2:]] == ["100", "150", "200", "250", "300"]
    results = pandas.read_csv(folder / "results.csv")
    assert len(results) == 50 and set(results["ip_status"]) == {"optimal"}
    assert (folder / "study" / "index.html").is_file()
    shown = image.imread(SOURCE_DIR / "examples" / "study-lifetime.png")
    made = image.imread(folder / "study" / "lifetime.png")
    assert shown.shape == made.shape and abs(shown - made).mean() < 0.01


# Guards against a shell study that differs from the Python one: the README's three commands,
# run from the build tree, make the same models, the same summary and the same figure.
@pytest.mark.skipif(not BINARY_DIR, reason="ORVANTA_BINARY_DIR is not set (run through ctest)")
def test_the_shell_study_makes_the_same_report(python_study, tmp_path):
    (commands,) = [b for b in blocks("sh") if "orvanta-report" in b]
    assert len(commands.splitlines()) == 3
    script = commands.replace("build/", f"{BINARY_DIR}/")
    # The environment as it is: under AddressSanitizer orvanta-report's interpreter needs it.
    done = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=tmp_path,
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    _, folder = python_study
    shell = (tmp_path / "study" / "report" / "summary.csv").read_text().splitlines()
    python = (folder / "study" / "summary.csv").read_text().splitlines()
    columns = slice(0, 7)
    assert [line.split(",")[columns] for line in shell] == \
        [line.split(",")[columns] for line in python]
    assert (tmp_path / "study" / "report" / "lifetime.png").read_bytes() == \
        (folder / "study" / "lifetime.png").read_bytes()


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
    # The installed orvanta-report finds the installed package by itself.
    report = subprocess.run([prefix / "bin" / "orvanta-report", "--version"], capture_output=True,
                            text=True, env=environment, timeout=60)
    assert report.returncode == 0 and report.stdout.startswith("orvanta-report (Orvanta) ")
