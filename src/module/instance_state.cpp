#include "module/instance_state.hpp"

#include <cstddef>
#include <string>
#include <vector>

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

void collect_classes(const py::module_& module, const std::string& prefix,
                     std::vector<py::type>& classes) {
    for (const auto item : module.attr("__dict__").cast<py::dict>()) {
        const py::handle value = item.second;
        if (PyModule_Check(value.ptr())) {
            const auto name = value.attr("__name__").cast<std::string>();
            if (name.rfind(prefix, 0) == 0) {
                collect_classes(py::reinterpret_borrow<py::module_>(value), prefix, classes);
            }
        } else if (PyType_Check(value.ptr())) {
            auto* type = reinterpret_cast<PyTypeObject*>(value.ptr());
            const py::detail::type_info* info = py::detail::get_type_info(type);
            if (info != nullptr && info->type == type) {
                classes.push_back(py::reinterpret_borrow<py::type>(value));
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

std::vector<py::type> registered_classes(const py::module_& module) {
    std::vector<py::type> classes;
    collect_classes(module, module.attr("__name__").cast<std::string>() + ".", classes);
    return classes;
}

void refuse_uninitialised_instances(const py::module_& module) {
    for (const py::type& cls : registered_classes(module)) {
        py::detail::get_type_info(reinterpret_cast<PyTypeObject*>(cls.ptr()))->operator_new =
            &refuse_allocation;
    }
}

}  // namespace tarnbeck
