// numpy arrays into the library's model and back: any bool, integer or float dtype of 0/1 cells,
// C or Fortran order, checked cell by cell, nothing clipped or rounded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

#include "Model.h"

namespace orvanta_python {

namespace {

constexpr int kMaxCount = 5000;
constexpr long long kMaxRightPart = 2147483647;

py::array AsArray(const py::object& value) {
    return py::module_::import("numpy").attr("asarray")(value).cast<py::array>();
}

// The array in the machine's byte order and aligned, so that its cells can be read as they are.
py::array Readable(py::array array) {
    const py::dtype dtype = array.dtype();
    if (!dtype.attr("isnative").cast<bool>())
        array = array.attr("astype")(dtype.attr("newbyteorder")("=")).cast<py::array>();
    if ((array.flags() & py::detail::npy_api::NPY_ARRAY_ALIGNED_) == 0)
        array = py::module_::import("numpy").attr("require")(array, py::none(), "A");
    return array;
}

// A cell's value as 64 bits: a negative one has the high bits set, so anything but 0 and 1 is
// above 1.
template <typename T>
std::uint64_t Bits(T value) {
    if constexpr (std::is_signed_v<T>)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    else
        return static_cast<std::uint64_t>(value);
}

// Whether a cell's value is 0 or 1 (bool cells always are).
template <typename T>
bool IsZeroOne(T value) {
    if constexpr (std::is_same_v<T, bool>)
        return true;
    else if constexpr (std::is_floating_point_v<T>)
        return value == 0 || value == 1;
    else
        return Bits(value) <= 1;
}

// A cell's value as Python writes it (0.5, nan, 7).
template <typename T>
std::string CellText(T value) {
    if constexpr (std::is_floating_point_v<T>)
        return Text(py::repr(py::float_(static_cast<double>(value))));
    else
        return std::to_string(value);
}

template <typename T>
T CellAt(const char* data, py::ssize_t rowStride, py::ssize_t columnStride, py::ssize_t i,
         py::ssize_t j) {
    if constexpr (std::is_same_v<T, bool>)
        return *reinterpret_cast<const std::uint8_t*>(data + i * rowStride + j * columnStride) != 0;
    else
        return *reinterpret_cast<const T*>(data + i * rowStride + j * columnStride);
}

// One row's cells, `count` values `stride` bytes apart, into the model's row; adds the ones to
// `ones` and returns a value above 1 when a cell is neither 0 nor 1. The contiguous loop has no
// branch, so that it is vectorized: a 5000 x 5000 matrix is mostly memory traffic.
template <typename T>
std::uint64_t CopyRow(const char* from, py::ssize_t stride, py::ssize_t count, int* cells,
                      long long& ones) {
    using Raw = std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>;
    std::uint64_t worst = 0;
    long long sum = 0;
    if (stride == static_cast<py::ssize_t>(sizeof(Raw))) {
        const auto* values = reinterpret_cast<const Raw*>(from);
        for (py::ssize_t j = 0; j < count; ++j) {
            const std::uint64_t value = Bits(values[j]);
            if constexpr (std::is_same_v<T, bool>) {
                cells[j] = value != 0 ? 1 : 0;
            } else {
                worst |= value;
                cells[j] = static_cast<int>(value & 1);
            }
            sum += cells[j];
        }
    } else {
        for (py::ssize_t j = 0; j < count; ++j) {
            const std::uint64_t value = Bits(CellAt<T>(from, 0, stride, 0, j));
            if constexpr (!std::is_same_v<T, bool>) worst |= value;
            cells[j] = static_cast<int>(value != 0);
            sum += cells[j];
        }
    }
    ones += sum;
    return worst;
}

// Copies the cells into the model's rows and counts the ones, in memory order for C and Fortran
// arrays alike (by tiles when the rows are not the array's outer dimension); false when a cell
// is neither 0 nor 1.
template <typename T>
bool CopyCells(const py::array& array, OVMathModel& model, long long& ones) {
    const auto* data = static_cast<const char*>(array.data());
    const py::ssize_t rows = array.shape(0);
    const py::ssize_t columns = array.shape(1);
    const py::ssize_t rs = array.strides(0);
    const py::ssize_t cs = array.strides(1);
    std::uint64_t worst = 0;
    ones = 0;
    if (std::abs(cs) <= std::abs(rs)) {
        for (py::ssize_t i = 0; i < rows; ++i)
            worst |= CopyRow<T>(data + i * rs, cs, columns, model.m_ppMatrix[i], ones);
    } else {
        // Bands of rows, so that the rows being written stay in the cache while the columns are
        // read down, a tile at a time.
        constexpr py::ssize_t kBand = 64;
        constexpr py::ssize_t kTile = 64;
        for (py::ssize_t i0 = 0; i0 < rows; i0 += kBand) {
            const py::ssize_t i1 = std::min(rows, i0 + kBand);
            for (py::ssize_t j0 = 0; j0 < columns; j0 += kTile) {
                const py::ssize_t j1 = std::min(columns, j0 + kTile);
                for (py::ssize_t i = i0; i < i1; ++i)
                    worst |= CopyRow<T>(data + i * rs + j0 * cs, cs, j1 - j0,
                                        model.m_ppMatrix[i] + j0, ones);
            }
        }
    }
    // A negative cell sets the high bits too: anything above 1 was neither 0 nor 1.
    return worst <= 1;
}

// The first cell in row order that is neither 0 nor 1, as the message of a ValueError.
template <typename T>
std::string FirstBadCell(const py::array& array) {
    const auto* data = static_cast<const char*>(array.data());
    for (py::ssize_t i = 0; i < array.shape(0); ++i)
        for (py::ssize_t j = 0; j < array.shape(1); ++j) {
            const T value = CellAt<T>(data, array.strides(0), array.strides(1), i, j);
            if (!IsZeroOne(value))
                return "matrix[" + std::to_string(i) + ", " + std::to_string(j) + "] is " +
                       CellText(value) + ": a cell must be 0 or 1";
        }
    return "matrix: a cell must be 0 or 1";
}

// The cells of a float array: each must be exactly 0 or 1 (-0.0 is 0); false at the first that
// is not, NaN among them.
template <typename T>
bool CopyFloatCells(const py::array& array, OVMathModel& model, long long& ones) {
    const auto* data = static_cast<const char*>(array.data());
    ones = 0;
    for (py::ssize_t i = 0; i < array.shape(0); ++i) {
        int* cells = model.m_ppMatrix[i];
        for (py::ssize_t j = 0; j < array.shape(1); ++j) {
            const T value = CellAt<T>(data, array.strides(0), array.strides(1), i, j);
            if (!IsZeroOne(value)) return false;
            cells[j] = value == 1 ? 1 : 0;
            ones += cells[j];
        }
    }
    return true;
}

template <typename T>
void FillCells(const py::array& array, OVMathModel& model, long long& ones) {
    bool whole = false;
    if constexpr (std::is_floating_point_v<T>)
        whole = CopyFloatCells<T>(array, model, ones);
    else
        whole = CopyCells<T>(array, model, ones);
    if (!whole) throw py::value_error(FirstBadCell<T>(array));
}

// Calls f<T>() with T the C++ type of the bool, integer or float dtype; false for any other.
template <typename F>
bool WithCellType(const py::dtype& dtype, F&& f) {
    const char kind = dtype.kind();
    const py::ssize_t size = dtype.itemsize();
    if (kind == 'b' && size == 1) return f(bool{}), true;
    if (kind == 'i') {
        if (size == 1) return f(std::int8_t{}), true;
        if (size == 2) return f(std::int16_t{}), true;
        if (size == 4) return f(std::int32_t{}), true;
        if (size == 8) return f(std::int64_t{}), true;
    }
    if (kind == 'f') {
        if (size == 4) return f(float{}), true;
        if (size == 8) return f(double{}), true;
    }
    if (kind == 'u') {
        if (size == 1) return f(std::uint8_t{}), true;
        if (size == 2) return f(std::uint16_t{}), true;
        if (size == 4) return f(std::uint32_t{}), true;
        if (size == 8) return f(std::uint64_t{}), true;
    }
    return false;
}

void CheckCount(py::ssize_t count, const char* what, const char* name) {
    if (count < 1 || count > kMaxCount)
        throw py::value_error(std::string(name) + " has " + std::to_string(count) + " " + what +
                              ": a model has 1 to " + std::to_string(kMaxCount) + " " + what);
}

template <typename T>
void FillRightParts(const py::array& parts, OVMathModel& model) {
    const auto* data = static_cast<const char*>(parts.data());
    for (py::ssize_t i = 0; i < parts.shape(0); ++i) {
        const T value = *reinterpret_cast<const T*>(data + i * parts.strides(0));
        const bool negative = std::is_signed_v<T> && value < 0;
        if (negative || Bits(value) > static_cast<std::uint64_t>(kMaxRightPart))
            throw py::value_error("right_parts[" + std::to_string(i) + "] is " +
                                  std::to_string(value) + ": a right part is 0 to " +
                                  std::to_string(kMaxRightPart));
        // 0 is the value of a row whose right part is not set: the setter leaves it so.
        model.SetRightPartValue(static_cast<int>(i), static_cast<int>(value));
    }
}
}  // namespace

std::string Text(const py::handle& object) { return py::str(object).cast<std::string>(); }

std::unique_ptr<Model> MakeModel(const py::object& matrixLike, const py::object& rightPartsLike) {
    py::array matrix = AsArray(matrixLike);
    if (matrix.ndim() != 2)
        throw py::value_error("matrix has " + std::to_string(matrix.ndim()) +
                              " dimensions: it must be 2-D (rows x columns)");
    CheckCount(matrix.shape(0), "rows", "matrix");
    CheckCount(matrix.shape(1), "columns", "matrix");
    const auto isCellType = [](auto) {};
    if (!WithCellType(matrix.dtype(), isCellType))
        throw py::type_error("matrix has the dtype " + Text(matrix.dtype()) +
                             ": cells must be of a bool, integer or float dtype, 0 or 1");
    py::array parts = AsArray(rightPartsLike);
    if (parts.ndim() != 1)
        throw py::value_error("right_parts has " + std::to_string(parts.ndim()) +
                              " dimensions: it must be 1-D, one right part per row");
    if (parts.shape(0) != matrix.shape(0))
        throw py::value_error("right_parts has " + std::to_string(parts.shape(0)) +
                              " values for " + std::to_string(matrix.shape(0)) + " rows");
    const char partKind = parts.dtype().kind();
    if (partKind != 'i' && partKind != 'u')
        throw py::type_error("right_parts has the dtype " + Text(parts.dtype()) +
                             ": right parts must be of an integer dtype");
    matrix = Readable(matrix);
    parts = Readable(parts);

    auto result = std::make_unique<Model>();
    result->model.SetNbOfRows(static_cast<int>(matrix.shape(0)));
    result->model.SetNbOfColumns(static_cast<int>(matrix.shape(1)));
    WithCellType(parts.dtype(), [&](auto tag) {
        using T = decltype(tag);
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
            FillRightParts<T>(parts, result->model);
    });
    // The model's rows are written directly (its public cells), since a setter call per cell
    // costs more than the copy itself on a 5000 x 5000 matrix.
    WithCellType(matrix.dtype(),
                 [&](auto tag) { FillCells<decltype(tag)>(matrix, result->model, result->ones); });
    return result;
}

std::unique_ptr<Model> TestModel() {
    auto result = std::make_unique<Model>();
    result->model.SetTestData();
    result->CountOnes();
    return result;
}
py::array_t<std::int8_t> MatrixOf(Model& model) {
    py::array_t<std::int8_t> matrix({model.Rows(), model.Columns()});
    auto cells = matrix.mutable_unchecked<2>();
    for (int i = 0; i < model.Rows(); ++i) {
        const int* row = model.model.m_ppMatrix[i];
        for (int j = 0; j < model.Columns(); ++j)
            cells(i, j) = static_cast<std::int8_t>(row == nullptr ? 0 : row[j]);
    }
    return matrix;
}

py::array_t<std::int64_t> RightPartsOf(Model& model) {
    py::array_t<std::int64_t> parts(model.Rows());
    auto values = parts.mutable_unchecked<1>();
    for (int i = 0; i < model.Rows(); ++i) values(i) = model.model.m_pRightPart[i];
    return parts;
}
}  // namespace orvanta_python
