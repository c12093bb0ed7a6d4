#include "module/instance_state.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "module/pybind11_pin.hpp"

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

// Two classes whose instances pybind11 lays out alike: the same registered classes behind them,
// which holds between a class and its Python subclasses only. CPython's own check sees one
// layout for every pybind11 class (the instance record is the same size), so it cannot tell.
bool same_native_layout(PyTypeObject* from, PyTypeObject* to) {
    try {
        const std::vector<py::detail::type_info*>& from_infos = py::detail::all_type_info(from);
        const std::vector<py::detail::type_info*>& to_infos = py::detail::all_type_info(to);
        return !from_infos.empty() && from_infos == to_infos;
    } catch (...) {
        return false;
    }
}

PyObject* get_class(PyObject* self, void* /*closure*/) {
    return Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(self)));
}

// A class whose native layout differs is refused before object's own __class__ setter runs,
// which then applies all of CPython's checks to the rest.
int set_class(PyObject* self, PyObject* value, void* /*closure*/) {
    if (value != nullptr && PyType_Check(value)) {
        auto* to = reinterpret_cast<PyTypeObject*>(value);
        if (!same_native_layout(Py_TYPE(self), to)) {
            PyErr_Format(PyExc_TypeError,
                         "__class__ assignment: '%s' object layout differs from '%s'", to->tp_name,
                         Py_TYPE(self)->tp_name);
            return -1;
        }
    }
    PyObject* object_class = PyDict_GetItemString(PyBaseObject_Type.tp_dict, "__class__");
    if (object_class == nullptr || Py_TYPE(object_class)->tp_descr_set == nullptr) {
        PyErr_SetString(PyExc_TypeError, "__class__ assignment is not supported");
        return -1;
    }
    return Py_TYPE(object_class)->tp_descr_set(object_class, self, value);
}

PyGetSetDef class_descriptor{"__class__", &get_class, &set_class, nullptr, nullptr};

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

void guard_class_assignment(const py::module_& module) {
    for (const py::type& cls : registered_classes(module)) {
        auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
        // Straight into the class's dictionary: setting __class__ on a class through setattr
        // would assign the class's own metaclass instead.
        const auto descriptor =
            py::reinterpret_steal<py::object>(PyDescr_NewGetSet(type, &class_descriptor));
        if (!descriptor ||
            PyDict_SetItemString(type->tp_dict, "__class__", descriptor.ptr()) != 0) {
            throw py::error_already_set();
        }
        PyType_Modified(type);
    }
}

}  // namespace tarnbeck
