"""Models from numpy: what is accepted, what is refused with which exception, and the LP files."""

import numpy
import pytest

import orvanta

EXAMPLE = [[1, 0, 1], [0, 1, 1]]


# Guards against a layout or dtype whose cells are read at the wrong place or width: every
# accepted form of the same matrix gives the same model.
@pytest.mark.parametrize("dtype", [bool, numpy.int8, numpy.uint8, numpy.int16, numpy.uint16,
                                   numpy.int32, numpy.uint32, numpy.int64, numpy.uint64, ">i4",
                                   numpy.float32, numpy.float64, ">f8"])
@pytest.mark.parametrize("order", ["C", "F", "strided", "reversed", "broadcast"])
def test_every_integer_dtype_and_order_gives_the_same_model(dtype, order):
    cells = numpy.array(EXAMPLE, dtype=dtype, order="F" if order == "F" else "C")
    if order == "strided":
        wide = numpy.zeros((4, 6), dtype=dtype)
        wide[::2, ::2] = cells
        cells = wide[::2, ::2]
    if order == "reversed":  # negative strides
        cells = numpy.flip(numpy.flip(cells).copy())
    if order == "broadcast":  # a stride of 0: the rows are one row in memory
        cells = numpy.broadcast_to(numpy.array([1, 1, 1], dtype=dtype), (2, 3))
    model = orvanta.Model(cells, numpy.array([2, 1], dtype=numpy.uint16))
    expected = [[1, 1, 1]] * 2 if order == "broadcast" else EXAMPLE
    assert (model.rows, model.columns, model.ones) == (2, 3, 6 if order == "broadcast" else 4)
    assert model.matrix.tolist() == expected
    assert model.matrix.dtype == numpy.int8
    assert model.right_parts.tolist() == [2, 1]
    assert orvanta.solve(model).objective == (1 if order == "broadcast" else 3)


# Guards against a transposing copy that mixes up rows and columns beyond one tile.
def test_a_large_fortran_matrix_keeps_every_cell():
    rng = numpy.random.default_rng(3)
    cells = numpy.asfortranarray(rng.random((300, 200)) < 0.3)
    model = orvanta.Model(cells, numpy.arange(300))
    assert numpy.array_equal(model.matrix, cells.astype(numpy.int8))
    assert numpy.array_equal(model.right_parts, numpy.arange(300))
    assert model.ones == int(cells.sum())


# Guards against inputs that are clipped, rounded or read past their end instead of refused, and
# against messages that do not say which size, cell or value is wrong.
@pytest.mark.parametrize("matrix, right_parts, error, message", [
    (numpy.zeros((0, 3), int), [], ValueError, "matrix has 0 rows: a model has 1 to 5000 rows"),
    (numpy.zeros((2, 5001), int), [1, 1], ValueError, "matrix has 5001 columns"),
    (numpy.zeros((5001, 1), numpy.int8), [1] * 5001, ValueError, "matrix has 5001 rows"),
    ([1, 0], [1], ValueError, "matrix has 1 dimensions"),
    (numpy.zeros((1, 1, 1), int), [1], ValueError, "matrix has 3 dimensions"),
    ([[1, 0], [0, 2]], [1, 1], ValueError, r"matrix\[1, 1\] is 2: a cell must be 0 or 1"),
    ([[1, -1], [0, 3]], [1, 1], ValueError, r"matrix\[0, 1\] is -1"),
    (numpy.array([[0, 0], [7, 1]], order="F"), [1, 1], ValueError, r"matrix\[1, 0\] is 7"),
    (numpy.array([[256, 0]], numpy.int16), [1], ValueError, r"matrix\[0, 0\] is 256"),
    ([[1.0, 0.5]], [1], ValueError, r"matrix\[0, 1\] is 0.5: a cell must be 0 or 1"),
    (numpy.array([[1, 0], [-1, 1]], numpy.float32), [1, 1], ValueError, r"matrix\[1, 0\] is -1.0"),
    ([[numpy.nan, 1.0]], [1], ValueError, r"matrix\[0, 0\] is nan"),
    (numpy.array([[1, 0]], numpy.complex128), [1], TypeError, "matrix has the dtype complex128"),
    ([["1", "0"]], [1], TypeError, "matrix has the dtype <U1"),
    (numpy.array([[1, None]], object), [1], TypeError, "matrix has the dtype object"),
    ([[1, 0]], [1, 2], ValueError, "right_parts has 2 values for 1 rows"),
    ([[1, 0]], [[1]], ValueError, "right_parts has 2 dimensions"),
    ([[1, 0], [0, 1]], [1, -1], ValueError,
     r"right_parts\[1\] is -1: a right part is 0 to 2147483647"),
    ([[1, 0]], [2**31], ValueError, r"right_parts\[0\] is 2147483648"),
    ([[1, 0]], numpy.array([2**63], numpy.uint64), ValueError, r"is 9223372036854775808"),
    ([[1, 0]], [1.5], TypeError, "right_parts has the dtype float64"),
    ([[1, 0]], [True], TypeError, "right_parts has the dtype bool"),
])
def test_bad_input_is_refused_naming_the_first_offender(matrix, right_parts, error, message):
    with pytest.raises(error, match=message):
        orvanta.Model(matrix, right_parts)


# Guards against the extremes of the ranges being refused or changed on their way in.
def test_the_ends_of_the_ranges_are_accepted():
    model = orvanta.Model(numpy.ones((1, 5000), bool), [2147483647])
    assert model.right_parts.tolist() == [2147483647]
    assert orvanta.Model([[1, 1]], [0]).right_parts.tolist() == [0]
    assert orvanta.solve(orvanta.Model([[1, 1]], [0])).objective == 0


# Guards against a model that changes when the array it came from does (or the other way round).
def test_the_model_keeps_its_own_copy():
    cells = numpy.array(EXAMPLE)
    model = orvanta.Model(cells, [2, 1])
    cells[0, 0] = 0
    model.matrix[0, 0] = 0
    assert model.matrix.tolist() == EXAMPLE


# Guards against the test model drifting from the library's.
def test_the_test_model_is_the_librarys():
    model = orvanta.Model.test_model()
    assert (model.rows, model.columns, model.file) == (1000, 1000, None)
    assert model.right_parts[:3].tolist() == [10, 11, 12]
    assert orvanta.solve(model).objective == 255271


# Guards against write_lp and read_lp disagreeing, or writing anything but the library's text.
def test_write_lp_and_read_lp_round_trip(tmp_path):
    model = orvanta.Model(EXAMPLE, [2, 1])
    path = model.write_lp(5, 7, folder=tmp_path)
    assert path == str(tmp_path / "output" / "WSN_05_007.LP")
    text = (tmp_path / "output" / "WSN_05_007.LP").read_text()
    assert text.startswith("# LP Problem\n#==============================\n# Series 5\n")
    assert "y0 + y2 <= 2;\ny1 + y2 <= 1;\n" in text
    back = orvanta.read_lp(tmp_path / "output" / "WSN_05_007.LP")
    assert back.matrix.tolist() == EXAMPLE and back.right_parts.tolist() == [2, 1]
    assert back.file == path
    assert orvanta.solve(back).as_dict()["file"] == path


# Guards against refused texts and files reported without their place or as the wrong exception.
def test_read_lp_names_the_line_and_column_of_a_refused_text(tmp_path):
    model = orvanta.Model(EXAMPLE, [2, 1])
    good = pathlib_text(model.write_lp(0, 0, folder=tmp_path))
    bad = tmp_path / "bad.LP"
    bad.write_text(good.replace("y1 + y2 <= 1;", "y2 + y1 <= 1;"))
    with pytest.raises(ValueError, match=r"bad\.LP:15:3: expected \" <= \" after the last column"):
        orvanta.read_lp(bad)
    with pytest.raises(OSError, match="missing.LP: cannot be opened"):
        orvanta.read_lp(str(tmp_path / "missing.LP"))


# Guards against write_lp writing outside the folder it is given or accepting numbers the file
# name cannot hold.
@pytest.mark.parametrize("series, experiment, error, message", [
    (100, 0, ValueError, "series 100: a series is 0 to 99"),
    (-1, 0, ValueError, "series -1"),
    (0, 1000, ValueError, "experiment 1000: an experiment is 0 to 999"),
])
def test_write_lp_refuses_numbers_out_of_range(tmp_path, series, experiment, error, message):
    with pytest.raises(error, match=message):
        orvanta.Model(EXAMPLE, [2, 1]).write_lp(series, experiment, tmp_path)
    assert not (tmp_path / "output").exists()


def test_write_lp_needs_an_existing_folder(tmp_path):
    with pytest.raises(FileNotFoundError, match="no folder"):
        orvanta.Model(EXAMPLE, [2, 1]).write_lp(1, 2, tmp_path / "nowhere")
    assert not (tmp_path / "nowhere").exists()


def pathlib_text(path):
    with open(path, encoding="ascii") as text:
        return text.read()


# Guards against a stub that editors read drifting from the module: the same names, the same
# parameters, and a docstring on everything the module offers.
def test_the_stub_names_what_the_module_has():
    import ast
    import inspect
    import pathlib
    import re

    stub = ast.parse((pathlib.Path(orvanta.__file__).parent / "__init__.pyi").read_text())
    declared = {node.name: node for node in stub.body
                if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    assert sorted(declared) == sorted(orvanta.__all__)
    def stub_members(node):
        own = {m.name for m in node.body if isinstance(m, ast.FunctionDef)} | \
            {m.target.id for m in node.body if isinstance(m, ast.AnnAssign)}
        for base in node.bases:
            if isinstance(base, ast.Name) and base.id in declared:
                own |= stub_members(declared[base.id])
        return own - {"__init__"}

    # A class whose instances carry attributes of their own is compared through an instance.
    samples = {"SensorModel": lambda: orvanta.generate(sensors=5, targets=2)[0]}
    for name, node in declared.items():
        offered = getattr(orvanta, name)
        assert offered.__doc__
        if isinstance(node, ast.FunctionDef):
            if inspect.isfunction(offered):
                parameters = list(inspect.signature(offered).parameters)
            else:
                # The binding's docstring begins with its signature, "name(a: type, b: type = 1)".
                parameters = re.findall(r"(\w+): ", offered.__doc__.splitlines()[0])
            assert [a.arg for a in node.args.args] == parameters, name
            continue
        members = stub_members(node)
        target = samples.get(name, lambda: offered)()
        public = {m for m in dir(target) if not m.startswith("_")}
        assert members == public, name
        for member in public:
            documented = getattr(offered, member, None) or getattr(target, member)
            assert inspect.getdoc(documented), f"{name}.{member}"
