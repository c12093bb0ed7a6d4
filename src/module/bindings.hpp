#pragma once
// One registration per submodule; each creates its submodule under the parent and registers
// its contents in their fixed order.

#include <pybind11/pybind11.h>

namespace tarnbeck {

void register_date(pybind11::module_& parent);
void register_rates(pybind11::module_& parent);
void register_core(pybind11::module_& parent);

// Pickling through the constructor from the value: works with every pickle protocol and with
// copy/deepcopy, where the default reduction of protocols 0 and 1 would build an instance
// without its native value.
template <typename Enum>
void add_enum_reduce(pybind11::enum_<Enum>& enumeration) {
    enumeration.def("__reduce__", [](const pybind11::object& self) {
        return pybind11::make_tuple(pybind11::type::of(self),
                                    pybind11::make_tuple(self.attr("value")));
    });
}

}  // namespace tarnbeck
