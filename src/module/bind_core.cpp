// The core submodule: evaluation contexts and calibration settings.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "core/calibration_config.hpp"
#include "core/evaluation_context.hpp"
#include "module/bindings.hpp"
#include "module/date_caster.hpp"
#include "module/docs_core.hpp"
#include "module/pickling.hpp"
#include "module/plain_instances.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {

ConstructorCall context_call(const EvaluationContext& ctx) {
    // The order must match the positional arguments of the constructor bound below.
    return {py::make_tuple(ctx.market_date, ctx.calibration_config), {}};
}

// The calendars are not constructor arguments; a context carries them as pickled state and
// shows their names after the call.
std::string context_repr(const py::object& self) {
    // A reference to the context inside the Python object, not a copy. The object itself is still
    // needed for call_repr.
    const auto& ctx = self.cast<const EvaluationContext&>();
    std::string text = call_repr(self, context_call(ctx));
    // Without calendars the text is the plain constructor call. With one named X it ends in " with
    // calendars ['X']".
    if (!ctx.calendars().empty()) {
        py::list names;
        for (const auto& entry : ctx.calendars()) {
            names.append(entry.first);
        }
        // Taking the repr of a Python list quotes and escapes the names.
        text += " with calendars " + py::repr(names).cast<std::string>();
    }
    return text;
}

void bind_evaluation_context(py::module_& m) {
    py::class_<EvaluationContext> context(m, "EvaluationContext", docs::kEvaluationContext);
    context
        .def(py::init<date::year_month_day, const CalibrationConfig&>(),
             docs::kEvaluationContextInit, py::arg("market_date"), py::arg("config"),
             py::pos_only())
        .def("get_calendar", &EvaluationContext::get_calendar, docs::kGetCalendar, py::arg("name"),
             py::pos_only())
        .def("get_calendars", &EvaluationContext::get_calendars, docs::kGetCalendars,
             py::arg("names"), py::pos_only())
        .def("get_calibration_config", &EvaluationContext::get_calibration_config,
             docs::kGetCalibrationConfig)
        .def("set_calendars", &EvaluationContext::set_calendars, docs::kSetCalendars,
             py::arg("calendars"), py::pos_only())
        .def_readonly("market_date", &EvaluationContext::market_date, docs::kMarketDate)
        .def("__repr__", &context_repr);
    // The calendars travel beside the constructor call as separate state: the first lambda reads
    // them from the context being pickled, the second sets them on the one being restored.
    def_pickle(
        context, context_call, [](const EvaluationContext& ctx) { return ctx.calendars(); },
        [](EvaluationContext& ctx,
           const std::map<std::string, Calendar::HolidayCalendar>& calendars) {
            ctx.set_calendars(calendars);
        });
    // A bond's valuations read their context argument without pybind11's lookup of the class.
    record_plain_class<EvaluationContext>();
}

// The preset weights by the names Python gives them.
constexpr std::pair<const char*, WeightPreset> kWeightNames[] = {
    {"duration", WeightPreset::DURATION},
    {"none", WeightPreset::NONE},
    {"dv01", WeightPreset::DV01},
};

std::optional<WeightPreset> weight_preset(const std::optional<std::string>& name) {
    // Python's None means that no preset was given. The text "none" is different: it is found in
    // the table and yields WeightPreset::NONE.
    if (!name) {
        return std::nullopt;
    }
    // The match is exact and case-sensitive, so "DV01" is not found and raises ValueError.
    for (const auto& [text, preset] : kWeightNames) {
        if (*name == text) {
            return preset;
        }
    }
    // This message lists the names by hand, so a new entry in kWeightNames needs adding here too.
    throw py::value_error("Unknown weights " + py::repr(py::str(*name)).cast<std::string>() +
                          ": expected 'duration', 'none' or 'dv01'");
}

std::optional<std::string> weight_name(const std::optional<WeightPreset>& preset) {
    if (!preset) {
        return std::nullopt;
    }
    // Searches the same table as weight_preset in the other direction, so a name turned into a
    // preset comes back as the same name.
    for (const auto& [text, value] : kWeightNames) {
        if (*preset == value) {
            return std::string(text);
        }
    }
    return std::nullopt;  // every preset has a name above
}

// The whole value of a config, read by equality, hashing, repr and pickling alike: a new
// setting is one more argument here (keyword-only options under their names).
ConstructorCall config_call(const CalibrationConfig& config) {
    // The two required settings are always present, while the options appear only when they differ
    // from their defaults. A config made with robust=False therefore has the same value as one
    // made without it. The defaults implied by these tests must agree with those in
    // bind_calibration_config, or a restored config would differ from the pickled one.
    ConstructorCall call{py::make_tuple(config.max_evaluations, config.tolerance), {}};
    if (config.method != CalibrationMethod::LOCAL) {
        call.keywords["method"] = config.method;
    }
    if (config.fixed_taus) {
        call.keywords["fixed_taus"] = *config.fixed_taus;
    }
    if (config.weights) {
        // Given as text, because the bound constructor takes the weights by name and not as a
        // preset.
        call.keywords["weights"] = weight_name(config.weights);
    }
    if (config.robust) {
        call.keywords["robust"] = true;
    }
    return call;
}

py::tuple config_value(const CalibrationConfig& config) {
    const ConstructorCall call = config_call(config);
    py::list keywords;
    for (const auto keyword : call.keywords) {
        keywords.append(py::make_tuple(keyword.first, keyword.second));
    }
    // Sorting makes the value independent of the order in which keywords were added. Names are
    // unique within the call, so comparing two pairs is settled by the name and never reaches the
    // values, which need not be orderable.
    keywords.attr("sort")();
    // The list becomes a tuple because Python lists cannot be hashed, and __hash__ takes the hash
    // of this result.
    return py::make_tuple(call.args, py::tuple(keywords));
}

void bind_calibration_method(py::module_& m) {
    py::enum_<CalibrationMethod> method(m, "CalibrationMethod", docs::kCalibrationMethod);
    method.value("LOCAL", CalibrationMethod::LOCAL).value("GLOBAL", CalibrationMethod::GLOBAL);
    add_enum_reduce(method);
}

void bind_calibration_config(py::module_& m) {
    py::class_<CalibrationConfig> config(m, "CalibrationConfig", docs::kCalibrationConfig);
    // The init lambda resolves the weights name first, so an unknown name raises ValueError before
    // any config is built. Everything after the tolerance is keyword only, which is why
    // config_call puts the options under their names.
    config
        .def(py::init([](std::int32_t max_evaluations, double tolerance, CalibrationMethod method,
                         std::optional<CalibrationConfig::DecayTimes> fixed_taus,
                         const std::optional<std::string>& weights, bool robust) {
                 return CalibrationConfig(max_evaluations, tolerance, method, fixed_taus,
                                          weight_preset(weights), robust);
             }),
             docs::kCalibrationConfigInit, py::arg("max_evaluations"), py::arg("tolerance"),
             py::pos_only(), py::kw_only(), py::arg("method") = CalibrationMethod::LOCAL,
             py::arg("fixed_taus") = py::none(), py::arg("weights") = py::none(),
             py::arg("robust") = false)
        .def_readonly("method", &CalibrationConfig::method, docs::kConfigMethod)
        .def_readonly("fixed_taus", &CalibrationConfig::fixed_taus, docs::kConfigFixedTaus)
        .def_property_readonly(
            "weights", [](const CalibrationConfig& self) { return weight_name(self.weights); },
            docs::kConfigWeights)
        .def_readonly("robust", &CalibrationConfig::robust, docs::kConfigRobust)
        .def(
            "__eq__",
            [](const CalibrationConfig& self, const CalibrationConfig& other) {
                // Equality and hash read the same tuple, so equal configs hash alike. With
                // py::is_operator, an operand of another type makes pybind11 return NotImplemented
                // instead of raising TypeError, and Python's == then falls back to its usual
                // answer.
                return config_value(self).equal(config_value(other));
            },
            py::is_operator())
        .def("__hash__",
             [](const CalibrationConfig& self) { return py::hash(config_value(self)); });
    def_call_repr(config, config_call);
    def_pickle(config, config_call);
}

}  // namespace

void register_core(py::module_& parent) {
    py::module_ m = parent.def_submodule("core", "Core related functionalities");
    bind_evaluation_context(m);
    // The enum must come before the config: pybind11 converts the default method=LOCAL to a Python
    // object while the constructor is being defined, which fails if CalibrationMethod is not
    // registered by then.
    bind_calibration_method(m);
    bind_calibration_config(m);
}

}  // namespace tarnbeck
