#include "module/instance_state.hpp"

namespace py = pybind11;

namespace tarnbeck {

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

}  // namespace tarnbeck
