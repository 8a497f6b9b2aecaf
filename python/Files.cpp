// LP text files: read through the library's reader, written through its writer, with the paths
// as Python gives them (str, bytes or os.PathLike) and its exceptions for what fails.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "Model.h"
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

}  // namespace orvanta_python
