#pragma once
// Contract: warn_suspicious(text) issues `text` as a RuntimeWarning at the caller's line when it
// is not empty (the warnings filter may turn it into the caller's exception); the checks that
// write the texts are native (instruments/suspicious_input.hpp) and change nothing computed.

#include <string>

#include <pybind11/pybind11.h>

namespace tarnbeck {

inline void warn_suspicious(const std::string& text) {
    if (!text.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) < 0) {
        throw pybind11::error_already_set();
    }
}

}  // namespace tarnbeck
