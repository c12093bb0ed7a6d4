/*
 * Turns small tables of market conventions into Python functions that build bonds and bills.
 * bond_preset captures one BondMarket in a lambda, and def_bond_preset registers that lambda with
 * an argument list shared by the bond presets; a call fills what the caller left as None from the
 * table and returns a Bond. us_treasury_bill takes the plainer path, with its conventions written
 * straight into the Bill it builds. The default quote types are converted to Python objects at
 * registration, so the QuoteType enumeration must be registered before bind_presets runs.
 */
#include "module/bind_presets.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include <pybind11/stl.h>

#include "instruments/bill.hpp"
#include "instruments/bond.hpp"
#include "instruments/suspicious_input.hpp"
#include "module/date_caster.hpp"
#include "module/docs_rates.hpp"
#include "module/input_warnings.hpp"

namespace py = pybind11;
using LinearInstruments::Bill;
using LinearInstruments::Bond;

namespace tarnbeck {

namespace {

// What a market fixes for its bonds; the README's table of presets gives the sources.
struct BondMarket {
    // The texts are string literals, which live as long as the program, so copies of this struct
    // can be captured and kept without owning them.
    const char* issuer;
    const char* currency;
    // A calendar's name, not a calendar; the caller's calendar argument replaces it.
    const char* calendar;
    Calendar::DayCountMethod dcm;
    // Tenor text, turned into a Tenor on each call of the preset, as is the settlement lag below.
    const char* pay_freq;
    const char* settlement_lag;
    YieldCalcType yield_calc_type;
    std::int32_t ex_coupon_days;  // business days from the record date to the payment date
};

// The values follow the field order of BondMarket; the closing 0 means no ex-coupon period.
constexpr BondMarket kUsTreasury{
    "UST", "USD", "US", Calendar::DayCountMethod::ACT_ACT, "6M", "1D", YieldCalcType::STREET, 0};
// The one market here with an ex-coupon period: seven business days.
constexpr BondMarket kUkGilt{
    "UKT", "GBP", "UK", Calendar::DayCountMethod::ACT_ACT, "6M", "1D", YieldCalcType::STREET, 7};
constexpr BondMarket kGermanBund{
    "DBR", "EUR", "TARGET", Calendar::DayCountMethod::ACT_ACT, "1Y", "2D", YieldCalcType::STREET,
    0};
// The one market here whose default yield is the simple yield; the others use STREET.
constexpr BondMarket kJapanJgb{
    "JGB", "JPY", "JP", Calendar::DayCountMethod::ACT_ACT, "6M", "1D", YieldCalcType::SIMPLE_YIELD,
    0};
constexpr BondMarket kUsCorporate{
    "CORP", "USD", "US", Calendar::DayCountMethod::THIRTY_360_US, "6M", "1D", YieldCalcType::STREET,
    0};

// date::last resolves to the month's real last day, leap years included: 29 February 2024 and 28
// February 2023 pass, 28 February 2024 does not.
bool on_month_end(date::year_month_day day) {
    return day == date::year_month_day{day.year() / day.month() / date::last};
}

// Coupon dates follow the month-end rule when the anchor (the first coupon date, else the dated
// date) is a month end, as for the notes that mature on one.
auto bond_preset(const BondMarket& market) {
    // The market is captured by value because the lambda lives on in the Python function after
    // this call has returned.
    return
        [market](date::year_month_day issue_date, date::year_month_day maturity_date,
                 double coupon_rate, double quote, QuoteType quote_type,
                 std::optional<date::year_month_day> dated_date,
                 std::optional<date::year_month_day> first_coupon_date, double face_value,
                 std::optional<std::string> calendar, std::optional<YieldCalcType> yield_calc_type,
                 std::optional<std::string> issuer) {
            // Warned as the Bond constructor warns: a preset is another way to build one.
            warn_suspicious(LinearInstruments::percent_quote_warning(quote, quote_type));
            warn_suspicious(LinearInstruments::percent_coupon_warning(coupon_rate));
            // Without a dated date, interest is dated from the issue date, and this date also
            // becomes the month-end anchor when no first coupon date is given.
            const date::year_month_day dated = dated_date.value_or(issue_date);
            // An issue on 31 January with no other dates turns the month-end rule on; a first
            // coupon date of 30 July turns it off again, since that date then is the anchor. The
            // closing true counts the ex-coupon days as business days.
            return Bond(issuer.value_or(market.issuer), market.currency, issue_date, dated,
                        maturity_date, Calendar::BusinessDayConvention::FOLLOWING, market.dcm,
                        calendar.value_or(market.calendar), quote, coupon_rate, quote_type,
                        face_value, Tenor(market.settlement_lag), Tenor(market.pay_freq),
                        yield_calc_type.value_or(market.yield_calc_type),
                        on_month_end(first_coupon_date.value_or(dated)), first_coupon_date,
                        market.ex_coupon_days, true);
        };
}

// The market's own text, then the arguments every bond preset takes (pybind11 copies the text).
void def_bond_preset(py::module_& m, const char* name, const BondMarket& market, const char* doc) {
    const std::string text = std::string(doc) + "\n\n" + docs::kPresetArguments;
    // A default of None lets the lambda tell an argument left out from one given, so that the
    // market's own value can step in.
    m.def(name, bond_preset(market), text.c_str(), py::kw_only(), py::arg("issue_date"),
          py::arg("maturity_date"), py::arg("coupon_rate"), py::arg("quote"),
          py::arg("quote_type") = QuoteType::CLEAN_PRICE, py::arg("dated_date") = py::none(),
          py::arg("first_coupon_date") = py::none(), py::arg("face_value") = 100.0,
          py::arg("calendar") = py::none(), py::arg("yield_calc_type") = py::none(),
          py::arg("issuer") = py::none());
}

Bill us_treasury_bill(date::year_month_day issue_date, date::year_month_day maturity_date,
                      double quote, QuoteType quote_type, double face_value,
                      const std::string& calendar) {
    warn_suspicious(LinearInstruments::percent_quote_warning(quote, quote_type));
    // Issuer, currency, day count and one-day lag are fixed here; the calendar is plain text with
    // the default "US", so no None needs handling.
    return Bill("UST", "USD", issue_date, maturity_date, Calendar::BusinessDayConvention::FOLLOWING,
                Calendar::DayCountMethod::ACT_360, calendar, quote, quote_type, face_value,
                Tenor("1D"));
}

}  // namespace

void bind_presets(py::module_& m) {
    m.def("us_treasury_bill", &us_treasury_bill, docs::kUsTreasuryBill, py::kw_only(),
          py::arg("issue_date"), py::arg("maturity_date"), py::arg("quote"),
          py::arg("quote_type") = QuoteType::PRICE, py::arg("face_value") = 100.0,
          py::arg("calendar") = "US");
    def_bond_preset(m, "us_treasury", kUsTreasury, docs::kUsTreasury);
    def_bond_preset(m, "uk_gilt", kUkGilt, docs::kUkGilt);
    def_bond_preset(m, "german_bund", kGermanBund, docs::kGermanBund);
    def_bond_preset(m, "japan_jgb", kJapanJgb, docs::kJapanJgb);
    def_bond_preset(m, "us_corporate", kUsCorporate, docs::kUsCorporate);
}

}  // namespace tarnbeck
