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
