/*
 * Turns instruments into flat arrays of flows and prices them from one discount factor per
 * distinct time. gather_calibration_data values each instrument on the curve date, throws at the
 * first that cannot be fitted, and passes the rest of the work to the constructor, which builds
 * the indices. model_prices reads through those indices, so the discount factors it gets must
 * follow the order of `times`.
 */
#include "curves/calibration_data.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "instruments/messages.hpp"

namespace YieldCurves {

CalibrationData::CalibrationData(std::vector<double> prices_,
                                 const std::vector<std::vector<CashFlow>>& flows,
                                 const std::vector<double>& face_values,
                                 DiscountingType discounting_,
                                 const std::vector<double>& settlement_times)
    : prices(std::move(prices_)), discounting(discounting_) {
    // Keeps the times in flow order, parallel to unit_amounts, because `times` itself gets sorted
    // below.
    std::vector<double> flow_times;
    first_flow.reserve(flows.size() + 1);
    // The leading 0 gives one entry more than there are instruments, so the last one also has an
    // end: instruments with 2 and 3 flows give 0, 2, 5.
    first_flow.push_back(0);
    for (std::size_t i = 0; i < flows.size(); ++i) {
        for (const CashFlow& flow : flows[i]) {
            flow_times.push_back(flow.time);
            // Prices are per unit of face value, so the flows they are matched to must be too.
            unit_amounts.push_back(flow.amount / face_values[i]);
        }
        first_flow.push_back(unit_amounts.size());
    }
    // Equal times are equal doubles (the same dates give the same year fraction), so exact
    // comparison finds the shared coupon dates and every flow keeps its exact discount factor.
    times = flow_times;
    // Settlement times join the same list, so one vector of discount factors serves both the flows
    // and the division by the settlement factor.
    times.insert(times.end(), settlement_times.begin(), settlement_times.end());
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // An exact hit, since every time looked up was put into `times`. Flows at 0.5 and 1.0 for one
    // bond and 0.5 for the next give times {0.5, 1.0} and time_index 0, 1, 0.
    const auto index_of = [this](double time) {
        return static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), time) -
                                        times.begin());
    };
    time_index.reserve(flow_times.size());
    for (const double time : flow_times) {
        time_index.push_back(index_of(time));
    }
    settlement_index.reserve(settlement_times.size());
    for (const double time : settlement_times) {
        settlement_index.push_back(index_of(time));
    }
}

// Writes by position without resizing, so prices_out must already hold one entry per instrument.
void CalibrationData::model_prices(const std::vector<double>& discount_factors,
                                   std::vector<double>& prices_out) const {
    for (std::size_t i = 0; i < prices.size(); ++i) {
        double model_price = 0.0;
        for (std::size_t k = first_flow[i]; k < first_flow[i + 1]; ++k) {
            model_price += discount_factors[time_index[k]] * unit_amounts[k];
        }
        // Carries the value from the curve date to settlement: a flow of 1.02 with factor 0.97,
        // settled at factor 0.99, gives 0.9894 / 0.99, about 0.9994.
        if (!settlement_index.empty()) {
            model_price /= discount_factors[settlement_index[i]];
        }
        prices_out[i] = model_price;
    }
}

bool quotes_differ(const std::vector<std::pair<double, QuoteType>>& left,
                   const std::vector<std::pair<double, QuoteType>>& right) {
    if (left.size() != right.size()) {
        return true;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        // A NaN is unequal even to itself, so without the second test an unchanged NaN quote would
        // always count as a change.
        const bool same_value = left[i].first == right[i].first ||
                                (std::isnan(left[i].first) && std::isnan(right[i].first));
        if (!same_value || left[i].second != right[i].second) {
            return true;
        }
    }
    return false;
}

namespace {
constexpr const char* kMaturedPrefix = "Cannot calibrate to instrument ";
constexpr const char* kMaturedMiddle = ": it matured on ";
constexpr const char* kZeroFaceValuePrefix = "Cannot calibrate to instrument ";
constexpr const char* kZeroFaceValueSuffix = ": its face value is zero";

// An instrument with no flow left at or after its valuation start has matured: its model
// price would be that of past flows, which no curve on this date can fit.
void refuse_if_matured(const std::vector<CashFlow>& flows, std::size_t position,
                       const LinearInstruments::DebtInstrument& instrument) {
    // One flow at time 0 or later is enough, and an empty list counts as matured.
    for (const CashFlow& flow : flows) {
        if (flow.time >= 0.0) {
            return;
        }
    }
    std::ostringstream maturity;
    maturity << instrument.get_maturity_date();  // ISO 8601, YYYY-MM-DD
    throw std::runtime_error(kMaturedPrefix + std::to_string(position) + kMaturedMiddle +
                             maturity.str());
}
}  // namespace

CalibrationData gather_calibration_data(
    const EvaluationContext& ctx, date::year_month_day curve_date,
    Calendar::DayCountMethod curve_dcm,
    const std::vector<LinearInstruments::DebtInstrument*>& instruments, DiscountingType discounting,
    FitClock clock) {
    // Works on a copy, so the caller's market date stays as it is.
    EvaluationContext curve_ctx = ctx;
    curve_ctx.market_date = curve_date;

    std::vector<double> prices;
    std::vector<std::vector<CashFlow>> flows;
    std::vector<double> face_values;
    std::vector<std::pair<double, QuoteType>> quotes;
    std::vector<double> settlement_times;
    prices.reserve(instruments.size());
    quotes.reserve(instruments.size());
    flows.reserve(instruments.size());
    face_values.reserve(instruments.size());
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        const LinearInstruments::DebtInstrument* instrument = instruments[i];
        if (instrument == nullptr) {
            throw std::runtime_error(LinearInstruments::messages::kUnsupportedInstrument);
        }
        quotes.push_back(instrument->get_quote_with_type());
        prices.push_back(instrument->market_price(curve_ctx));
        flows.push_back(instrument->flows(curve_ctx));
        // Must run before the times are rewritten below: it relies on the instrument's own clock,
        // where 0 is the valuation start.
        refuse_if_matured(flows.back(), i, *instrument);
        // The constructor divides each amount by the face value.
        if (instrument->face_value == 0.0) {
            throw std::runtime_error(kZeroFaceValuePrefix + std::to_string(i) +
                                     kZeroFaceValueSuffix);
        }
        face_values.push_back(instrument->face_value);
        if (clock == FitClock::CURVE) {
            // Replaces only the times; amounts and payment dates stay as the instrument gave them.
            for (CashFlow& flow : flows.back()) {
                flow.time = Calendar::year_frac(curve_date, flow.payment_date, curve_dcm);
            }
            // Filled on the curve clock alone; left empty, it tells CalibrationData that
            // instruments are valued at t = 0.
            settlement_times.push_back(Calendar::year_frac(
                curve_date, instrument->get_settlement_date(curve_ctx), curve_dcm));
        }
    }
    CalibrationData data(std::move(prices), flows, face_values, discounting, settlement_times);
    data.quotes = std::move(quotes);
    return data;
}

}  // namespace YieldCurves
