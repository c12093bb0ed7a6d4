#pragma once
// Contract: one pickling pattern for every class of the module. Each class's __reduce__ gives
// (rebuild, args[, state]); the state carries the class's native state, if it has any, beside
// what a Python subclass adds (its instance dictionary and __slots__ values), and __setstate__
// puts back both; pickle, copy and deepcopy all go through it. Three ways to rebuild:
// def_pickle(cls, call_of) calls the class again with the ConstructorCall call_of(native)
// gives; def_pickle(cls, call_of, state_of, restore) also carries what no constructor argument
// can; def_compact_pickle(cls, state_of, from_state) carries a tuple of plain values instead
// (dates as day numbers, enumerations as numbers, tenors as texts), rebuilt in place on loading,
// for the instruments. def_call_repr prints the constructor call.

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <date/date.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "dates/tenor.hpp"

namespace tarnbeck {

// The call that rebuilds an object: positional arguments in order, keyword-only options by
// name (left out while they have their defaults, so old pickles and reprs stay valid).
struct ConstructorCall {
    pybind11::tuple args;
    pybind11::dict keywords;
};

namespace pickling_detail {

// The class itself, or the class with the keyword options bound (functools.partial pickles at
// every protocol and copies like any callable).
inline pybind11::object rebuilder(const pybind11::handle& self, const ConstructorCall& call) {
    const pybind11::object cls = pybind11::type::of(self);
    if (call.keywords.empty()) {
        return cls;
    }
    return pybind11::module_::import("functools").attr("partial")(cls, **call.keywords);
}

// What a Python subclass adds to an instance, as object.__getstate__ reads it: None when
// nothing, else the instance dictionary (or None), paired with the values of its __slots__
// when it has any. It travels with the object.
pybind11::object python_state(const pybind11::handle& self);

// Puts a python_state back as pickle and copy do for a class without __setstate__: the
// dictionary merged into the instance's, then each slot set.
void restore_python_state(const pybind11::handle& self, const pybind11::handle& state);

// A native state as a Python object (a state that already is one, as it is).
template <typename State>
pybind11::object state_object(State&& state) {
    if constexpr (std::is_base_of_v<pybind11::handle, std::decay_t<State>>) {
        return pybind11::reinterpret_borrow<pybind11::object>(state);
    } else {
        return pybind11::cast(std::forward<State>(state));
    }
}

// The one reduction: (rebuild, args, state), the state being what a Python subclass adds
// (python_state) for a class without native state, else (native_state, python_state); left out
// where it would be None. A null native_state: the class has none.
pybind11::tuple reduction(const pybind11::handle& self, pybind11::object rebuild,
                          pybind11::object args, pybind11::object native_state);

// The __setstate__ of a class without native state: restore_python_state, keeping a
// __setstate__ the class already has (an enumeration's, which initialises an instance from its
// value) for instances not yet initialised.
void def_restore_python_state(const pybind11::handle& cls);

// The __setstate__ of a class with native state (native_state, python_state): restore(self,
// native_state), then the Python state put back. The call checks the state's shape and types, so
// a state of another shape is a TypeError naming the function's arguments.
template <typename State, typename Restore>
void def_restore_state(const pybind11::handle& cls, Restore restore) {
    namespace py = pybind11;
    // pybind11 takes any function named __setstate__ for a constructor, and skips it on an
    // object already built; this one restores into the rebuilt object (or builds it), so it is
    // named otherwise and stored under the name pickle and copy look for.
    cls.attr("__setstate__") = py::cpp_function(
        [restore](const py::object& self, std::tuple<State, py::object> state) {
            restore(self, std::move(std::get<0>(state)));
            restore_python_state(self, std::get<1>(state));
        },
        py::name("_restore_state"), py::is_method(cls), py::arg("state"));
}

// The native restore of a compact state: builds the instance that pickle or copy made without
// calling __init__ through the class's in-place constructor (pybind11's pickle __setstate__,
// taken when this is made); an instance already built refuses, with TypeError.
class BuildInPlace {
public:
    explicit BuildInPlace(const pybind11::handle& cls);
    void operator()(const pybind11::object& self, const pybind11::tuple& payload) const;

private:
    pybind11::object constructor_;
    std::string class_name_;
};

// copyreg.__newobj__: the reduction (copyreg.__newobj__, (cls,), state) builds an instance
// without calling its __init__ (pickle's NEWOBJ at protocol 2 and above), then sets its state.
pybind11::object new_object();

}  // namespace pickling_detail

// Plain values of a compact state: each pickles as a bare number or text, which the pickle
// memo needs no class for, where an enumeration member, a Tenor or a datetime.date each make
// their own reduction and name their own class.
namespace plain {

// Days since 1970-01-01.
inline pybind11::int_ from_date(date::year_month_day day) {
    return pybind11::int_(date::sys_days{day}.time_since_epoch().count());
}
// ValueError for a day number outside the years 1 to 9999, or that is no integer.
date::year_month_day to_date(const pybind11::handle& value);

template <typename Enum>
pybind11::int_ from_enum(Enum value) {
    return pybind11::int_(static_cast<std::underlying_type_t<Enum>>(value));
}
// Any number of the enumeration's underlying type, as the enumeration's own constructor takes.
template <typename Enum>
Enum to_enum(const pybind11::handle& value) {
    return static_cast<Enum>(value.cast<std::underlying_type_t<Enum>>());
}

inline pybind11::str from_tenor(const Tenor& tenor) { return pybind11::str(tenor.text); }
inline Tenor to_tenor(const pybind11::handle& value) { return Tenor(value.cast<std::string>()); }

// A date or None.
pybind11::object from_optional_date(const std::optional<date::year_month_day>& day);
std::optional<date::year_month_day> to_optional_date(const pybind11::handle& value);

// ValueError unless `payload` holds `size` values.
void check_size(const pybind11::tuple& payload, std::size_t size, const char* kind);

}  // namespace plain

// __reduce__ serves every protocol: defining it keeps object.__reduce_ex__ from falling back to
// copyreg's protocol 0 and 1 reduction, which cannot build a pybind11 instance.
template <typename Class, typename... Options, typename CallOf>
void def_pickle(pybind11::class_<Class, Options...>& cls, CallOf call_of) {
    namespace py = pybind11;
    cls.def("__reduce__", [call_of](const py::object& self) {
        const ConstructorCall call = call_of(self.cast<const Class&>());
        return pickling_detail::reduction(self, pickling_detail::rebuilder(self, call), call.args,
                                          py::object());
    });
    pickling_detail::def_restore_python_state(cls);
}

// As above, with native state beyond the constructor: state_of(native) gives a State that
// converts to Python, restore(native, state) puts it back into the rebuilt object.
template <typename Class, typename... Options, typename CallOf, typename StateOf, typename Restore>
void def_pickle(pybind11::class_<Class, Options...>& cls, CallOf call_of, StateOf state_of,
                Restore restore) {
    namespace py = pybind11;
    using State = std::invoke_result_t<StateOf, const Class&>;
    cls.def("__reduce__", [call_of, state_of](const py::object& self) {
        const Class& native = self.cast<const Class&>();
        const ConstructorCall call = call_of(native);
        return pickling_detail::reduction(self, pickling_detail::rebuilder(self, call), call.args,
                                          pickling_detail::state_object(state_of(native)));
    });
    pickling_detail::def_restore_state<State>(cls, [restore](const py::object& self, State state) {
        restore(self.cast<Class&>(), std::move(state));
    });
}

// Pickles and copies through a compact state: state_of(native) gives a tuple of plain values
// (see plain above), from_state(tuple) builds the native value back, in the instance that
// pickle or copy made without calling __init__. For classes built by the thousand (a book of
// bonds), where one reduction per enumeration and tenor argument would cost more than the
// object itself.
template <typename Class, typename... Options, typename StateOf, typename FromState>
void def_compact_pickle(pybind11::class_<Class, Options...>& cls, StateOf state_of,
                        FromState from_state) {
    namespace py = pybind11;
    cls.def("__reduce__", [state_of](const py::object& self) {
        return pickling_detail::reduction(self, pickling_detail::new_object(),
                                          py::make_tuple(py::type::of(self)),
                                          state_of(self.cast<const Class&>()));
    });
    // pybind11's pickle support gives the in-place constructor; its __getstate__ is not part
    // of this class's face (the reduction above carries the state).
    cls.def(py::pickle([state_of](const Class& native) { return state_of(native); },
                       [from_state](const py::tuple& payload) { return from_state(payload); }));
    py::delattr(cls, "__getstate__");
    pickling_detail::def_restore_state<py::tuple>(cls, pickling_detail::BuildInPlace(cls));
}

// "Name(arg, ..., key=value)" with the class's own name: each argument by its repr, an
// enumeration member as Type.MEMBER.
std::string call_repr(const pybind11::handle& self, const ConstructorCall& call);

// __repr__ as call_repr of the same call that pickling uses.
template <typename Class, typename... Options, typename CallOf>
void def_call_repr(pybind11::class_<Class, Options...>& cls, CallOf call_of) {
    cls.def("__repr__", [call_of](const pybind11::object& self) {
        return call_repr(self, call_of(self.cast<const Class&>()));
    });
}

// Gives every class registered under `module` that has no __reduce__ of its own one that raises
// TypeError, so that no protocol reaches copyreg's fallback (which aborts the interpreter on a
// pybind11 instance). Call it once, after every registration.
void refuse_pickling_without_reduce(const pybind11::module_& module);

}  // namespace tarnbeck
