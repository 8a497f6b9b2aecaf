// The Python module's models: an immutable packing problem built from numpy arrays (Conversion.cpp)
// or read from a model file (Files.cpp), and what the module's other parts need of it.
#ifndef ORVANTA_PYTHON_MODEL_H
#define ORVANTA_PYTHON_MODEL_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orvanta/OVMathModel.h"

namespace orvanta_python {

namespace py = pybind11;

// An immutable packing problem, with where it came from (the file read, if any).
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

// str(object) as UTF-8 text.
std::string Text(const py::handle& object);

// Conversion.cpp: numpy arrays in and out.
std::unique_ptr<Model> MakeModel(const py::object& matrixLike, const py::object& rightPartsLike);
std::unique_ptr<Model> TestModel();
py::array_t<std::int8_t> MatrixOf(Model& model);
py::array_t<std::int64_t> RightPartsOf(Model& model);

// Files.cpp: LP text files through the library's reader and writer; AddFiles adds read() and
// the Model's writers of the program's formats to the module, once Model is bound.
std::unique_ptr<Model> ReadLp(const py::object& path);
std::string WriteLp(Model& model, int series, int experiment, const py::object& folderLike);
void AddFiles(py::module_& module);

}  // namespace orvanta_python

#endif
