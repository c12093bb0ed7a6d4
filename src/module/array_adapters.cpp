#include "module/array_adapters.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "module/date_caster.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {

// Made by prepare_numpy while the module imports and kept for the life of the process (never
// destroyed: destruction at exit could run without the GIL).
const py::dtype* day_dtype_instance = nullptr;

const py::dtype& day_dtype() { return *day_dtype_instance; }

// Units that convert to whole days exactly. A finer unit could carry a time of day, which a
// date would silently drop.
bool is_day_or_coarser(const py::array& array) {
    const py::tuple unit = py::module_::import("numpy").attr("datetime_data")(array.dtype());
    const std::string name = unit[0].cast<std::string>();
    return name == "D" || name == "W" || name == "M" || name == "Y";
}

bool load_datetime64(const py::array& source, std::vector<date::sys_days>& dates) {
    if (source.ndim() != 1) {
        return false;
    }
    py::array days = source;
    const bool ready = source.dtype().equal(day_dtype()) &&
                       (source.flags() & py::array::c_style) == py::array::c_style;
    if (!ready) {
        if (!is_day_or_coarser(source)) {
            return false;
        }
        days = py::module_::import("numpy").attr("ascontiguousarray")(source, day_dtype());
    }
    const auto count = static_cast<std::size_t>(days.size());
    const auto* serials = static_cast<const std::int64_t*>(days.data());
    dates.clear();
    dates.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (serials[i] < kFirstDateSerial || serials[i] > kLastDateSerial) {
            return false;
        }
        dates.emplace_back(date::days{serials[i]});
    }
    return true;
}

bool load_date_sequence(py::handle source, std::vector<date::sys_days>& dates) {
    if (!py::isinstance<py::sequence>(source) || py::isinstance<py::str>(source) ||
        py::isinstance<py::bytes>(source)) {
        return false;
    }
    const auto items = py::reinterpret_borrow<py::sequence>(source);
    dates.clear();
    dates.reserve(items.size());
    // A sequence may make each item as it is read (a lazy column): the reference taken here is
    // then the item's only owner, so it is held while the item is converted.
    for (const py::object item : items) {
        py::detail::make_caster<date::year_month_day> caster;
        if (!caster.load(item, true)) {
            return false;
        }
        dates.emplace_back(py::detail::cast_op<date::year_month_day>(std::move(caster)));
    }
    return true;
}

}  // namespace

void prepare_numpy() {
    // pybind11 keeps NumPy's C interface in a function-local static that its first NumPy call
    // initialises; any NumPy call does, this one among them.
    (void)py::dtype::of<double>();
    day_dtype_instance = new py::dtype("datetime64[D]");
}

bool load_date_array(py::handle source, std::vector<date::sys_days>& dates) {
    if (py::isinstance<py::array>(source)) {
        const auto array = py::reinterpret_borrow<py::array>(source);
        if (array.dtype().kind() == 'M') {
            return load_datetime64(array, dates);
        }
        // An object array holds Python dates (or not): read them as a sequence.
        if (array.dtype().kind() != 'O' || array.ndim() != 1) {
            return false;
        }
    }
    return load_date_sequence(source, dates);
}

bool load_float_array(py::handle source, std::vector<double>& values) {
    if (py::isinstance<py::str>(source) || py::isinstance<py::bytes>(source)) {
        return false;
    }
    using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
    const Doubles array = Doubles::ensure(source);
    if (!array || array.ndim() != 1) {
        return false;
    }
    values.assign(array.data(), array.data() + array.size());
    return true;
}

py::array_t<double> to_float_array(std::vector<double>&& values) {
    auto owned = std::make_unique<std::vector<double>>(std::move(values));
    const py::capsule owner(owned.get(),
                            [](void* vector) { delete static_cast<std::vector<double>*>(vector); });
    std::vector<double>* vector = owned.release();
    const auto count = static_cast<py::ssize_t>(vector->size());
    constexpr auto stride = static_cast<py::ssize_t>(sizeof(double));
    return py::array_t<double>({count}, {stride}, vector->data(), owner);
}

}  // namespace tarnbeck
