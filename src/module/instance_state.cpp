#include "module/instance_state.hpp"

#include <cstddef>
#include <string>

namespace py = pybind11;

namespace tarnbeck {

namespace {
constexpr const char* kUninitialised =
    "This object is not initialised: it was made without its __init__ (or its __init__ failed)";

// pybind11 hands a method an instance whose value is missing by allocating raw storage of the
// class's size through type_info::operator_new and using it as the object ("lazy allocation",
// kept for placement-new constructors that this module does not use). Refusing there, before
// the storage exists, covers self and every other argument of every binding at once; the
// dispatcher turns the exception into the call's TypeError.
void* refuse_allocation(std::size_t /*size*/) { throw py::type_error(kUninitialised); }

void refuse_in(const py::module_& module, const std::string& prefix) {
    for (const auto item : module.attr("__dict__").cast<py::dict>()) {
        const py::handle value = item.second;
        if (PyModule_Check(value.ptr())) {
            const auto name = value.attr("__name__").cast<std::string>();
            if (name.rfind(prefix, 0) == 0) {
                refuse_in(py::reinterpret_borrow<py::module_>(value), prefix);
            }
        } else if (PyType_Check(value.ptr())) {
            auto* type = reinterpret_cast<PyTypeObject*>(value.ptr());
            py::detail::type_info* info = py::detail::get_type_info(type);
            if (info != nullptr && info->type == type) {
                info->operator_new = &refuse_allocation;
            }
        }
    }
}
}  // namespace

void* constructed_value(PyObject* self) {
    auto* instance = reinterpret_cast<py::detail::instance*>(self);
    // The allocation is zero-filled: until pybind11 lays the instance out neither layout is set.
    if (!instance->simple_layout && instance->nonsimple.values_and_holders == nullptr) {
        return nullptr;
    }
    // With no type asked for, pybind11 takes the first value slot without any lookup.
    const py::detail::value_and_holder holder = instance->get_value_and_holder(nullptr, false);
    if (!holder || !holder.holder_constructed()) {
        return nullptr;
    }
    return holder.value_ptr();
}

void refuse_uninitialised_instances(const py::module_& module) {
    refuse_in(module, module.attr("__name__").cast<std::string>() + ".");
}

}  // namespace tarnbeck
