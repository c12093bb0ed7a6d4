#pragma once
// Market presets of the rates submodule: one call builds a Bill or Bond with a market's
// conventions (day count, coupon frequency, settlement lag, calendar name, yield measure,
// ex-coupon period) from its own terms, all keyword arguments.

#include <pybind11/pybind11.h>

namespace tarnbeck {

void bind_presets(pybind11::module_& m);

}  // namespace tarnbeck
