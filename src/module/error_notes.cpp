#include "module/error_notes.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <pybind11/numpy.h>

#include "core/noted_error.hpp"
#include "module/pybind11_pin.hpp"
#include "module/signature_names.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {

constexpr std::size_t kLongestShownValue = 60;
// These fragments carry their own spacing and are joined by plain concatenation. For a class C
// with parameters a and b, three positional arguments give "C() takes 2 positional arguments, and
// 3 were given (a, b)".
constexpr const char* kTakesPositional = "() takes ";
constexpr const char* kPositionalGiven = " positional arguments, and ";
constexpr const char* kWereGiven = " were given";
constexpr const char* kArgument = "argument ";
constexpr const char* kKeywordArgument = "keyword argument ";
constexpr const char* kIsValue = " is ";
constexpr const char* kExpected = "; expected ";
constexpr const char* kIsMissing = " is missing: ";
constexpr const char* kPositionalArguments = " positional arguments (";
constexpr const char* kPositionalOnly = " is positional-only: give it as argument ";
constexpr const char* kNoArgumentNamed = "no argument is named ";
constexpr const char* kTheArgumentsAre = "; the arguments are ";
constexpr const char* kDateArrayUnit =
    " array: dates are read from whole days (units D, W, M or "
    "Y), so that no time of day is dropped unseen; convert "
    "with .astype(\"datetime64[D]\"), which drops it";
constexpr const char* kDateArrayNat = " holds NaT at position ";
constexpr const char* kDateArrayNatEnd = ": every element must be a date";

// "'abc' (str)": what was given, short enough for a line.
std::string shown(const py::handle& value) {
    std::string text = py::repr(value).cast<std::string>();
    // The limit counts bytes of the repr alone: a longer one keeps its first 57 and gains three
    // dots, 60 in total, and the type name is added on top.
    if (text.size() > kLongestShownValue) {
        text = text.substr(0, kLongestShownValue - 3) + "...";
    }
    return text + " (" + py::type::of(value).attr("__name__").cast<std::string>() + ")";
}

// One parameter as the notes need it. Position in the vector is the argument number less one,
// because self is left out.
struct Parameter {
    std::string name;
    std::string type;  // as the signature shows it
    // Whether implicit conversions are allowed for this argument, handed to its check so that the
    // check is as strict as the real call.
    bool convert = true;
    bool has_default = false;
};

// The record's parameters after self, their types read from its signature,
// "(self: C, a: str, b: float, /, *, c: bool = False) -> None".
std::vector<Parameter> parameters_of(const py::detail::function_record& record) {
    const std::string signature = record.signature;
    const std::size_t open = signature.find('(');
    // Searched from the end, so that a parenthesis inside a parameter's type or default does not
    // end the list early.
    const std::size_t close = signature.rfind(") -> ");
    std::vector<std::string> types;
    std::string current;
    int depth = 0;
    // The added comma closes the last parameter, which would otherwise stay in `current` and be
    // lost.
    const std::string inside = signature.substr(open + 1, close - open - 1) + ",";
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const char c = inside[i];
        // Commas count as separators only at depth 0, so "a: dict[str, int], b: float" splits into
        // two parameters, not three.
        depth += (c == '[' || c == '(') ? 1 : (c == ']' || c == ')') ? -1 : 0;
        if (c == ',' && depth == 0) {
            // The bare markers "/" and "*" have no ": " and add no type, which keeps `types` in
            // step with record.args. The entry for self does add one, at index 0.
            const std::size_t colon = current.find(": ");
            if (colon != std::string::npos) {
                std::string type = current.substr(colon + 2);
                // Cuts off a default: "bool = False" becomes "bool". Without " = ", find gives
                // npos and substr keeps the whole text.
                types.push_back(type.substr(0, type.find(" = ")));
            }
            current.clear();
            if (i + 1 < inside.size() && inside[i + 1] == ' ') {
                ++i;
            }
        } else {
            current += c;
        }
    }
    std::vector<Parameter> parameters;
    // Starts at 1 to pass over self, which sits at index 0 in both record.args and `types`.
    for (std::size_t i = 1; i < record.args.size(); ++i) {
        const py::detail::argument_record& argument = record.args[i];
        parameters.push_back({argument.name == nullptr ? "" : argument.name,
                              i < types.size() ? types[i] : "", argument.convert,
                              static_cast<bool>(argument.value)});
    }
    return parameters;
}

std::string listed(const std::vector<Parameter>& parameters, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < parameters.size(); ++i) {
        text += (i == 0 ? "" : ", ") + parameters[i].name;
    }
    return text;
}

// The first argument at fault in a call of a constructor whose arguments pybind11 refused, or
// "" when each converts on its own (the refusal is then pybind11's to explain).
std::string constructor_note(const std::string& class_name,
                             const py::detail::function_record& record,
                             const std::vector<ArgumentCheck>& checks, const py::tuple& args,
                             const py::dict& kwargs) {
    const std::vector<Parameter> parameters = parameters_of(record);
    // pybind11 counts self among the positional arguments, while `args` comes here without it, so
    // one is taken off. The guard keeps the unsigned subtraction from wrapping at zero.
    const std::size_t positional = record.nargs_pos > 0 ? record.nargs_pos - 1U : 0U;
    const std::size_t positional_only = record.nargs_pos_only > 0 ? record.nargs_pos_only - 1U : 0U;
    // The count is tested first, so the loops below can take each positional argument to belong to
    // the parameter at the same index.
    if (args.size() > positional) {
        return class_name + kTakesPositional + std::to_string(positional) + kPositionalGiven +
               std::to_string(args.size()) + kWereGiven + " (" + listed(parameters, positional) +
               ")";
    }
    for (std::size_t i = 0; i < args.size() && i < checks.size(); ++i) {
        // Runs the conversion again for this one argument, with the parameter's own convert flag,
        // to find which one pybind11 could not load.
        if (!checks[i](args[i], parameters[i].convert)) {
            return kArgument + std::to_string(i + 1) + " (" + parameters[i].name + ")" + kIsValue +
                   shown(args[i]) + kExpected + parameters[i].type;
        }
    }
    for (const auto item : kwargs) {
        const std::string key = py::str(item.first).cast<std::string>();
        const auto at = std::find_if(parameters.begin(), parameters.end(),
                                     [&](const Parameter& p) { return p.name == key; });
        const auto index = static_cast<std::size_t>(at - parameters.begin());
        // An unknown name must return here, before `at` is dereferenced below; `index` is then
        // just the parameter count.
        if (at == parameters.end()) {
            return kNoArgumentNamed + py::repr(item.first).cast<std::string>() + kTheArgumentsAre +
                   listed(parameters, parameters.size());
        }
        // Parameters before this bound cannot be given by name. For the first one, a, index 0
        // gives "a is positional-only: give it as argument 1".
        if (index < positional_only) {
            return key + kPositionalOnly + std::to_string(index + 1);
        }
        if (index < checks.size() && !checks[index](item.second, at->convert)) {
            return kKeywordArgument + key + kIsValue + shown(item.second) + kExpected + at->type;
        }
    }
    // Positions before args.size() are already filled, so only the rest can be missing. With
    // parameters a and b, neither having a default, and one positional argument, the loop starts
    // at index 1 and reports argument 2 (b) unless b is among the keywords. Keyword-only
    // parameters lie past `positional` and are not looked at.
    for (std::size_t i = args.size(); i < positional; ++i) {
        if (!parameters[i].has_default && !kwargs.contains(parameters[i].name)) {
            return kArgument + std::to_string(i + 1) + " (" + parameters[i].name + ")" +
                   kIsMissing + class_name + kTakesPositional + std::to_string(positional) +
                   kPositionalArguments + listed(parameters, positional) + ")";
        }
    }
    return {};
}

// A datetime64 array that no date argument reads: a unit finer than a day, or a NaT.
std::string date_array_note(const std::string& label, const py::handle& value) {
    if (!py::isinstance<py::array>(value)) {
        return {};
    }
    const auto array = py::reinterpret_borrow<py::array>(value);
    // Kind 'M' is NumPy's code for datetime64; arrays of other kinds get no note.
    if (array.dtype().kind() != 'M') {
        return {};
    }
    const py::module_ numpy = py::module_::import("numpy");
    // datetime_data returns a pair of unit and step count, and only the unit matters here.
    const std::string unit =
        numpy.attr("datetime_data")(array.dtype())[py::int_(0)].cast<std::string>();
    // The unit is judged before NaT, so an array with both problems is reported for its unit.
    if (unit != "D" && unit != "W" && unit != "M" && unit != "Y") {
        return label + kIsValue + "a " + py::str(array.dtype()).cast<std::string>() +
               kDateArrayUnit;
    }
    const py::object nat = numpy.attr("isnat")(array);
    if (nat.attr("any")().cast<bool>()) {
        // The position is zero-based and counts through the flattened array: NaT as the second
        // element is reported at position 1.
        return label + kDateArrayNat +
               py::str(numpy.attr("flatnonzero")(nat)[py::int_(0)]).cast<std::string>() +
               kDateArrayNatEnd;
    }
    return {};
}

std::string date_arrays_note(const py::detail::function_record& record, const py::tuple& args,
                             const py::dict& kwargs) {
    const std::vector<Parameter> parameters = parameters_of(record);
    // args[0] is the object the method was called on.
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Index i already equals the one-based argument number, since args[0] is self, while
        // `parameters` has no self, hence i - 1. An argument beyond the known parameters is
        // labelled with an empty name.
        const std::string name = i - 1 < parameters.size() ? parameters[i - 1].name : "";
        std::string note =
            date_array_note(kArgument + std::to_string(i) + " (" + name + ")", args[i]);
        if (!note.empty()) {
            return note;
        }
    }
    for (const auto item : kwargs) {
        std::string note = date_array_note(
            kKeywordArgument + py::str(item.first).cast<std::string>(), item.second);
        if (!note.empty()) {
            return note;
        }
    }
    return {};
}

// What a failed call's TypeError is noted with: from the call's arguments (the object called
// on first), the reason, or "" for none.
using Diagnosis = std::function<std::string(const py::tuple& args, const py::dict& kwargs)>;

// A pybind11 function standing behind a plain C function of the same name and docstring, which
// passes every call straight through and notes a TypeError on its way back: no second dispatch
// and no copy of the arguments on the calls that succeed.
struct NotedFunction {
    // Owns a reference to the original function, which also keeps alive the pybind11 record that
    // `diagnose` refers to.
    py::object function;
    Diagnosis diagnose;
    std::string name;
    std::string doc;
    PyMethodDef definition{};
};

PyObject* call_noted(PyObject* capsule, PyObject* args, PyObject* kwargs) {
    // The capsule is the C function's self argument. It was made without a name, so the lookup has
    // to pass nullptr as well.
    const auto* noted = static_cast<const NotedFunction*>(PyCapsule_GetPointer(capsule, nullptr));
    PyObject* result = PyObject_Call(noted->function.ptr(), args, kwargs);
    // Success and errors other than TypeError leave untouched. A TypeError raised inside the
    // function body matches too, so a diagnosis must be able to answer "".
    if (result != nullptr || !PyErr_ExceptionMatches(PyExc_TypeError)) {
        return result;
    }
    // Takes the pending error out of the interpreter, because the diagnosis calls Python and must
    // not do so with an error set.
    py::error_already_set error;
    try {
        const std::string note = noted->diagnose(
            py::reinterpret_borrow<py::tuple>(args),
            kwargs == nullptr ? py::dict() : py::reinterpret_borrow<py::dict>(kwargs));
        if (!note.empty()) {
            error.value().attr("add_note")(note);
        }
    } catch (const std::exception&) {
        // The diagnosis is a courtesy: the call's own error stands without it.
        PyErr_Clear();
    }
    // Sets the same exception object again, now with its note if there was one. Returning nullptr
    // without an error set would break the C API's contract.
    error.restore();
    return nullptr;
}

std::vector<std::function<void()>>& pending_installs() {
    // Never destroyed: installed and emptied while the module imports.
    static auto* installs = new std::vector<std::function<void()>>();
    return *installs;
}

// Methods sit in the class wrapped in an instancemethod object; the function inside is returned as
// a borrowed handle.
py::handle unwrapped_method(const py::handle& entry) {
    return PyInstanceMethod_Check(entry.ptr()) ? PyInstanceMethod_GET_FUNCTION(entry.ptr()) : entry;
}

// Puts the noted stand-in for the method `name` of `cls` into the class, under that name.
void install_noted(const py::handle& cls, const char* name,
                   const std::function<Diagnosis(const py::detail::function_record&)>& diagnosis) {
    // Reads the class's own __dict__, which gives the stored object without binding it and leaves
    // out inherited methods. The handle is borrowed from that dictionary, so a reference has to be
    // taken before setattr below replaces the entry.
    const py::handle function =
        unwrapped_method(py::reinterpret_borrow<py::dict>(cls.attr("__dict__"))[name]);
    const py::detail::function_record* record = function_record_of(function);
    if (record == nullptr) {
        throw std::logic_error("error notes stand in for functions pybind11 made");
    }
    auto noted = std::make_unique<NotedFunction>();
    noted->function = py::reinterpret_borrow<py::object>(function);
    noted->diagnose = diagnosis(*record);
    noted->name = name;
    const char* doc = reinterpret_cast<PyCFunctionObject*>(function.ptr())->m_ml->ml_doc;
    noted->doc = doc == nullptr ? "" : doc;
    // METH_KEYWORDS makes Python call the function with three arguments, while the field has the
    // two-argument type, hence the cast through a generic function pointer.
    noted->definition = {noted->name.c_str(),
                         reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&call_noted)),
                         METH_VARARGS | METH_KEYWORDS, noted->doc.c_str()};
    PyMethodDef* definition = &noted->definition;
    // From here the capsule owns the NotedFunction. The C function made next holds the capsule as
    // its self, so the two live equally long; `definition` stays valid because release() does not
    // move the object.
    const py::capsule owner(noted.release(),
                            [](void* owned) { delete static_cast<NotedFunction*>(owned); });
    const py::object plain = py::reinterpret_steal<py::object>(
        PyCFunction_NewEx(definition, owner.ptr(), cls.attr("__module__").ptr()));
    if (!plain) {
        throw py::error_already_set();
    }
    // A plain C function does not bind to an instance on attribute access. This wrapper makes it
    // do so, which is what puts the object at args[0].
    const py::object method = py::reinterpret_steal<py::object>(PyInstanceMethod_New(plain.ptr()));
    if (!method) {
        throw py::error_already_set();
    }
    py::setattr(cls, name, method);
}

}  // namespace

void register_error_notes() {
    // Local to this module: no other extension's errors pass through here.
    py::register_local_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) {
                // An exception of another type passes out of this translator, and pybind11 then
                // offers it to the next one.
                std::rethrow_exception(failure);
            }
        } catch (const NotedRuntimeError& error) {
            // The exception object is built by hand because a note can only be added to an
            // instance, before it is set as the pending error.
            const py::object raised =
                py::reinterpret_borrow<py::object>(PyExc_RuntimeError)(error.what());
            if (!error.note().empty()) {
                raised.attr("add_note")(error.note());
            }
            PyErr_SetObject(PyExc_RuntimeError, raised.ptr());
        }
    });
}

void note_constructor_arguments(const py::handle& cls, std::vector<ArgumentCheck> checks) {
    // `cls` is a bare handle that holds no reference, so the class must still be alive when the
    // installs run. The checks are moved into the closure and must follow the order of the
    // constructor's arguments, self excluded.
    pending_installs().emplace_back([cls, checks = std::move(checks)] {
        const std::string class_name = cls.attr("__name__").cast<std::string>();
        install_noted(cls, "__init__", [&](const py::detail::function_record& record) -> Diagnosis {
            // A record with a successor is an overload chain, where no single signature can say
            // which argument was at fault.
            if (record.next != nullptr) {
                throw std::logic_error("argument notes take a class of one constructor");
            }
            // This closure outlives the install, so the checks and the class name are copied into
            // it. The record is held by reference, which NotedFunction::function keeps valid.
            return [&record, checks, class_name](const py::tuple& args, const py::dict& kwargs) {
                // args[0] is the object being built.
                const py::tuple given =
                    args[py::slice(1, static_cast<py::ssize_t>(args.size()), 1)];
                return constructor_note(class_name, record, checks, given, kwargs);
            };
        });
    });
}

void note_date_array_units(const py::handle& cls, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        // Only the pointer to the name is kept until the install, so the names must last that
        // long, as string literals do.
        pending_installs().emplace_back([cls, name] {
            install_noted(cls, name, [](const py::detail::function_record& record) -> Diagnosis {
                return [&record](const py::tuple& args, const py::dict& kwargs) {
                    return date_arrays_note(record, args, kwargs);
                };
            });
        });
    }
}

void install_error_notes() {
    for (const auto& install : pending_installs()) {
        install();
    }
    // Emptying the list makes a second call do nothing for the functions already replaced. If an
    // install throws, this line is not reached and the requests stay in the list.
    pending_installs().clear();
}

}  // namespace tarnbeck
