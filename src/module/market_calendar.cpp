#include "module/market_calendar.hpp"

#include <stdexcept>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>

#include "module/date_caster.hpp"

namespace py = pybind11;

namespace tarnbeck {

namespace {

// Where each market's closing days come from in the `holidays` package.
struct MarketSource {
    const char* market;
    const char* function;  // holidays.financial_holidays or holidays.country_holidays
    const char* code;
    const char* subdivision;  // nullptr for the whole country or market
};

constexpr MarketSource kMarketSources[] = {
    // SIFMA's recommended full closes for US dollar fixed income: the federal holidays, plus
    // Good Friday in the years the bond market closes.
    {"US", "financial_holidays", "XSIF", nullptr},
    // Bank holidays of England and Wales, on which gilts do not settle.
    {"UK", "country_holidays", "GB", "ENG"},
    // TARGET2 closing days of the European Central Bank.
    {"TARGET", "financial_holidays", "XECB", nullptr},
};

constexpr const char* kMissingExtra =
    "date.market_calendar needs the optional extra tarnbeck[holidays] "
    "(pip install 'tarnbeck[holidays]')";
constexpr const char* kUnknownMarketPrefix = "Unknown market ";
constexpr const char* kUnknownMarketSuffix = ": use \"US\", \"UK\" or \"TARGET\"";
constexpr const char* kYearOrderPrefix = "market_calendar: start year ";
constexpr const char* kYearOrderInfix = " is after end year ";
constexpr const char* kDateYearsPrefix = "market_calendar: years must lie within 1 to 9999, not ";
constexpr const char* kYearsPrefix = "market_calendar: the holidays package knows ";
constexpr const char* kYearsInfix = " holidays for the years ";
constexpr const char* kYearsSuffix = " only, not ";

const MarketSource& find_source(const std::string& market) {
    for (const MarketSource& source : kMarketSources) {
        if (market == source.market) {
            return source;
        }
    }
    throw std::invalid_argument(kUnknownMarketPrefix + std::string(py::repr(py::str(market))) +
                                kUnknownMarketSuffix);
}

py::module_ import_holidays() {
    try {
        return py::module_::import("holidays");
    } catch (py::error_already_set& error) {
        if (!error.matches(PyExc_ImportError)) {
            throw;
        }
        // Chained, so that the reason the package did not load stays visible.
        error.restore();
        py::raise_from(PyExc_ImportError, kMissingExtra);
        throw py::error_already_set();
    }
}

// The package covers a fixed span of years per source and is silent outside it; a calendar
// quietly empty there would roll through real holidays, so such a span is refused.
void require_covered_years(const py::object& holidays, const MarketSource& source, int start_year,
                           int end_year) {
    const py::object first = py::getattr(holidays, "start_year", py::none());
    const py::object last = py::getattr(holidays, "end_year", py::none());
    const bool starts_early = !first.is_none() && start_year < first.cast<int>();
    const bool ends_late = !last.is_none() && end_year > last.cast<int>();
    if (starts_early || ends_late) {
        throw std::invalid_argument(kYearsPrefix + std::string(source.market) + kYearsInfix +
                                    std::string(py::str(first)) + " to " +
                                    std::string(py::str(last)) + kYearsSuffix +
                                    std::to_string(start_year) + " to " + std::to_string(end_year));
    }
}

}  // namespace

Calendar::HolidayCalendar market_calendar(const std::string& market, int start_year, int end_year) {
    const MarketSource& source = find_source(market);
    if (start_year > end_year) {
        throw std::invalid_argument(kYearOrderPrefix + std::to_string(start_year) +
                                    kYearOrderInfix + std::to_string(end_year));
    }
    // Only years a date can hold; the span is checked before the package fills a single year,
    // since it fills every year it is given.
    if (start_year < 1 || end_year > 9999) {
        throw std::invalid_argument(kDateYearsPrefix + std::to_string(start_year) + " to " +
                                    std::to_string(end_year));
    }
    const py::module_ package = import_holidays();
    const auto holidays_for = [&](const py::object& years) {
        if (source.subdivision == nullptr) {
            return package.attr(source.function)(source.code, py::arg("years") = years);
        }
        return package.attr(source.function)(source.code, py::arg("subdiv") = source.subdivision,
                                             py::arg("years") = years);
    };
    require_covered_years(holidays_for(py::tuple()), source, start_year, end_year);
    const py::object holidays =
        holidays_for(py::module_::import("builtins").attr("range")(start_year, end_year + 1));
    std::vector<date::year_month_day> days;
    for (const py::handle day : holidays) {
        days.push_back(day.cast<date::year_month_day>());
    }
    // Every market here rests on Saturday and Sunday (6 and 0).
    return Calendar::make_holiday_calendar(source.market, std::move(days), {6, 0});
}

}  // namespace tarnbeck
