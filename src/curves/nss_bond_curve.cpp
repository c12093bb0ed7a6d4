#include "curves/nss_bond_curve.hpp"

#include <sstream>
#include <stdexcept>
#include <string>

#include "curves/nss_calibration.hpp"
#include "instruments/messages.hpp"

namespace YieldCurves {

NSSBondCurve::NSSBondCurve(std::string name_, date::year_month_day curve_date_,
                           const YieldCurveModels::NielsonSiegelSvenssonModel& model_,
                           Calendar::DayCountMethod dcm_,
                           std::vector<LinearInstruments::DebtInstrument*> instruments_,
                           DiscountingType discounting_type_)
    : name(std::move(name_)),
      curve_date(curve_date_),
      model(model_),
      dcm(dcm_),
      discounting_type(discounting_type_),
      instruments(std::move(instruments_)) {}

namespace {
constexpr const char* kPastDate = "Cannot compute spot rate for a date in the past";
constexpr const char* kPastForward = "Cannot compute forward rate for a date in the past";
constexpr const char* kMaturedPrefix = "Cannot calibrate to instrument ";
constexpr const char* kMaturedMiddle = ": it matured on ";
constexpr const char* kCalibrationFailed = "Calibration failed!";
constexpr const char* kZeroFaceValuePrefix = "Cannot calibrate to instrument ";
constexpr const char* kZeroFaceValueSuffix = ": its face value is zero";
constexpr const char* kTooManyQuotesPrefix = "Cannot set ";
constexpr const char* kTooManyQuotesMiddle = " quotes on a curve of ";
constexpr const char* kTooManyQuotesSuffix = " instruments";
constexpr const char* kEmptyEntryPrefix = "Cannot set quote ";
constexpr const char* kEmptyEntrySuffix = ": the curve has no instrument at that position";

// An instrument with no flow left at or after its valuation start has matured: its model
// price would be that of past flows, which no curve on this date can fit.
void refuse_if_matured(const std::vector<CashFlow>& flows, std::size_t position,
                       const LinearInstruments::DebtInstrument& instrument) {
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

void NSSBondCurve::calibrate(const EvaluationContext& ctx) {
    if (calibrated) {
        return;
    }
    EvaluationContext curve_ctx = ctx;
    curve_ctx.market_date = curve_date;

    std::vector<double> prices;
    std::vector<std::vector<CashFlow>> flows;
    std::vector<double> face_values;
    prices.reserve(instruments.size());
    flows.reserve(instruments.size());
    face_values.reserve(instruments.size());
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        const LinearInstruments::DebtInstrument* instrument = instruments[i];
        if (instrument == nullptr) {
            throw std::runtime_error(LinearInstruments::messages::kUnsupportedInstrument);
        }
        prices.push_back(instrument->market_price(curve_ctx));
        flows.push_back(instrument->flows(curve_ctx));
        refuse_if_matured(flows.back(), i, *instrument);
        if (instrument->face_value == 0.0) {
            throw std::runtime_error(kZeroFaceValuePrefix + std::to_string(i) +
                                     kZeroFaceValueSuffix);
        }
        face_values.push_back(instrument->face_value);
    }

    const CalibrationData data(std::move(prices), flows, face_values, discounting_type);
    const FitResult fit = run_calibration(data, model, curve_ctx.calibration_config);
    model = fit.model;
    if (!fit.outcome.converged) {
        throw std::runtime_error(kCalibrationFailed);
    }
    calibrated = true;
}

double NSSBondCurve::time_to(const EvaluationContext& ctx, const date::year_month_day& date) {
    calibrate(ctx);
    return fitted_time_to(date);
}

double NSSBondCurve::fitted_time_to(const date::year_month_day& date) const {
    if (date < curve_date) {
        throw std::runtime_error(kPastDate);
    }
    return Calendar::year_frac(curve_date, date, dcm);
}

double NSSBondCurve::get_spot_rate(const EvaluationContext& ctx, const date::year_month_day& date) {
    return model.spot_rate(time_to(ctx, date));
}

double NSSBondCurve::get_df(const EvaluationContext& ctx, const date::year_month_day& date) {
    const double t = time_to(ctx, date);
    return model.df(t, discounting_type);
}

double NSSBondCurve::get_fwd(const EvaluationContext& ctx, const date::year_month_day& start,
                             const date::year_month_day& end) {
    calibrate(ctx);
    if (start < curve_date || end < curve_date) {
        throw std::runtime_error(kPastForward);
    }
    const double t_start = Calendar::year_frac(curve_date, start, dcm);
    const double t_end = Calendar::year_frac(curve_date, end, dcm);
    if (t_start == t_end) {
        return instantaneous_forward(model.spot_rate(t_start), model.rate_forward(t_start),
                                     discounting_type);
    }
    // Symmetric in its two dates: a period given end first has the same forward.
    return forward_rate(model.df(t_start, discounting_type), model.df(t_end, discounting_type),
                        t_end - t_start, discounting_type);
}

std::vector<double> NSSBondCurve::get_spot_rates(const EvaluationContext& ctx,
                                                 const std::vector<date::year_month_day>& dates) {
    calibrate(ctx);
    std::vector<double> spot_rates;
    spot_rates.reserve(dates.size());
    for (const date::year_month_day& date : dates) {
        spot_rates.push_back(model.spot_rate(fitted_time_to(date)));
    }
    return spot_rates;
}

std::vector<double> NSSBondCurve::get_dfs(const EvaluationContext& ctx,
                                          const std::vector<date::year_month_day>& dates) {
    calibrate(ctx);
    std::vector<double> discount_factors;
    discount_factors.reserve(dates.size());
    for (const date::year_month_day& date : dates) {
        discount_factors.push_back(model.df(fitted_time_to(date), discounting_type));
    }
    return discount_factors;
}

void NSSBondCurve::set_quotes(const std::vector<std::pair<double, QuoteType>>& quotes) {
    if (quotes.size() > instruments.size()) {
        throw std::invalid_argument(kTooManyQuotesPrefix + std::to_string(quotes.size()) +
                                    kTooManyQuotesMiddle + std::to_string(instruments.size()) +
                                    kTooManyQuotesSuffix);
    }
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        if (instruments[i] == nullptr) {
            throw std::invalid_argument(kEmptyEntryPrefix + std::to_string(i) + kEmptyEntrySuffix);
        }
    }
    calibrated = false;
    model = YieldCurveModels::NielsonSiegelSvenssonModel{};  // neutral seed (0, 0, 0, 0, 1, 1)
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        instruments[i]->set_quote(quotes[i].first, quotes[i].second);
    }
}

}  // namespace YieldCurves
