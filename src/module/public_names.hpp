#pragma once
// Contract: def_twin(cls, public_name, raw_name, f, extra...) binds one function object under
// two names, the plain Python name and the raw underscore name the module has always had, so
// that both are the very same callable with one docstring; def_accessor_property(cls, name,
// accessor) makes the `_get_*` accessor `accessor` readable as the property `name`, with that
// accessor as its getter.

#include <string>
#include <utility>

#include <pybind11/pybind11.h>

namespace tarnbeck {

// The public name is the function's own (its __name__, the name help() and its signature
// show): pydoc lists a class's functions under their own names and hides underscore names, so
// the prose is found where a reader looks. The raw name is the same class-dictionary entry (the
// instance-method wrapper), so it binds to instances exactly as before.
template <typename Class, typename... Options, typename Func, typename... Extra>
void def_twin(pybind11::class_<Class, Options...>& cls, const char* public_name,
              const char* raw_name, Func&& f, const Extra&... extra) {
    cls.def(public_name, std::forward<Func>(f), extra...);
    const pybind11::object entry = cls.attr("__dict__")[public_name];
    pybind11::setattr(cls, raw_name, entry);
}

// The property's docstring is the accessor's prose, without the accessor's signature line.
template <typename Class, typename... Options>
void def_accessor_property(pybind11::class_<Class, Options...>& cls, const char* name,
                           const char* accessor) {
    const pybind11::object getter = cls.attr(accessor);
    const auto doc = getter.attr("__doc__").cast<std::string>();
    const std::size_t prose = doc.find("\n\n");
    std::string text = prose == std::string::npos ? std::string() : doc.substr(prose + 2);
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    const pybind11::object property = pybind11::module_::import("builtins").attr("property");
    pybind11::setattr(cls, name, property(getter, pybind11::none(), pybind11::none(), text));
}

}  // namespace tarnbeck
