/*
 * Holds the non-template half of pickling and copying: it turns an instance into its reduction and
 * fills the rebuilt instance from the state. On the way out, reduction joins the native state it
 * is handed to what python_state reads; on the way back, a class's __setstate__ deals with the
 * native part first, then calls restore_python_state. Whether an instance is still to be built or
 * only to be filled is decided by constructed_value. The plain functions convert and check the
 * values of compact payloads, and call_repr prints a constructor call.
 */
#include "module/pickling.hpp"

#include <stdexcept>
#include <string>
#include <tuple>

#include "module/date_caster.hpp"
#include "module/instance_state.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {
constexpr const char* kAlreadyBuilt = "cannot restore the state of an initialised ";
constexpr const char* kDayNumberPrefix = "Cannot restore a date from day number ";
constexpr const char* kDayNumberSuffix = ": it lies outside the years 1 to 9999";
constexpr const char* kPayloadPrefix = "Cannot restore a ";
constexpr const char* kPayloadMiddle = " state: it holds ";
constexpr const char* kPayloadSuffix = " values, not ";

// An enumeration member prints as the expression that names it.
std::string argument_repr(const py::handle& argument) {
    // A pybind11 enumeration's type carries __members__; str gives Type.MEMBER, where repr would
    // give <Type.MEMBER: 1>, which is no expression.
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
    // Read from the type itself: importing builtins on every reduction costs more than the
    // reading.
    return py::handle(reinterpret_cast<PyObject*>(&PyBaseObject_Type)).attr("__getstate__")(self);
}

void restore_python_state(const py::handle& self, const py::handle& state) {
    if (state.is_none()) {
        return;
    }
    py::object dict = py::reinterpret_borrow<py::object>(state);
    py::object slots = py::none();
    // A pair is (dictionary or None, slot values): (None, {"s": 2}) sets only the slot s, while a
    // bare {"a": 1} is the dictionary itself.
    if (py::isinstance<py::tuple>(state) && py::len(state) == 2) {
        dict = state[py::int_(0)];
        slots = state[py::int_(1)];
    }
    if (!dict.is_none()) {
        self.attr("__dict__").attr("update")(dict);
    }
    // Slot values live behind descriptors of the class, not in __dict__, so each goes through
    // setattr.
    if (!slots.is_none()) {
        for (const auto item : slots.cast<py::dict>()) {
            py::setattr(self, item.first, item.second);
        }
    }
}

py::tuple reduction(const py::handle& self, py::object rebuild, py::object args,
                    py::object native_state) {
    py::object state = python_state(self);
    // This tests for a null object, not for None. With native state the pair is made even when the
    // Python half is None, since def_restore_state unpacks exactly two values.
    if (native_state) {
        state = py::make_tuple(std::move(native_state), std::move(state));
    } else if (state.is_none()) {
        return py::make_tuple(std::move(rebuild), std::move(args));
    }
    return py::make_tuple(std::move(rebuild), std::move(args), std::move(state));
}

void def_restore_python_state(const py::handle& cls) {
    // Read before the assignment below replaces it; looked up later, it would find the new
    // function and call itself without end.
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

BuildInPlace::BuildInPlace(const py::handle& cls)
    : constructor_(cls.attr("__setstate__")),
      class_name_(cls.attr("__name__").cast<std::string>()) {}

// pybind11 skips a constructor on a built instance, so without this check the payload would be
// dropped silently.
void BuildInPlace::operator()(const py::object& self, const py::tuple& payload) const {
    if (constructed_value(self.ptr()) != nullptr) {
        throw py::type_error(kAlreadyBuilt + class_name_);
    }
    constructor_(self, payload);
}

py::object new_object() {
    // Taken from sys.modules where the interpreter's start-up has put it; an import statement
    // on every reduction would cost a third of the reduction.
    const py::object loaded =
        py::reinterpret_steal<py::object>(PyImport_GetModule(py::str("copyreg").ptr()));
    // Null without a Python error means only that the module is not loaded yet; a pending error
    // must be passed on before any import.
    if (!loaded) {
        if (PyErr_Occurred() != nullptr) {
            throw py::error_already_set();
        }
        return py::module_::import("copyreg").attr("__newobj__");
    }
    return loaded.attr("__newobj__");
}

}  // namespace pickling_detail

namespace plain {

date::year_month_day to_date(const py::handle& value) {
    // Read as long long so that the range check comes before the narrowing to int. Day 0 is
    // 1970-01-01 and day 31 is 1970-02-01; both bounds are accepted.
    const auto number = value.cast<long long>();
    if (number < kFirstDateSerial || number > kLastDateSerial) {
        throw std::invalid_argument(kDayNumberPrefix + std::to_string(number) + kDayNumberSuffix);
    }
    return date::sys_days{date::days{static_cast<int>(number)}};
}

py::object from_optional_date(const std::optional<date::year_month_day>& day) {
    return day ? py::object(from_date(*day)) : py::object(py::none());
}

std::optional<date::year_month_day> to_optional_date(const py::handle& value) {
    // Only None means no date: the number 0 is a real day.
    if (value.is_none()) {
        return std::nullopt;
    }
    return to_date(value);
}

void check_size(const py::tuple& payload, std::size_t size, const char* kind) {
    if (payload.size() != size) {
        throw std::invalid_argument(kPayloadPrefix + std::string(kind) + kPayloadMiddle +
                                    std::to_string(payload.size()) + kPayloadSuffix +
                                    std::to_string(size));
    }
}

}  // namespace plain

std::string call_repr(const py::handle& self, const ConstructorCall& call) {
    std::string text = py::type::of(self).attr("__name__").cast<std::string>() + "(";
    // Empty until something is printed, so a call with keywords alone gives Name(k=2), with no
    // leading comma.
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
        // An inherited object.__reduce__ is the very same object, so identity finds the classes
        // without their own. A subclass visited after its registered base was given the refusal is
        // skipped, and inherits a message naming the base.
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
