#pragma once
// Contract: the reasons under the module's fixed messages, as exception notes (PEP 678), so
// that str(error) stays the text callers match.
// - register_error_notes(): a NotedRuntimeError leaving any binding reaches Python as the
//   RuntimeError a std::runtime_error with its message would be, its note added.
// - note_constructor_arguments(cls, factory): the class's one constructor, bound as
//   py::init(factory) or as py::init<Args...>() (pass that again), keeps its signature and
//   docstring; when pybind11 refuses its arguments with TypeError, the error gets a note naming the
//   first argument at fault: its position, name, the type expected and what was given.
// - note_date_array_units(cls, names): the same for methods with date-array arguments, whose
//   note names a datetime64 array's unit and the conversion to whole days.
// Both are recorded where the functions are bound and take effect in install_error_notes(),
// called once every signature names its classes (name_classes_in_signatures): each function
// then stands behind a plain one of the same name and text, which passes calls straight
// through and notes a TypeError on its way back.

#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

#include <pybind11/pybind11.h>

namespace tarnbeck {

void register_error_notes();

// Whether `value` converts to the C++ argument type T as pybind11's call would convert it.
using ArgumentCheck = bool (*)(pybind11::handle value, bool convert);

template <typename T>
struct accepts_none : std::false_type {};
template <typename T>
struct accepts_none<std::optional<T>> : std::true_type {};

template <typename T>
bool converts_to(pybind11::handle value, bool convert) {
    using Value = std::remove_cv_t<std::remove_reference_t<T>>;
    // pybind11 loads None as a null object of a bound class, and fails only when the value is
    // then used: None is a value for an optional argument alone.
    if (value.is_none()) {
        return accepts_none<Value>::value;
    }
    pybind11::detail::make_caster<T> caster;
    return caster.load(value, convert);
}

void note_constructor_arguments(const pybind11::handle& cls, std::vector<ArgumentCheck> checks);

template <typename... Args>
void note_constructor_arguments(const pybind11::handle& cls,
                                pybind11::detail::initimpl::constructor<Args...> /*init*/) {
    note_constructor_arguments(cls, std::vector<ArgumentCheck>{&converts_to<Args>...});
}

template <typename Result, typename... Args>
void note_constructor_arguments(const pybind11::handle& cls, Result (* /*factory*/)(Args...)) {
    note_constructor_arguments(cls, std::vector<ArgumentCheck>{&converts_to<Args>...});
}

void note_date_array_units(const pybind11::handle& cls, std::initializer_list<const char*> names);

void install_error_notes();

}  // namespace tarnbeck
