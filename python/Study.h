// The study's bindings of the module: the sensor-network generator of orvanta-generate and what
// the library was built with, for the pure Python package (orvanta/study.py).
#ifndef ORVANTA_PYTHON_STUDY_H
#define ORVANTA_PYTHON_STUDY_H

#include <pybind11/pybind11.h>

void BindStudy(pybind11::module_& module);

#endif
