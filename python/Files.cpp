// Model files with the paths as Python gives them (str, bytes or os.PathLike) and its exceptions
// for what fails: LP text files through the library's reader and writer, and every format
// orvanta-solve reads and exports (MPS, LP of other solvers, gzip) through the program's readers
// and writers, with the program's messages.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "Docs.h"
#include "Model.h"
#include "ModelFiles.h"
#include "StandardFormats.h"
#include "WholeFile.h"
#include "orvanta/OVLpText.h"

namespace orvanta_python {

namespace {

constexpr int kLastSeries = 99;
constexpr int kLastExperiment = 999;

py::bytes FsEncode(const py::object& path) {
    return py::module_::import("os").attr("fsencode")(path).cast<py::bytes>();
}

std::string FsDecode(const py::object& path) {
    return py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
}

bool StartsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

// Raises the OSError subclass that Python gives the error number (FileNotFoundError for ENOENT),
// with the message as it is and the number in its errno; 0: a plain OSError.
[[noreturn]] void RaiseOsError(int number, const std::string& message) {
    py::object type = py::reinterpret_borrow<py::object>(PyExc_OSError);
    if (number != 0) type = py::reinterpret_borrow<py::object>(py::type::of(type(number, "")));
    py::object error = type(message);
    if (number != 0) error.attr("errno") = number;
    PyErr_SetObject(type.ptr(), error.ptr());
    throw py::error_already_set();
}

// The error number whose text ends the reader's line ("cannot be opened: No such file or
// directory"), as the readers write it; 0 when none does.
int NumberOfText(const std::string& problem) {
    for (int number = 1; number < 256; ++number) {
        const std::string text = ": " + std::generic_category().message(number);
        if (problem.size() > text.size() &&
            problem.compare(problem.size() - text.size(), text.size(), text) == 0)
            return number;
    }
    return 0;
}

// The names that write() takes, with the format each asks for.
bool FormatOfName(const std::string& name, orvanta_formats::StandardFormat& format) {
    for (const char* ending : {".mps", ".mps.gz", ".lp", ".lp.gz"}) {
        const std::string tail(ending);
        if (name.size() > tail.size() &&
            name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
            format = orvanta_formats::NamedFormat(name);
            return true;
        }
    }
    return false;
}

void WriteStandardFile(Model& model, const py::object& pathLike,
                       orvanta_formats::StandardFormat format, bool integer) {
    const std::string name = FsDecode(pathLike);
    const std::string bytes = FsEncode(pathLike);
    if (orvanta_formats::IsCompressedName(bytes) && !orvanta_formats::CanCompress())
        throw py::value_error(name +
                              ": this build writes no compressed files (built without zlib)");
    bool written = false;
    bool compressionFailed = false;
    std::error_code error;
    {
        py::gil_scoped_release release;
        orvanta_files::WholeFile file(bytes);
        const orvanta_formats::TextSink toFile = [&file](const char* data, std::size_t size) {
            return file.Write(data, size);
        };
        written = file.IsOpen() &&
                  orvanta_formats::WriteStandard(bytes, format, model.model, integer, toFile);
        // Unless the file's own error says why, a compression that failed leaves the file out.
        compressionFailed = !written && file.IsOpen() && !file.Error();
        if (!compressionFailed) error = file.Commit();
    }
    if (compressionFailed) RaiseOsError(0, "cannot write " + name + ": the compression failed");
    if (error) {
        // The system's code as an errno where it has one (on every platform).
        const std::error_condition condition = error.default_error_condition();
        RaiseOsError(condition.category() == std::generic_category() ? condition.value() : 0,
                     "cannot write " + name + ": " + error.message());
    }
}

}  // namespace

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

std::unique_ptr<Model> Read(const py::object& path) {
    const std::string name = FsDecode(path);
    const std::string bytes = FsEncode(path);
    auto result = std::make_unique<Model>();
    std::string problem;
    bool accepted = false;
    {
        py::gil_scoped_release release;
        accepted = orvanta_formats::ReadModelFile(bytes, result->model, problem);
    }
    if (!accepted) {
        // The program's line: a fault of what the file holds is a ValueError, a file that cannot be
        // opened or read an OSError.
        const std::string message = name + problem;
        if (StartsWith(problem, ": cannot be opened: ") ||
            StartsWith(problem, ": cannot be read: "))
            RaiseOsError(NumberOfText(problem), message);
        throw py::value_error(message);
    }
    result->file = name;
    result->CountOnes();
    return result;
}

void AddFiles(py::module_& module) {
    auto model = py::reinterpret_borrow<py::class_<Model>>(module.attr("Model"));
    model.def(
        "write_mps",
        [](Model& self, const py::object& path, bool integer) {
            WriteStandardFile(self, path, orvanta_formats::StandardFormat::Mps, integer);
        },
        py::arg("path"), py::arg("integer") = true, kWriteMpsDoc);
    model.def(
        "write_lp_standard",
        [](Model& self, const py::object& path, bool integer) {
            WriteStandardFile(self, path, orvanta_formats::StandardFormat::Lp, integer);
        },
        py::arg("path"), py::arg("integer") = true, kWriteLpStandardDoc);
    model.def(
        "write",
        [](Model& self, const py::object& path, bool integer) {
            orvanta_formats::StandardFormat format = orvanta_formats::StandardFormat::Lp;
            if (!FormatOfName(FsEncode(path), format))
                throw py::value_error(FsDecode(path) +
                                      ": write takes a name ending in .mps, .mps.gz, .lp or "
                                      ".lp.gz (write_mps and write_lp_standard take any)");
            WriteStandardFile(self, path, format, integer);
        },
        py::arg("path"), py::arg("integer") = true, kWriteDoc);
    module.def("read", &Read, py::arg("path"), kReadDoc);
}

}  // namespace orvanta_python
