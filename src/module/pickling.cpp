#include "module/pickling.hpp"

#include "module/instance_state.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {
// An enumeration member prints as the expression that names it.
std::string argument_repr(const py::handle& argument) {
    if (py::hasattr(py::type::of(argument), "__members__")) {
        return py::str(argument).cast<std::string>();
    }
    return py::repr(argument).cast<std::string>();
}
}  // namespace

namespace pickling_detail {

py::object python_state(const py::handle& self) {
    // object's own reading, whatever __getstate__ a class defines (an enumeration's gives its
    // value, which the constructor call already carries).
    return py::module_::import("builtins").attr("object").attr("__getstate__")(self);
}

void restore_python_state(const py::handle& self, const py::handle& state) {
    if (state.is_none()) {
        return;
    }
    py::object dict = py::reinterpret_borrow<py::object>(state);
    py::object slots = py::none();
    if (py::isinstance<py::tuple>(state) && py::len(state) == 2) {
        dict = state[py::int_(0)];
        slots = state[py::int_(1)];
    }
    if (!dict.is_none()) {
        self.attr("__dict__").attr("update")(dict);
    }
    if (!slots.is_none()) {
        for (const auto item : slots.cast<py::dict>()) {
            py::setattr(self, item.first, item.second);
        }
    }
}

void def_restore_python_state(const py::handle& cls) {
    const py::object initialiser = py::getattr(cls, "__setstate__", py::none());
    // Named otherwise and stored under the name pickle and copy look for: pybind11 takes any
    // function named __setstate__ for a constructor, and skips it on an object already built.
    cls.attr("__setstate__") = py::cpp_function(
        [initialiser](const py::object& self, const py::object& state) -> py::object {
            if (!initialiser.is_none() && constructed_value(self.ptr()) == nullptr) {
                return initialiser(self, state);
            }
            restore_python_state(self, state);
            return py::none();
        },
        py::name("_restore_state"), py::is_method(cls), py::arg("state"));
}

}  // namespace pickling_detail

std::string call_repr(const py::handle& self, const ConstructorCall& call) {
    std::string text = py::type::of(self).attr("__name__").cast<std::string>() + "(";
    const char* separator = "";
    for (const py::handle argument : call.args) {
        text += separator + argument_repr(argument);
        separator = ", ";
    }
    for (const auto keyword : call.keywords) {
        text += separator + keyword.first.cast<std::string>() + "=" + argument_repr(keyword.second);
        separator = ", ";
    }
    return text + ")";
}

void refuse_pickling_without_reduce(const py::module_& module) {
    const py::object object_reduce =
        py::module_::import("builtins").attr("object").attr("__reduce__");
    for (const py::type& cls : registered_classes(module)) {
        if (!object_reduce.is(cls.attr("__reduce__"))) {
            continue;
        }
        const std::string message = "cannot pickle '" + cls.attr("__module__").cast<std::string>() +
                                    "." + cls.attr("__name__").cast<std::string>() + "' object";
        cls.attr("__reduce__") = py::cpp_function(
            [message](const py::object&) -> py::object { throw py::type_error(message); },
            py::name("__reduce__"), py::is_method(cls));
    }
}

}  // namespace tarnbeck
