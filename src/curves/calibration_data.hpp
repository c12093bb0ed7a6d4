#pragma once
// What a curve fit needs from its instruments, gathered once before the search: each
// instrument's market price and its flows, stored flat per unit of face value so that an
// evaluation of any model only discounts. Nothing here knows the model being fitted.

#include <cstddef>
#include <utility>
#include <vector>

#include <date/date.h>

#include "core/evaluation_context.hpp"
#include "curves/discounting.hpp"
#include "dates/day_count.hpp"
#include "instruments/cash_flow.hpp"
#include "instruments/debt_instrument.hpp"
#include "instruments/quote_type.hpp"

namespace YieldCurves {

// Where the times of a fit run from.
enum class FitClock {
    // Each flow's own time: from the instrument's valuation start under its own day count. A
    // model price is the flows discounted to t = 0.
    INSTRUMENT,
    // The curve's: from the curve date under the curve's day count to each payment date. A
    // model price is the flows discounted to the instrument's settlement date, as the curve's
    // own discount factors value it (sum of amount x df(payment) / df(settlement)).
    CURVE,
};

struct CalibrationData {
    // Flows timed on the instrument clock (no settlement times), or on the curve clock with
    // `settlement_times` giving each instrument's settlement time on that clock.
    CalibrationData(std::vector<double> prices, const std::vector<std::vector<CashFlow>>& flows,
                    const std::vector<double>& face_values, DiscountingType discounting,
                    const std::vector<double>& settlement_times = {});

    std::size_t instrument_count() const { return prices.size(); }
    // Model prices per unit of face value, given the discount factor at each of `times`.
    void model_prices(const std::vector<double>& discount_factors,
                      std::vector<double>& prices_out) const;
    // The time instrument i is valued at: its settlement on the curve clock, 0 on the
    // instrument clock.
    double valuation_time(std::size_t i) const {
        return settlement_index.empty() ? 0.0 : times[settlement_index[i]];
    }

    std::vector<double> prices;
    std::vector<std::size_t>
        first_flow;  // instrument i owns flows [first_flow[i], first_flow[i+1])
    std::vector<std::size_t> time_index;  // flow k is paid at times[time_index[k]]
    std::vector<double> unit_amounts;     // amount per unit of face value
    // The distinct flow times, in years. Bonds of one issuer pay on a few shared coupon dates,
    // so an evaluation discounts each distinct time once rather than once per flow.
    std::vector<double> times;
    // On the curve clock, instrument i is valued at times[settlement_index[i]]; empty on the
    // instrument clock, where every instrument is valued at t = 0.
    std::vector<std::size_t> settlement_index;
    DiscountingType discounting;
    // The quote each price was read from, when gathered from instruments (else empty): what a
    // fit was made to, so that a later requote of an instrument shows.
    std::vector<std::pair<double, QuoteType>> quotes;
    // Weights the caller gave, one per instrument, in place of the fit's preset ones (empty:
    // none given). Not gathered: the curve that owns them sets them.
    std::vector<double> given_weights;
};

// Whether two quotes lists differ: in length, or in a value or type at some position (a NaN
// value equals a NaN).
bool quotes_differ(const std::vector<std::pair<double, QuoteType>>& left,
                   const std::vector<std::pair<double, QuoteType>>& right);

// Prices and flows of `instruments` valued with `curve_date` as the market date and the
// calendars and settings of `ctx`, in instrument order, the price of each before its flows, and
// the quote of each read just before its price (so that a requote meanwhile shows as a change).
// On the curve clock the times are year fractions under `curve_dcm` from `curve_date`.
// std::runtime_error for a null entry ("Unsupported instrument type"), an instrument with no
// flow left at its valuation start or a face value of zero (both naming the position); the
// instruments' own failures pass through.
CalibrationData gather_calibration_data(
    const EvaluationContext& ctx, date::year_month_day curve_date,
    Calendar::DayCountMethod curve_dcm,
    const std::vector<LinearInstruments::DebtInstrument*>& instruments, DiscountingType discounting,
    FitClock clock);

}  // namespace YieldCurves
