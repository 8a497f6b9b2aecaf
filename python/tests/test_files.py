"""Model files from Python as orvanta-solve takes and exports them: read() with the program's
choice of reader and its messages, the writers of the standard formats, whole files."""

import concurrent.futures
import gzip
import os
import pathlib
import subprocess

import numpy
import pytest

import orvanta

# A row without a 1 and one with the largest right part, so that neither is lost on the way.
MATRIX = numpy.array([[1, 0, 1, 1, 0],
                      [0, 1, 1, 0, 0],
                      [0, 0, 0, 0, 0],
                      [1, 1, 1, 1, 1]], dtype=numpy.int8)
RIGHT_PARTS = [2, 1, 0, 2147483647]

WRITERS = {
    "write_mps": lambda model, path, integer: model.write_mps(path, integer=integer),
    "write_lp_standard":
        lambda model, path, integer: model.write_lp_standard(path, integer=integer),
    "write": lambda model, path, integer: model.write(path, integer=integer),
}


# Guards against a writer and the program's readers disagreeing on a matrix or a right part, a
# ".gz" name written as plain text, or the integer marks dropped or written for a continuous export.
@pytest.mark.parametrize("writer, name", [
    ("write_mps", "model.mps"),
    ("write_mps", "model.mps.gz"),
    ("write_lp_standard", "model.lp"),
    ("write_lp_standard", "model.lp.gz"),
    ("write", "model.mps"),
    ("write", "model.mps.gz"),
    ("write", "model.lp"),
    ("write", "model.lp.gz"),
])
@pytest.mark.parametrize("integer", [True, False])
def test_each_format_written_is_read_back_to_the_same_model(tmp_path, writer, name, integer):
    path = tmp_path / name
    WRITERS[writer](orvanta.Model(MATRIX, RIGHT_PARTS), path, integer)
    raw = path.read_bytes()
    assert (raw[:2] == b"\x1f\x8b") == name.endswith(".gz")
    text = (gzip.decompress(raw) if name.endswith(".gz") else raw).decode("ascii")
    assert text.startswith("NAME" if ".mps" in name else "\\Problem name")
    marks = ("UI BOUND", "Integers") if ".mps" in name else ("Integers",)
    assert any(mark in text for mark in marks) == integer
    back = orvanta.read(path)
    assert back.matrix.tolist() == MATRIX.tolist()
    assert back.right_parts.tolist() == RIGHT_PARTS
    assert back.file == str(path)


# Guards against read() choosing another reader than the program for the library's LP text file,
# or against names given as bytes and path-likes.
@pytest.mark.parametrize("as_path", [str, pathlib.Path, os.fsencode])
def test_read_takes_the_lp_text_file_and_every_kind_of_path(tmp_path, as_path):
    path = orvanta.Model(MATRIX, RIGHT_PARTS).write_lp(3, 4, folder=tmp_path)
    back = orvanta.read(as_path(path))
    assert back.matrix.tolist() == MATRIX.tolist() and back.right_parts.tolist() == RIGHT_PARTS
    assert back.file == path


# Files from other tools, read as cbc and glpsol read them, with their optimum: free MPS once
# misread (a bound type without a value, fields apart by more than one blank) and an LP file as
# glpsol --wlp writes it (bounds no solution reaches, Generals).
REPRODUCERS = {
    "pl_free.mps": ("""NAME pl_free
ROWS
 N objective_row
 L constraint_one
COLUMNS
 x constraint_one 1 objective_row -1
 y constraint_one 1 objective_row -1
RHS
 RHS1 constraint_one 1
BOUNDS
 PL BND1 x
ENDATA
""", [[1, 1]], [1], 1),
    "rhs-two-blanks.mps": ("""NAME          TWO
ROWS
 N  obj
 L  r0
COLUMNS
     x0  obj  -1
     x0  r0  1
RHS
     RHS  r0  4
ENDATA
""", [[1]], [4], 4),
    "glpsol.lp": ("""\\* Problem: Unknown *\\

Maximize
 obj: + x + y + z

Subject To
 r_1: + x + z <= 2
 r_2: + y + z <= 1

Bounds
 0 <= x <= 2
 0 <= y <= 1

Generals
 x
 y
 z

End
""", [[1, 0, 1], [0, 1, 1]], [2, 1], 3),
}


@pytest.mark.parametrize("name", sorted(REPRODUCERS))
def test_files_of_other_tools_are_read_as_their_peers_read_them(tmp_path, name):
    text, matrix, right_parts, optimum = REPRODUCERS[name]
    (tmp_path / name).write_text(text, encoding="ascii")
    model = orvanta.read(tmp_path / name)
    assert model.matrix.tolist() == matrix and model.right_parts.tolist() == right_parts
    assert orvanta.solve(model).objective == optimum


# Files refused, each with its exception and the line the program prints for it.
CUT = REPRODUCERS["rhs-two-blanks.mps"][0].replace("ENDATA", "BOUNDS\n UP BND x0 2\nENDATA")
MISSING = ": cannot be opened: No such file or directory"
REFUSED = [
    ("section.mps", "NAME x\nFOO\n", ValueError, "section.mps: line 2: unknown section FOO"),
    ("cut.mps", CUT, ValueError, "cut.mps: column x0 has the upper bound 2 (bounds 0..infinity) "
                                 "(only 0/1 packing models can be solved)"),
    ("text.LP", "# LP Problem\nfoo\n", ValueError,
     'text.LP:2:1: expected "#=============================="'),
    ("missing.mps", None, FileNotFoundError, "missing.mps" + MISSING),
    ("missing.LP", None, FileNotFoundError, "missing.LP" + MISSING),
]


# Guards against a refusal raised as the wrong exception or with another line than the program's.
@pytest.mark.parametrize("name, text, error, line", REFUSED)
def test_a_refused_file_raises_the_line_the_program_prints(tmp_path, monkeypatch, name, text,
                                                            error, line):
    monkeypatch.chdir(tmp_path)
    if text is not None:
        pathlib.Path(name).write_text(text, encoding="ascii")
    with pytest.raises(error) as raised:
        orvanta.read(name)
    assert str(raised.value) == line
    program = pathlib.Path(os.environ.get("ORVANTA_BINARY_DIR", "/nonexistent"), "app",
                           "orvanta-solve")
    if program.exists():
        done = subprocess.run([str(program), name], capture_output=True, text=True, check=False)
        assert done.returncode != 0 and done.stderr.splitlines()[0] == line


# Guards against write() guessing a format for a name that read() would not read back as it.
@pytest.mark.parametrize("name", ["model.LP", "model.txt", "model.gz", "model.mps.bz2"])
def test_write_refuses_a_name_of_no_standard_format(tmp_path, name):
    with pytest.raises(ValueError, match=r"write takes a name ending in \.mps, \.mps\.gz, \.lp"):
        orvanta.Model(MATRIX, RIGHT_PARTS).write(tmp_path / name)
    assert list(tmp_path.iterdir()) == []


# Guards against exports written in place: an older, longer file must be replaced whole, and a
# failed write must leave the folder as it was, with no part-written file beside it.
def test_exports_are_written_whole(tmp_path):
    model = orvanta.Model(MATRIX, RIGHT_PARTS)
    model.write_mps(tmp_path / "fresh.mps")
    target = tmp_path / "old.mps"
    target.write_text("x" * 100000)
    model.write_mps(target)
    assert target.read_bytes() == (tmp_path / "fresh.mps").read_bytes()
    taken = tmp_path / "taken.mps"
    (taken / "inside").mkdir(parents=True)
    before = sorted(tmp_path.rglob("*"))
    with pytest.raises(IsADirectoryError, match=f"cannot write {taken}: Is a directory"):
        model.write_mps(taken)
    with pytest.raises(FileNotFoundError, match="cannot write .*nowhere.*: No such file"):
        model.write_lp_standard(tmp_path / "nowhere" / "model.lp")
    assert sorted(tmp_path.rglob("*")) == before


# Guards against writers or readers that share anything between calls (a temporary name, a
# buffer): one model written and read back by several threads at once, each file its own.
def test_threads_write_and_read_one_model_at_once(tmp_path):
    model = orvanta.Model(MATRIX, RIGHT_PARTS)
    endings = (".mps", ".mps.gz", ".lp", ".lp.gz")
    names = [f"model{n}{ending}" for n in range(4) for ending in endings]

    def round_trip(name):
        model.write(tmp_path / name)
        return orvanta.read(tmp_path / name).matrix.tolist()

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        assert list(pool.map(round_trip, names)) == [MATRIX.tolist()] * len(names)
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(names)
