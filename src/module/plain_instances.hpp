#pragma once
// Contract: an instance of exactly a bound class, whose __init__ has run, hands over its native
// value without pybind11's lookup of the class (plain_instance, for the items of a list, and
// PlainArgument, for a binding's argument); anything else (a Python subclass, an instance whose
// __init__ never ran, None, an object pybind11 converts implicitly, a wrong type) goes through
// pybind11's own conversion, which accepts or refuses it with its own errors. Signatures name
// the class as before. record_plain_class<T>() runs once at import, after T is registered;
// until then every object takes pybind11's conversion.
//
// Why: pybind11's conversion looks a class up in its type tables twice an argument (the
// module's own table, then the global one), hashing the C++ type's name each time, about 300
// instructions an argument: a fifth of a date call of three class arguments, and, for a list,
// work done with the GIL held, which two threads valuing the halves of a book cannot overlap.

#include <optional>

#include <pybind11/pybind11.h>

#include "module/instance_state.hpp"

namespace tarnbeck {

namespace plain_detail {
// The class bound for T, recorded at import; null until then.
template <typename T>
inline PyTypeObject* plain_class = nullptr;
}  // namespace plain_detail

template <typename T>
void record_plain_class() {
    plain_detail::plain_class<T> = reinterpret_cast<PyTypeObject*>(pybind11::type::of<T>().ptr());
}

// The native value of an object of exactly the class bound for T, whose __init__ has run;
// nullptr for anything else.
template <typename T>
const T* plain_instance(pybind11::handle object) {
    if (Py_TYPE(object.ptr()) != plain_detail::plain_class<T>) {
        return nullptr;
    }
    return static_cast<const T*>(constructed_value(object.ptr()));
}

// A binding's argument of the bound class T, passed on as const T&: the native value of the
// Python object, which the call's arguments keep alive until it returns.
template <typename T>
class PlainArgument {
public:
    explicit PlainArgument(const T& value) : value_(&value) {}
    // Implicit, so that the argument is passed on where the function takes a T.
    operator const T&() const { return *value_; }

private:
    const T* value_;
};

}  // namespace tarnbeck

namespace pybind11::detail {

template <typename T>
class type_caster<tarnbeck::PlainArgument<T>> {
public:
    // The class's own placeholder: the signature names it as an argument of type T.
    static constexpr auto name = const_name<T>();

    bool load(handle source, bool convert) {
        value_ = tarnbeck::plain_instance<T>(source);
        if (value_ != nullptr) {
            return true;
        }
        fallback_.emplace();
        if (!fallback_->load(source, convert)) {
            return false;
        }
        value_ = static_cast<T*>(*fallback_);
        return true;
    }

    template <typename>
    using cast_op_type = tarnbeck::PlainArgument<T>;

    // pybind11's own conversion may load None as no value; the call then refuses it, as it
    // refuses None for a reference argument.
    explicit operator tarnbeck::PlainArgument<T>() const {
        if (value_ == nullptr) {
            throw reference_cast_error();
        }
        return tarnbeck::PlainArgument<T>(*value_);
    }

private:
    const T* value_ = nullptr;
    std::optional<type_caster_base<T>> fallback_;  // built only when the object is not plain
};

}  // namespace pybind11::detail
