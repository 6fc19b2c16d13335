#pragma once
// The derivatives' part of structural._models (derivatives.cpp).
#include <pybind11/pybind11.h>

// Adds derivatives() and its record layout to the extension's beam and truss
// modules.
void define_derivatives(pybind11::module_& beam_module, pybind11::module_& truss_module);
