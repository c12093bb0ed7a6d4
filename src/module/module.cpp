// The import entry of tarnbeck: module docstring, the three submodules in order, the version.

#include <pybind11/pybind11.h>

#include "module/array_adapters.hpp"
#include "module/bindings.hpp"
#include "module/bond_sequence.hpp"
#include "module/date_caster.hpp"
#include "module/error_notes.hpp"
#include "module/instance_state.hpp"
#include "module/pickling.hpp"
#include "module/signature_names.hpp"

namespace py = pybind11;

namespace {
// An old placeholder text, kept character for character: callers compare the docstring.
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
    tarnbeck::import_datetime_api();
    tarnbeck::register_error_notes();
    // What the array adapters set up once is set up now, under the import's GIL: set up on a
    // first call instead, it could deadlock two threads making that call together.
    tarnbeck::prepare_numpy();

    tarnbeck::register_date(m);
    tarnbeck::register_rates(m);
    tarnbeck::register_core(m);
    tarnbeck::prepare_instrument_sequences();
    tarnbeck::refuse_uninitialised_instances(m);
    tarnbeck::refuse_pickling_without_reduce(m);
    tarnbeck::guard_class_assignment(m);
    tarnbeck::name_classes_in_signatures(m);
    tarnbeck::install_error_notes();

    m.attr("__version__") = "dev";
}
