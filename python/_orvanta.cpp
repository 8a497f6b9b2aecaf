// The Python module orvanta (imported as orvanta._orvanta by the package): packing problems built
// from numpy matrices, read from and written to LP text files, and solved through the library's
// facade with limits, a progress callable and Ctrl-C. Only the library's public headers are used.
//
// Threads: every solve releases the interpreter while the library works, so solves on different
// Python threads run in parallel. Models are immutable once built, so one model may be solved by
// several threads at once. On the main thread a solve looks for signals (Ctrl-C) from the
// progress calls; with several search threads, which may make those calls where Python runs no
// signal handler, the library works on a thread of its own while the main thread looks.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "orvanta/OVLpText.h"
#include "orvanta/Orvanta.h"
#include "Study.h"

namespace py = pybind11;

namespace {

constexpr int kMaxCount = 5000;
constexpr long long kMaxRightPart = 2147483647;
constexpr int kLastSeries = 99;
constexpr int kLastExperiment = 999;
constexpr int kMaxThreads = 256;
// How often the library reports to the module: a stop (Ctrl-C, the callable's) reaches the search
// no later (bench/DECISIONS.md#python-module: the calls returned 0.04 to 0.15 s after SIGINT).
constexpr int kProgressIntervalMs = 100;
// How often the module hands that on to the host's progress callable.
constexpr std::chrono::milliseconds kHostInterval{1000};
// How often the main thread looks for signals while a solve runs.
constexpr std::chrono::milliseconds kSignalLook{50};

// The words of the CSV's status column, as orvanta-solve writes them.
const char* StatusWord(OVSolveOutcome outcome) {
    switch (outcome) {
        case OVSolveOptimal: return "optimal";
        case OVSolveGapReached: return "gap";
        case OVSolveTimeLimit: return "time_limit";
        case OVSolveNodeLimit: return "node_limit";
        case OVSolveStopped: return "interrupted";
        case OVSolveInfeasible: return "infeasible";
        case OVSolveUnbounded: return "unbounded";
        case OVSolveNotRun:
        case OVSolveFailed: break;
    }
    return "failed";
}

// The library reports a failed solve as one line on std::cerr. While solves run, std::cerr writes
// into this buffer, which keeps the lines of a thread that is inside a solve for that solve and
// hands every other thread's text on to the stream's own buffer. It is put in place by the first
// solve that starts and taken out by the last that ends, so nothing of the module stays on the
// stream between solves.
class FailureLines : public std::streambuf {
public:
    // Keeps what this thread writes to std::cerr in `lines` for the scope's lifetime.
    class Scope {
    public:
        explicit Scope(std::string& lines) {
            FailureLines& router = Instance();
            {
                const std::lock_guard<std::mutex> lock(router.mutex_);
                if (router.users_++ == 0) router.original_ = std::cerr.rdbuf(&router);
            }
            t_lines = &lines;
        }
        ~Scope() {
            t_lines = nullptr;
            FailureLines& router = Instance();
            const std::lock_guard<std::mutex> lock(router.mutex_);
            if (--router.users_ == 0) {
                std::cerr.rdbuf(router.original_);
                router.original_ = nullptr;
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    static FailureLines& Instance() {
        // One per process, as std::cerr is; it lives as long as the module's code does.
        static FailureLines router;
        return router;
    }

    // No put area: every character comes here, so no text of one thread waits in a shared buffer.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (t_lines != nullptr) {
            t_lines->append(text, static_cast<size_t>(count));
            return count;
        }
        return original_ != nullptr ? original_->sputn(text, count) : count;
    }
    int sync() override {
        if (t_lines != nullptr || original_ == nullptr) return 0;
        return original_->pubsync();
    }

    static thread_local std::string* t_lines;
    std::mutex mutex_;  // guards the count and the swap of the stream's buffer
    int users_ = 0;
    std::streambuf* original_ = nullptr;
};

thread_local std::string* FailureLines::t_lines = nullptr;

// An immutable packing problem, with where it came from (the LP text file read, if any).
struct Model {
    OVMathModel model;
    long long ones = 0;
    std::optional<std::string> file;

    int Rows() const { return model.m_nNbOfRows; }
    int Columns() const { return model.m_nNbOfColumns; }
    void CountOnes() {
        ones = 0;
        for (int i = 0; i < Rows(); ++i) {
            const int* cells = model.m_ppMatrix[i];
            if (cells == nullptr) continue;
            for (int j = 0; j < Columns(); ++j) ones += cells[j];
        }
    }
};

std::string Text(const py::handle& object) { return py::str(object).cast<std::string>(); }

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
    else
        return Bits(value) <= 1;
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
                       std::to_string(value) + ": a cell must be 0 or 1";
        }
    return "matrix: a cell must be 0 or 1";
}

template <typename T>
void FillCells(const py::array& array, OVMathModel& model, long long& ones) {
    if (!CopyCells<T>(array, model, ones)) throw py::value_error(FirstBadCell<T>(array));
}

// Calls f<T>() with T the C++ type of the integer or bool dtype; false for any other dtype.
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
                             ": cells must be of a bool or integer dtype, 0 or 1");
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
        if constexpr (!std::is_same_v<T, bool>) FillRightParts<T>(parts, result->model);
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

py::bytes FsEncode(const py::object& path) {
    return py::module_::import("os").attr("fsencode")(path).cast<py::bytes>();
}

std::string FsDecode(const py::object& path) {
    return py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
}

std::unique_ptr<Model> ReadLp(const py::object& path) {
    const std::string name = FsDecode(path);
    const std::string bytes = FsEncode(path);
    auto result = std::make_unique<Model>();
    OVLpTextResult read;
    int accepted = 0;
    {
        py::gil_scoped_release release;
        accepted = OVReadLpText(bytes.c_str(), result->model, read);
    }
    if (accepted != 1) {
        if (read.m_nLine != 0)
            throw py::value_error(name + ":" + std::to_string(read.m_nLine) + ":" +
                                  std::to_string(read.m_nColumn) + ": " + read.m_sMessage);
        PyErr_SetString(PyExc_OSError, (name + ": " + read.m_sMessage).c_str());
        throw py::error_already_set();
    }
    result->file = name;
    result->CountOnes();
    return result;
}

std::string WriteLp(Model& model, int series, int experiment, const py::object& folderLike) {
    if (series < 0 || series > kLastSeries)
        throw py::value_error("series " + std::to_string(series) + ": a series is 0 to " +
                              std::to_string(kLastSeries));
    if (experiment < 0 || experiment > kLastExperiment)
        throw py::value_error("experiment " + std::to_string(experiment) +
                              ": an experiment is 0 to " + std::to_string(kLastExperiment));
    const std::string folderBytes = FsEncode(folderLike);
    const std::filesystem::path folder(folderBytes);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        PyErr_SetString(PyExc_FileNotFoundError,
                        ("write_lp: no folder " + FsDecode(folderLike)).c_str());
        throw py::error_already_set();
    }
    // The library writes into the folder "output" but does not make it; orvanta-solve does too.
    std::filesystem::create_directories(folder / "output", error);
    OVLpTextResult written;
    int done = 0;
    {
        py::gil_scoped_release release;
        done = OVWriteLpText(model.model, series, experiment, folderBytes.c_str(), written);
    }
    if (done != 1) {
        PyErr_SetString(PyExc_OSError, written.m_sMessage);
        throw py::error_already_set();
    }
    char name[32];
    std::snprintf(name, sizeof name, "WSN_%02d_%03d.LP", series, experiment);
    return FsDecode(py::bytes((folder / "output" / name).string()));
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

// What a solve found, with the model's figures that the CSV line carries beside it.
struct Result {
    bool integer = true;
    py::object x = py::none();
    py::object objective = py::none();
    std::string status = "failed";
    double bound = std::numeric_limits<double>::infinity();
    double gap = std::numeric_limits<double>::infinity();
    double seconds = 0;
    long long nodes = 0;
    py::object message = py::none();
    int rows = 0;
    int columns = 0;
    long long ones = 0;
    py::object file = py::none();
    // The settings of the solve, as the CSV's last columns carry them (0: not set).
    int threads = 1;
    double timeLimit = 0;
    long long nodeLimit = 0;
    double gapLimit = 0;
};

py::object FiniteOrNone(double value) {
    return std::isfinite(value) ? py::object(py::float_(value)) : py::object(py::none());
}

py::object SetOrNone(double limit) {
    return limit > 0 ? py::object(py::float_(limit)) : py::object(py::none());
}

py::dict AsDict(const Result& r) {
    py::dict fields;
    fields["file"] = r.file;
    fields["variant"] = r.integer ? "int" : "float";
    fields["rows"] = r.rows;
    fields["columns"] = r.columns;
    fields["ones"] = r.ones;
    fields["objective"] = r.objective;
    fields["status"] = r.status;
    fields["bound"] = FiniteOrNone(r.bound);
    fields["gap"] = FiniteOrNone(r.gap);
    fields["seconds"] = r.seconds;
    fields["nodes"] = r.nodes;
    fields["threads"] = r.threads;
    fields["time_limit"] = SetOrNone(r.timeLimit);
    fields["node_limit"] = r.nodeLimit > 0 ? py::object(py::int_(r.nodeLimit)) : py::none();
    fields["gap_limit"] = SetOrNone(r.gapLimit);
    fields["version"] = ORVANTA_VERSION;
    return fields;
}

std::string Repr(const Result& r) {
    std::string text = std::string("Result(") + (r.integer ? "int" : "float") + ", " + r.status;
    if (!r.objective.is_none()) text += ", objective " + Text(py::repr(r.objective));
    text += ", bound " + Text(py::repr(py::float_(r.bound)));
    if (!r.message.is_none()) text += ", " + Text(py::repr(r.message));
    return text + ")";
}

// One solve's link between the library's threads and Python: the stop flag, the host's progress
// callable and what it raised.
struct SolveCall {
    py::object progress;  // None for none
    std::atomic<bool> stop{false};
    // Guarded by the library, which makes one progress call at a time.
    std::exception_ptr error;
    bool hostStopped = false;  // the callable asked to stop or raised
    bool told = false;
    std::chrono::steady_clock::time_point lastTold;
    OVSolveProgress lastStanding{};
    // The progress calls on this thread (the main one, solving itself) look for signals; what
    // Python's handlers raised, written on the main thread only.
    std::optional<std::thread::id> signalThread;
    bool interrupted = false;
    bool interruptedAgain = false;
    std::exception_ptr signalError;
};

// Runs Python's signal handlers (under the interpreter, on the main thread): KeyboardInterrupt
// stops the search, which then ends as interrupted; any other exception stops it too and is
// raised once the solve returns.
void LookForSignals(SolveCall& call) {
    if (PyErr_CheckSignals() == 0) return;
    if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) {
        PyErr_Clear();
        call.interruptedAgain = call.interrupted;
        call.interrupted = true;
    } else if (!call.signalError) {
        call.signalError = std::make_exception_ptr(py::error_already_set());
    } else {
        PyErr_Clear();
    }
    call.stop.store(true);
}

py::object ObjectiveOf(const OVSolveProgress& p) {
    return p.m_nHasSolution != 0 ? py::object(py::float_(p.m_dObjective))
                                 : py::object(py::none());
}

// Calls the host's callable under the interpreter; true when it asks to stop or raises. Ctrl-C
// while the callable runs on the main thread raises KeyboardInterrupt inside it: that is the
// interruption of the solve, not a fault of the callable.
bool TellHost(SolveCall& call, const OVSolveProgress& p) {
    py::gil_scoped_acquire gil;
    try {
        const py::object answer =
            call.progress(p.m_dSeconds, ObjectiveOf(p), p.m_dBound, p.m_nNodes);
        const int stop = PyObject_IsTrue(answer.ptr());
        if (stop < 0) throw py::error_already_set();
        return stop != 0;
    } catch (const py::error_already_set& error) {
        if (error.matches(PyExc_KeyboardInterrupt)) {
            call.interruptedAgain = call.interrupted;
            call.interrupted = true;
            call.stop.store(true);
            return false;
        }
        call.error = std::current_exception();
        return true;
    } catch (...) {
        call.error = std::current_exception();
        return true;
    }
}

int OnProgress(const OVSolveProgress* progress, void* hostData) {
    SolveCall& call = *static_cast<SolveCall*>(hostData);
    if (call.signalThread == std::this_thread::get_id()) {
        py::gil_scoped_acquire gil;
        LookForSignals(call);
    }
    if (call.stop.load()) return 1;
    if (call.progress.is_none() || call.error) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (call.told && now - call.lastTold < kHostInterval) return 0;
    call.told = true;
    call.lastTold = now;
    call.lastStanding = *progress;
    if (TellHost(call, *progress)) {
        call.hostStopped = true;
        call.stop.store(true);
    }
    return call.stop.load() ? 1 : 0;
}

bool OnMainThread() {
    const py::module_ threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Runs the library's solve; its failure line goes into `lines` instead of the standard error.
void RunSolve(Model& model, bool integer, const OVSolveOptions& options,
              const OVSolveLimits& limits, OVSolveReport& report, OVIntSolution& intValues,
              OVFloatSolution& floatValues, std::string& lines) {
    const FailureLines::Scope capture(lines);
    Orvanta solver;
    if (integer)
        OVCalcIntSolution(model.model, intValues, options, limits, report);
    else
        solver.CalcFloatSolution(model.model, floatValues, options, report);
}

double PositiveOrNone(const py::object& value, const char* name, bool zeroAllowed) {
    if (value.is_none()) return 0;
    double number = 0;
    try {
        number = value.cast<double>();
    } catch (const py::cast_error&) {
        throw py::type_error(std::string(name) + " must be a number or None, not " +
                             Text(py::type::handle_of(value).attr("__name__")));
    }
    if (std::isnan(number) || number < 0 || (!zeroAllowed && number == 0))
        throw py::value_error(std::string(name) + " is " + Text(py::repr(value)) + ": it must be " +
                              (zeroAllowed ? "0 or more" : "more than 0") + ", or None");
    return std::isinf(number) ? 0 : number;
}

// A whole number of nodes from 1 on, or None (0: no limit).
long long NodesOrNone(const py::object& value) {
    if (value.is_none()) return 0;
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
        throw py::type_error("node_limit must be an int or None, not " +
                             Text(py::type::handle_of(value).attr("__name__")));
    const py::int_ least(1);
    const py::int_ most(1000000000000000000LL);
    if (value < least || value > most)
        throw py::value_error("node_limit is " + Text(py::repr(value)) +
                              ": it must be 1 to 10**18, or None");
    return value.cast<long long>();
}

Result Solve(Model& model, bool integer, const py::object& timeLimit, const py::object& gap,
             const py::object& absoluteGap, int threads, const py::object& progress,
             const py::object& nodeLimit) {
    OVSolveLimits limits;
    limits.m_nNodeLimit = NodesOrNone(nodeLimit);
    OVSolveOptions options;
    options.m_dTimeLimit = PositiveOrNone(timeLimit, "time_limit", false);
    options.m_dRelativeGap = PositiveOrNone(gap, "gap", true);
    options.m_dAbsoluteGap = PositiveOrNone(absoluteGap, "absolute_gap", true);
    if (threads < 1 || threads > kMaxThreads)
        throw py::value_error("threads is " + std::to_string(threads) + ": it must be 1 to " +
                              std::to_string(kMaxThreads));
    options.m_nThreads = threads;
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress must be a callable (seconds, objective, bound, nodes) -> "
                             "bool, or None");

    SolveCall call;
    call.progress = progress;
    const bool main = OnMainThread();
    if (main || !progress.is_none()) {
        options.m_pProgress = OnProgress;
        options.m_pHostData = &call;
        options.m_nProgressInterval = kProgressIntervalMs;
    }
    OVSolveReport report;
    OVIntSolution intValues;
    OVFloatSolution floatValues;
    std::string lines;
    if (!main || threads == 1) {
        // One search thread: the library calls the progress function on this thread only, so
        // on the main thread those calls run Python's signal handlers.
        if (main) call.signalThread = std::this_thread::get_id();
        py::gil_scoped_release release;
        RunSolve(model, integer, options, limits, report, intValues, floatValues, lines);
    } else {
        // Several search threads call the progress function, where Python runs no signal
        // handler: the library works on a thread of its own while the main thread runs them.
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr failure;
        py::gil_scoped_release release;
        std::thread solving([&]() {
            try {
                RunSolve(model, integer, options, limits, report, intValues, floatValues, lines);
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
            ended.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        while (!ended.wait_for(lock, kSignalLook, [&] { return done; })) {
            lock.unlock();
            {
                py::gil_scoped_acquire gil;
                LookForSignals(call);
            }
            lock.lock();
        }
        lock.unlock();
        solving.join();
        if (failure) std::rethrow_exception(failure);
    }
    if (call.error) std::rethrow_exception(call.error);
    if (call.signalError) std::rethrow_exception(call.signalError);
    if (call.interruptedAgain) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }

    Result result;
    result.integer = integer;
    result.status = StatusWord(report.m_eOutcome);
    result.bound = report.m_dBound;
    result.gap = report.m_dGap;
    result.seconds = report.m_dSeconds;
    result.nodes = report.m_nNodes;
    result.rows = model.Rows();
    result.columns = model.Columns();
    result.ones = model.ones;
    if (model.file) result.file = py::str(*model.file);
    result.threads = threads;
    result.timeLimit = options.m_dTimeLimit;
    result.nodeLimit = limits.m_nNodeLimit;
    result.gapLimit = options.m_dRelativeGap;
    while (!lines.empty() && (lines.back() == '\n' || lines.back() == '\r')) lines.pop_back();
    if (!lines.empty()) result.message = py::str(lines);
    const int columns = model.Columns();
    if (integer && report.m_nHasSolution != 0 && intValues.m_nNbOfValues == columns) {
        py::array_t<std::int64_t> x(columns);
        auto values = x.mutable_unchecked<1>();
        long long sum = 0;
        for (int j = 0; j < columns; ++j) {
            values(j) = intValues.m_pValues[j];
            sum += intValues.m_pValues[j];
        }
        result.x = x;
        result.objective = py::int_(sum);
    } else if (!integer && report.m_nHasSolution != 0 && floatValues.m_nNbOfValues == columns) {
        py::array_t<double> x(columns);
        auto values = x.mutable_unchecked<1>();
        for (int j = 0; j < columns; ++j) values(j) = floatValues.m_pValues[j];
        result.x = x;
        result.objective = py::float_(report.m_dObjective);
    }
    // The final standing, once, unless the host was told it last or asked to stop.
    if (!progress.is_none() && !call.hostStopped) {
        OVSolveProgress last{};
        last.m_dSeconds = report.m_dSeconds;
        last.m_nHasSolution = report.m_nHasSolution;
        last.m_dObjective = report.m_dObjective;
        last.m_dBound = report.m_dBound;
        last.m_nNodes = report.m_nNodes;
        const OVSolveProgress& told = call.lastStanding;
        const bool same = call.told && told.m_nHasSolution == last.m_nHasSolution &&
                          told.m_dObjective == last.m_dObjective &&
                          told.m_dBound == last.m_dBound && told.m_nNodes == last.m_nNodes;
        if (!same) {
            const py::object answer =
                progress(last.m_dSeconds, ObjectiveOf(last), last.m_dBound, last.m_nNodes);
            static_cast<void>(answer);
        }
    }
    return result;
}

}  // namespace

PYBIND11_MODULE(_orvanta, m) {
    m.doc() = "The binding of the Orvanta library; use the package orvanta.";
    m.attr("__version__") = ORVANTA_VERSION;
    BindStudy(m);

    py::class_<Model>(m, "Model", R"doc(
A packing problem over a dense 0/1 matrix: maximize the sum of the column variables so that, in
every row, the columns holding a 1 add up to at most the row's right part. Rows are sensors with
their battery as right part, columns are sensor covers. A model is immutable once built.

Model(matrix, right_parts)
    matrix: a 2-D array-like of 0/1 cells (bool or integer dtype, C or Fortran order), 1 to 5000
        rows and 1 to 5000 columns.
    right_parts: one integer per row, 0 to 2147483647.
Raises ValueError naming the first offending size, cell or right part, and TypeError for a dtype
that is neither bool nor integer. Nothing is clipped or rounded.
)doc")
        .def(py::init(&MakeModel), py::arg("matrix"), py::arg("right_parts"))
        .def_static("test_model", &TestModel,
                    "The library's test model: 1000 sensors x 1000 covers (Objective 255271).")
        .def_property_readonly("rows", &Model::Rows, "The number of rows (sensors).")
        .def_property_readonly("columns", &Model::Columns, "The number of columns (covers).")
        .def_property_readonly(
            "ones", [](const Model& model) { return model.ones; }, "The number of 1 cells.")
        .def_property_readonly(
            "file",
            [](const Model& model) {
                return model.file ? py::object(py::str(*model.file)) : py::object(py::none());
            },
            "The LP text file the model was read from (read_lp), or None.")
        .def_property_readonly("matrix", &MatrixOf,
                               "A copy of the matrix: a numpy int8 array, rows x columns.")
        .def_property_readonly("right_parts", &RightPartsOf,
                               "A copy of the right parts: a numpy int64 array, one per row.")
        .def("write_lp", &WriteLp, py::arg("series"), py::arg("experiment"),
             py::arg("folder") = ".", R"doc(
Writes the model as the LP text file folder/output/WSN_SS_EEE.LP (series 0..99, experiment
0..999) through the library's writer, whole or not at all, and returns its path. The folder must
exist; its subfolder "output" is made when missing. Raises ValueError for a number out of range,
FileNotFoundError for a missing folder and OSError when the file cannot be written.
)doc")
        .def("__repr__", [](const Model& model) {
            return "Model(" + std::to_string(model.Rows()) + " rows x " +
                   std::to_string(model.Columns()) + " columns, " + std::to_string(model.ones) +
                   " ones)";
        });

    py::class_<Result>(m, "Result", R"doc(
What a solve found. x and objective are None when the solve delivered no values; message holds
the library's failure line (for instance an unbounded continuous problem), otherwise None.
)doc")
        .def_property_readonly(
            "x", [](const Result& r) { return r.x; },
            "The values, one per column: numpy int64 (integer variant) or float64, or None.")
        .def_property_readonly(
            "objective", [](const Result& r) { return r.objective; },
            "The sum of x: an exact int (integer variant) or a float; None without values.")
        .def_property_readonly(
            "status", [](const Result& r) { return r.status; },
            "How the solve ended, as in orvanta-solve's CSV: 'optimal', 'gap', 'time_limit', "
            "'node_limit', 'interrupted', 'infeasible', 'unbounded' or 'failed'.")
        .def_property_readonly(
            "bound", [](const Result& r) { return r.bound; },
            "No solution has an objective above it (float; inf when nothing is proven).")
        .def_property_readonly(
            "gap", [](const Result& r) { return r.gap; },
            "(bound - objective) / max(1, |objective|); 0.0 when optimal, inf without values.")
        .def_property_readonly(
            "seconds", [](const Result& r) { return r.seconds; },
            "Wall-clock seconds of the solve.")
        .def_property_readonly(
            "nodes", [](const Result& r) { return r.nodes; },
            "Search nodes (0 in the continuous variant).")
        .def_property_readonly(
            "message", [](const Result& r) { return r.message; },
            "The library's failure line, or None.")
        .def_property_readonly(
            "variant", [](const Result& r) { return r.integer ? "int" : "float"; },
            "'int' or 'float', as in the CSV.")
        .def("as_dict", &AsDict, R"doc(
The fields of orvanta-solve's CSV line: file, variant, rows, columns, ones, objective, status,
bound, gap, seconds, nodes, and the settings threads, time_limit, node_limit, gap_limit and the
library's version (None where the CSV has an empty field), for pandas.DataFrame([...]).
)doc")
        .def("__repr__", &Repr);

    m.def("read_lp", &ReadLp, py::arg("path"), R"doc(
Reads an LP text file in the exact form that write_lp (and orvanta-solve) writes, through the
library's reader. Raises ValueError "PATH:LINE:COLUMN: expected ..." at the first fault of the text,
OSError when the file cannot be opened or read.
)doc");

    m.def("solve", &Solve, py::arg("model"), py::arg("integer") = true,
          py::arg("time_limit") = py::none(), py::arg("gap") = py::none(),
          py::arg("absolute_gap") = py::none(), py::arg("threads") = 1,
          py::arg("progress") = py::none(), py::arg("node_limit") = py::none(), R"doc(
Solves the model, the integer variant by default (integer=False: the continuous one), and returns a
Result. The interpreter is released while the library solves, so threads solve in parallel.

time_limit: wall-clock seconds, or None. gap, absolute_gap: the integer search stops once
    (bound - objective) <= gap * max(1, |objective|), or <= absolute_gap.
threads: threads for this one integer search (1 to 256).
node_limit: the most search nodes of the integer search (an int from 1), or None; unlike
    time_limit it gives the same result on any load (status 'node_limit' when it ends the search).
progress: None or a callable (seconds, objective, bound, nodes) -> bool, called under the
    interpreter about once a second and once at the end; objective is None before the first
    solution. True stops the search (status 'interrupted'); an exception stops it too and is
    raised again once the call returns.
Ctrl-C (SIGINT) during a solve on the main thread stops it within a second; the call returns the
best solution found with status 'interrupted'. A second Ctrl-C raises KeyboardInterrupt once the
search has stopped.
)doc");
}
