#pragma once
// Contract: an instance whose __init__ never ran reaches no native code, TypeError instead, for
// every class registered before module.cpp calls refuse_uninitialised_instances (nothing to add);
// no instance changes its class to one of another native layout (guard_class_assignment).
//
// This file pair is the only code that reads pybind11's internals (the instance layout and
// type_info). Checked against pybind11 2.11.1, the version pyproject.toml pins; re-check it on
// any upgrade.

#include <vector>

#include <pybind11/pybind11.h>

namespace tarnbeck {

// Is the holder constructed: the native value of a pybind11 instance once its __init__ has
// run, else nullptr. Safe on an instance the collector visits as soon as it is allocated,
// before pybind11 has laid it out, and it allocates nothing, so tp_traverse may call it.
void* constructed_value(PyObject* instance);

// The classes registered under `module` and its submodules (enumerations included), in no
// particular order.
std::vector<pybind11::type> registered_classes(const pybind11::module_& module);

// Makes every class registered under `module` (and its submodules) refuse uninitialised
// instances, as the contract above says. Call it once, after every registration.
void refuse_uninitialised_instances(const pybind11::module_& module);

// Makes `obj.__class__ = other` on an instance of a class registered under `module` refuse,
// with TypeError, a class whose native layout differs (any class but the same registered class
// or a Python subclass of it), so that no object is ever read or destroyed as another native
// type. Call it once, after every registration.
void guard_class_assignment(const pybind11::module_& module);

}  // namespace tarnbeck
