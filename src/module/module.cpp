// The import entry of tarnbeck: module docstring, the three submodules in order, the version.

#include <pybind11/pybind11.h>

#include "module/bindings.hpp"

namespace py = pybind11;

namespace {
constexpr const char* kModuleDoc = R"(
        Pybind11 example plugin
        -----------------------

        .. currentmodule:: tarnbeck

        .. autosummary::
           :toctree: _generate

           add
           subtract
    )";
}  // namespace

PYBIND11_MODULE(tarnbeck, m) {
    m.doc() = kModuleDoc;
    // Dates cross the boundary as datetime.date: fail the import now if datetime is unusable.
    const py::module_ datetime = py::module_::import("datetime");
    const py::object date_type = datetime.attr("date");

    tarnbeck::register_date(m);
    tarnbeck::register_rates(m);
    tarnbeck::register_core(m);

    m.attr("__version__") = "dev";
}
