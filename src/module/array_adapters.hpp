#pragma once
// NumPy arrays at the boundary. Dates load from a one-dimensional datetime64 array of a day or
// a coarser unit, or from any sequence of dates (each item as the scalar date argument);
// numbers load from anything NumPy makes a one-dimensional float64 array of. Both are copied
// into vectors, so that the native loops run on them with the GIL released. Results leave as
// float64 arrays that take over the native vector without a copy. What does not load fails
// the call with TypeError, as any argument that does not convert.

#include <vector>

#include <date/date.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace tarnbeck {

// Day numbers (days since 1970-01-01), as datetime64[D] holds them.
struct DateArray {
    std::vector<date::sys_days> days;
};

struct FloatArray {
    std::vector<double> values;
};

// Sets up, once and under the GIL, everything of NumPy's that the adapters would otherwise set
// up on first use: pybind11 2.11's table of NumPy's C interface, a function-local static whose
// initialisation imports a module, and the day dtype. Such an initialisation can give up the
// GIL (the import runs Python code) while another thread, holding the GIL, waits for it to
// finish: a deadlock. Called while the module imports, before any other thread can call in
// (see the module's lock order in gil_release.hpp). It makes the module import NumPy, which
// the package depends on anyway.
void prepare_numpy();

bool load_date_array(pybind11::handle source, std::vector<date::sys_days>& days);
bool load_float_array(pybind11::handle source, std::vector<double>& values);
pybind11::array_t<double> to_float_array(std::vector<double>&& values);

}  // namespace tarnbeck

namespace pybind11::detail {

template <>
struct type_caster<tarnbeck::DateArray> {
public:
    PYBIND11_TYPE_CASTER(tarnbeck::DateArray,
                         const_name("numpy.ndarray[numpy.datetime64] | Sequence[datetime.date]"));

    bool load(handle source, bool /*convert*/) {
        return tarnbeck::load_date_array(source, value.days);
    }
};

template <>
struct type_caster<tarnbeck::FloatArray> {
public:
    PYBIND11_TYPE_CASTER(tarnbeck::FloatArray, const_name("numpy.ndarray[numpy.float64]"));

    bool load(handle source, bool /*convert*/) {
        return tarnbeck::load_float_array(source, value.values);
    }
};

}  // namespace pybind11::detail
