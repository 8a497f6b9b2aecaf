// A solve from Python: its arguments checked, the library's solve run under the module's watch
// (Signals.h), and its result as the one record that orvanta-solve's CSV line also lays out.
#ifndef ORVANTA_PYTHON_SOLVE_H
#define ORVANTA_PYTHON_SOLVE_H

#include <pybind11/pybind11.h>

#include <string>

#include "Model.h"
#include "SolveRecord.h"

namespace orvanta_python {

namespace py = pybind11;

// What a solve found: the record, with the values and their exact objective.
struct Result {
    orvanta_results::SolveRecord record;
    py::object x = py::none();
    py::object objective = py::none();
};

// The fields of the CSV line, by the CSV's column names (None for an empty field).
py::dict AsDict(const Result& r);
std::string Repr(const Result& r);
// Python's message: the failure line, or None.
py::object MessageOf(const Result& r);

Result Solve(Model& model, bool integer, const py::object& timeLimit, const py::object& gap,
             const py::object& absoluteGap, int threads, const py::object& progress,
             const py::object& nodeLimit);

}  // namespace orvanta_python

#endif
