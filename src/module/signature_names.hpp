#pragma once
// Contract: name_classes_in_signatures(module) makes every signature of the functions
// registered under `module` (the lines help() shows and those a TypeError lists) name each class
// by its dotted Python name. pybind11 writes a signature when a function is defined, and names a
// class registered only later (the contexts of core in the rates methods, the instruments in
// the curve's constructor) by its C++ name; call this once, after every registration.

#include <pybind11/pybind11.h>

namespace tarnbeck {

void name_classes_in_signatures(const pybind11::module_& module);

// The record pybind11 keeps for a function it made (name, arguments, signature, overloads), or
// null for any other callable.
pybind11::detail::function_record* function_record_of(const pybind11::handle& function);

}  // namespace tarnbeck
