#include "module/signature_names.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "module/instance_state.hpp"
#include "module/pybind11_pin.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {

// (C++ name as pybind11 writes it, dotted Python name), longest C++ names first.
using NameTable = std::vector<std::pair<std::string, std::string>>;

NameTable class_names(const py::module_& module) {
    NameTable names;
    for (const py::type& type : registered_classes(module)) {
        const py::detail::type_info* info =
            py::detail::get_type_info(reinterpret_cast<PyTypeObject*>(type.ptr()));
        std::string native = info->cpptype->name();
        py::detail::clean_type_id(native);
        std::string python = type.attr("__module__").cast<std::string>() + "." +
                             type.attr("__qualname__").cast<std::string>();
        if (native != python) {
            names.emplace_back(std::move(native), std::move(python));
        }
    }
    std::sort(names.begin(), names.end(), [](const auto& left, const auto& right) {
        return left.first.size() > right.first.size();
    });
    return names;
}

bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Each whole C++ name replaced: not part of a longer or dotted name (a default value's repr,
// <CalibrationMethod.LOCAL: 0>, stays as Python prints it).
std::string renamed_line(std::string text, const NameTable& names) {
    for (const auto& [native, python] : names) {
        std::size_t at = 0;
        while ((at = text.find(native, at)) != std::string::npos) {
            const std::size_t end = at + native.size();
            const bool starts_name = at == 0 || !(is_name_character(text[at - 1]) ||
                                                  text[at - 1] == '.' || text[at - 1] == ':');
            const bool ends_name = end == text.size() || !(is_name_character(text[end]) ||
                                                           text[end] == ':' || text[end] == '.');
            if (starts_name && ends_name) {
                text.replace(at, native.size(), python);
                at += python.size();
            } else {
                at = end;
            }
        }
    }
    return text;
}

// A signature line of a docstring: "name(" at its start, or "N. name(" in an overloaded
// function's list. The prose below it may use a class's bare name and stays as written.
bool is_signature_line(const std::string& line, const std::string& function_name) {
    std::size_t at = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        ++at;
    }
    if (at > 0) {
        if (line.compare(at, 2, ". ") != 0) {
            return false;
        }
        at += 2;
    }
    return line.compare(at, function_name.size() + 1, function_name + "(") == 0;
}

// A whole signature (the record's), or a docstring's signature lines.
std::string renamed(const std::string& text, const NameTable& names,
                    const std::string* function_name) {
    if (function_name == nullptr) {
        return renamed_line(text, names);
    }
    std::string result;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        result += is_signature_line(line, *function_name) ? renamed_line(line, names) : line;
        if (end == text.size()) {
            break;
        }
        result += '\n';
        start = end + 1;
    }
    return result;
}

// A string pybind11 owns (allocated as by strdup, freed with std::free), renamed in place.
template <typename Chars>
void rename_owned(Chars*& owned, const NameTable& names, const std::string* function_name) {
    if (owned == nullptr) {
        return;
    }
    const std::string text = renamed(owned, names, function_name);
    if (text == owned) {
        return;
    }
    char* copy = strdup(text.c_str());
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    std::free(const_cast<char*>(owned));
    owned = copy;
}

// The functions a namespace (a module or a class dictionary) holds: plain, as methods, or as a
// property's accessors.
void collect_functions(const py::handle& namespace_dict, std::vector<py::object>& functions) {
    for (const auto item : py::reinterpret_borrow<py::dict>(namespace_dict)) {
        const py::handle value = item.second;
        if (PyInstanceMethod_Check(value.ptr())) {
            functions.push_back(
                py::reinterpret_borrow<py::object>(PyInstanceMethod_GET_FUNCTION(value.ptr())));
        } else if (PyObject_TypeCheck(value.ptr(), &PyProperty_Type)) {
            functions.push_back(value.attr("fget"));
            functions.push_back(value.attr("fset"));
        } else {
            functions.push_back(py::reinterpret_borrow<py::object>(value));
        }
    }
}

}  // namespace

namespace {

// A method's function: pybind11 wraps a class's functions as instance methods.
py::handle unwrapped(const py::handle& function) {
    return PyInstanceMethod_Check(function.ptr()) ? PyInstanceMethod_GET_FUNCTION(function.ptr())
                                                  : function;
}

}  // namespace

py::detail::function_record* function_record_of(const py::handle& method_or_function) {
    const py::handle function = unwrapped(method_or_function);
    if (!PyCFunction_Check(function.ptr())) {
        return nullptr;
    }
    const py::handle self = PyCFunction_GET_SELF(function.ptr());
    if (!self || !py::isinstance<py::capsule>(self)) {
        return nullptr;
    }
    const auto capsule = py::reinterpret_borrow<py::capsule>(self);
    if (!py::detail::is_function_record_capsule(capsule)) {
        return nullptr;
    }
    return capsule.get_pointer<py::detail::function_record>();
}

void name_classes_in_signatures(const py::module_& module) {
    const NameTable names = class_names(module);
    std::vector<py::object> functions;
    for (const auto item : module.attr("__dict__").cast<py::dict>()) {
        if (PyModule_Check(item.second.ptr())) {
            collect_functions(item.second.attr("__dict__"), functions);
        }
    }
    for (const py::type& type : registered_classes(module)) {
        // A class's __dict__ is a read-only view: copy it to walk it as a dict.
        collect_functions(py::dict(type.attr("__dict__")), functions);
    }
    std::set<PyObject*> done;
    for (const py::object& function : functions) {
        py::detail::function_record* record = function_record_of(function);
        if (record == nullptr || !done.insert(function.ptr()).second) {
            continue;
        }
        const std::string name = record->name;
        for (; record != nullptr; record = record->next) {
            rename_owned(record->signature, names, nullptr);
        }
        rename_owned(reinterpret_cast<PyCFunctionObject*>(function.ptr())->m_ml->ml_doc, names,
                     &name);
    }
}

}  // namespace tarnbeck
