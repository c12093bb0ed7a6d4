#pragma once
// One registration per submodule; each creates its submodule under the parent and registers
// its contents in their fixed order.

#include <type_traits>

#include <pybind11/pybind11.h>

#include "module/pickling.hpp"

namespace tarnbeck {

void register_date(pybind11::module_& parent);
void register_rates(pybind11::module_& parent);
void register_core(pybind11::module_& parent);

// Pickling through the constructor from the value, as every class pickles (pickling.hpp).
template <typename Enum>
void add_enum_reduce(pybind11::enum_<Enum>& enumeration) {
    def_pickle(enumeration, [](const Enum& value) {
        return ConstructorCall{
            pybind11::make_tuple(static_cast<std::underlying_type_t<Enum>>(value)), {}};
    });
}

}  // namespace tarnbeck
