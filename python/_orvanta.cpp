// The Python module orvanta (imported as orvanta._orvanta by the package): packing problems built
// from numpy matrices (Conversion.cpp), read from and written to model files (Files.cpp), and
// solved through the library with limits, a progress callable and Ctrl-C (Solve.cpp, Signals.cpp).
// Only the library's public headers and the shared result headers are used.
//
// Threads: every solve releases the interpreter while the library works, so solves on different
// Python threads run in parallel. Models are immutable once built, so one model may be solved by
// several threads at once. On the main thread a solve looks for signals (Ctrl-C) from the
// progress calls; with several search threads, which may make those calls where Python runs no
// signal handler, the library works on a thread of its own while the main thread looks.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

#include "BuildVersions.h"
#include "Docs.h"
#include "Model.h"
#include "Outcomes.h"
#include "Solve.h"
#include "Study.h"

namespace py = pybind11;
using orvanta_python::Model;
using orvanta_python::Result;

PYBIND11_MODULE(_orvanta, m) {
    m.doc() = "The binding of the Orvanta library; use the package orvanta.";
    m.attr("__version__") = orvanta_results::kOrvantaVersion;
    BindStudy(m);

    py::class_<Model>(m, "Model", orvanta_python::kModelDoc)
        .def(py::init(&orvanta_python::MakeModel), py::arg("matrix"), py::arg("right_parts"))
        .def_static("test_model", &orvanta_python::TestModel,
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
            "The file the model was read from (read_lp or read), or None.")
        .def_property_readonly("matrix", &orvanta_python::MatrixOf,
                               "A copy of the matrix: a numpy int8 array, rows x columns.")
        .def_property_readonly("right_parts", &orvanta_python::RightPartsOf,
                               "A copy of the right parts: a numpy int64 array, one per row.")
        .def("write_lp", &orvanta_python::WriteLp, py::arg("series"), py::arg("experiment"),
             py::arg("folder") = ".", orvanta_python::kWriteLpDoc)
        .def("__repr__", [](const Model& model) {
            return "Model(" + std::to_string(model.Rows()) + " rows x " +
                   std::to_string(model.Columns()) + " columns, " + std::to_string(model.ones) +
                   " ones)";
        });

    py::class_<Result>(m, "Result", orvanta_python::kResultDoc)
        .def_property_readonly(
            "x", [](const Result& r) { return r.x; },
            "The values, one per column: numpy int64 (integer variant) or float64, or None.")
        .def_property_readonly(
            "objective", [](const Result& r) { return r.objective; },
            "The sum of x: an exact int (integer variant) or a float; None without values.")
        .def_property_readonly(
            "status", [](const Result& r) { return orvanta_results::StatusWord(r.record.outcome); },
            "How the solve ended, as in orvanta-solve's CSV: 'optimal', 'gap', 'time_limit', "
            "'node_limit', 'interrupted', 'infeasible', 'unbounded' or 'failed'.")
        .def_property_readonly(
            "bound", [](const Result& r) { return r.record.bound; },
            "No solution has an objective above it (float; inf when nothing is proven).")
        .def_property_readonly(
            "gap", [](const Result& r) { return r.record.gap; },
            "(bound - objective) / max(1, |objective|); 0.0 when optimal, inf without values.")
        .def_property_readonly(
            "seconds", [](const Result& r) { return r.record.seconds; },
            "Wall-clock seconds of the solve.")
        .def_property_readonly(
            "nodes", [](const Result& r) { return r.record.nodes; },
            "Search nodes (0 in the continuous variant).")
        .def_property_readonly(
            "message", &orvanta_python::MessageOf,
            "The library's failure line, or None.")
        .def_property_readonly(
            "variant", [](const Result& r) { return r.record.integer ? "int" : "float"; },
            "'int' or 'float', as in the CSV.")
        .def("as_dict", &orvanta_python::AsDict, orvanta_python::kAsDictDoc)
        .def("__repr__", &orvanta_python::Repr);

    m.def("read_lp", &orvanta_python::ReadLp, py::arg("path"), orvanta_python::kReadLpDoc);
    orvanta_python::AddFiles(m);

    m.def("solve", &orvanta_python::Solve, py::arg("model"), py::arg("integer") = true,
          py::arg("time_limit") = py::none(), py::arg("gap") = py::none(),
          py::arg("absolute_gap") = py::none(), py::arg("threads") = 1,
          py::arg("progress") = py::none(), py::arg("node_limit") = py::none(), orvanta_python::kSolveDoc);
}

