#include "curves/nss_bond_curve.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/noted_error.hpp"
#include "curves/nss_calibration.hpp"

namespace YieldCurves {

using YieldCurveModels::NielsonSiegelSvenssonModel;

namespace {
constexpr const char* kWeightCountPrefix = "Cannot weigh a curve with ";
constexpr const char* kWeightCountMiddle = " weights: one is needed for each of its ";
constexpr const char* kBadWeightPrefix = "Weight ";
constexpr const char* kBadWeightMiddle = " must be a finite number of at least 0: got ";
constexpr const char* kCalibrationFailed = "Calibration failed!";
constexpr double kBasisPoint = 1e-4;
constexpr const char* kTooManyQuotesPrefix = "Cannot set ";
constexpr const char* kTooManyQuotesMiddle = " quotes on a curve of ";
constexpr const char* kTooManyQuotesSuffix = " instruments";
constexpr const char* kEmptyEntryPrefix = "Cannot set quote ";
constexpr const char* kEmptyEntrySuffix = ": the curve has no instrument at that position";

}  // namespace

NSSBondCurve::NSSBondCurve(std::string name_, date::year_month_day curve_date_,
                           const NielsonSiegelSvenssonModel& model_, Calendar::DayCountMethod dcm_,
                           std::vector<LinearInstruments::DebtInstrument*> instruments_,
                           DiscountingType discounting_type_, std::vector<double> weights_)
    : NSSModelCurve(std::move(name_), curve_date_, dcm_, discounting_type_),
      weights(std::move(weights_)),
      instruments_(std::move(instruments_)) {
    if (!weights.empty() && weights.size() != this->instruments_.size()) {
        throw std::invalid_argument(kWeightCountPrefix + std::to_string(weights.size()) +
                                    kWeightCountMiddle + std::to_string(this->instruments_.size()) +
                                    kTooManyQuotesSuffix);
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (!(weights[i] >= 0.0 && std::isfinite(weights[i]))) {
            throw std::invalid_argument(kBadWeightPrefix + std::to_string(i) + kBadWeightMiddle +
                                        std::to_string(weights[i]));
        }
    }
    state_.model = model_;
}

CurveState NSSBondCurve::ensure_fit(const EvaluationContext& ctx,
                                    std::shared_ptr<const CalibrationData>* gathered) {
    for (;;) {
        CurveState start;
        std::uint64_t version = 0;
        std::vector<LinearInstruments::DebtInstrument*> instruments;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (state_.calibrated && gathered == nullptr) {
                return state_;
            }
            start = state_;
            version = quotes_version_;
            instruments = instruments_;
        }
        // A failure here (a quote its instrument cannot price, a missing calendar, an
        // unsupported instrument) leaves the curve as it was.
        // A report on a fit gathers on the clock that fit used, whatever the context's method.
        const FitClock clock =
            fit_clock(start.calibrated ? start.last_fit.method : ctx.calibration_config.method);
        CalibrationData data =
            gather_calibration_data(ctx, curve_date, dcm, instruments, discounting_type, clock);
        data.given_weights = weights;
        CurveState end = start;
        if (!start.calibrated) {
            // The search reads only its own copies: the data, the seed and the settings.
            const CalibrationConfig config = ctx.calibration_config;
            const FitResult fit = run_calibration(data, start.model, config);
            end.model = fit.model;
            end.last_fit = fit.outcome;
            end.calibrated = fit.outcome.converged;
            end.fitted_quotes = data.quotes;
        }
        auto shared = std::make_shared<const CalibrationData>(std::move(data));
        const std::lock_guard<std::mutex> lock(mutex_);
        if (quotes_version_ != version) {
            continue;  // new quotes arrived meanwhile: what was fitted or gathered is stale
        }
        if (!start.calibrated) {
            state_ = end;
        }
        if (end.calibrated) {
            gathered_ = Gathered{ctx, shared, nullptr};
        }
        if (gathered != nullptr) {
            *gathered = std::move(shared);
        }
        return end;
    }
}

NielsonSiegelSvenssonModel NSSBondCurve::calibrate(const EvaluationContext& ctx) {
    const CurveState fitted = ensure_fit(ctx, nullptr);
    if (!fitted.calibrated) {
        // The quotes are those the failed search was made to, one per instrument.
        const auto& quotes = fitted.fitted_quotes;
        const auto nan_quote = std::find_if(quotes.begin(), quotes.end(), [](const auto& quote) {
            return std::isnan(quote.first);
        });
        std::optional<std::size_t> nan_quote_at;
        if (nan_quote != quotes.end()) {
            nan_quote_at = static_cast<std::size_t>(std::distance(quotes.begin(), nan_quote));
        }
        throw NotedRuntimeError(kCalibrationFailed,
                                describe_failure(fitted.last_fit, quotes.size(), nan_quote_at));
    }
    return fitted.model;
}

namespace {
// The labels and yield residuals of a report on `instruments`. The yields are of the report's own
// market and model prices, each instrument valued as the fit valued it, at the curve date.
void describe_instruments(FitReport& report,
                          const std::vector<LinearInstruments::DebtInstrument*>& instruments,
                          const EvaluationContext& ctx) {
    if (instruments.size() != report.model_prices.size()) {
        return;  // the instruments were forgotten meanwhile: nothing to label
    }
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        const LinearInstruments::DebtInstrument& instrument = *instruments[i];
        report.labels.emplace_back(instrument.get_issuer(), instrument.get_maturity_date());
        // A report says how a failed search ended rather than fail: a price with no yield (a
        // diverged model's) gives NaN.
        double residual = std::numeric_limits<double>::quiet_NaN();
        try {
            const double market = instrument.yield_at_price(report.market_prices[i], ctx);
            const double model = instrument.yield_at_price(report.model_prices[i], ctx);
            residual = (market - model) / kBasisPoint;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
        }
        report.yield_residuals.push_back(residual);
    }
}
}  // namespace

namespace {
// Whether each of `instruments` carries the quote at its position in `quotes`.
bool carry_quotes(const std::vector<LinearInstruments::DebtInstrument*>& instruments,
                  const std::vector<std::pair<double, QuoteType>>& quotes) {
    std::vector<std::pair<double, QuoteType>> now;
    now.reserve(instruments.size());
    for (const LinearInstruments::DebtInstrument* instrument : instruments) {
        now.push_back(instrument->get_quote_with_type());
    }
    return !quotes_differ(now, quotes);
}
}  // namespace

FitReport NSSBondCurve::fit_report(const EvaluationContext& ctx) {
    std::optional<Gathered> kept;
    CurveState fitted;
    std::vector<LinearInstruments::DebtInstrument*> instruments;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (state_.calibrated && gathered_) {
            kept = gathered_;
            instruments = instruments_;
            if (!kept->report) {
                fitted = state_;
            }
        }
    }
    // A quote read here that still equals the one gathered prices the instrument as it did then;
    // a requote after this read is missed, as it is by a gathering that read the quote before it.
    if (kept && !(kept->ctx.same_calendars(ctx) && carry_quotes(instruments, kept->data->quotes))) {
        kept.reset();
    }
    if (kept && kept->report) {
        return *kept->report;
    }
    std::shared_ptr<const CalibrationData> data;
    if (kept) {
        data = kept->data;
    } else {
        fitted = ensure_fit(ctx, &data);
        const std::lock_guard<std::mutex> lock(mutex_);
        instruments = instruments_;
    }
    auto report = std::make_shared<FitReport>(
        make_fit_report(*data, fitted.model, fitted.last_fit, curve_date, dcm));
    report->stale = quotes_differ(fitted.fitted_quotes, data->quotes);
    EvaluationContext at_curve_date = ctx;
    at_curve_date.market_date = curve_date;
    describe_instruments(*report, instruments, at_curve_date);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (gathered_ && gathered_->data == data) {
            gathered_->report = report;  // still the gathering of the current fit
        }
    }
    return *report;
}

NielsonSiegelSvenssonModel NSSBondCurve::model_in_force(const EvaluationContext& ctx) {
    return calibrate(ctx);
}

void NSSBondCurve::set_quotes(const std::vector<std::pair<double, QuoteType>>& quotes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (quotes.size() > instruments_.size()) {
        throw std::invalid_argument(kTooManyQuotesPrefix + std::to_string(quotes.size()) +
                                    kTooManyQuotesMiddle + std::to_string(instruments_.size()) +
                                    kTooManyQuotesSuffix);
    }
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        if (instruments_[i] == nullptr) {
            throw std::invalid_argument(kEmptyEntryPrefix + std::to_string(i) + kEmptyEntrySuffix);
        }
    }
    ++quotes_version_;
    gathered_.reset();
    state_.calibrated = false;
    state_.model = NielsonSiegelSvenssonModel{};  // neutral seed (0, 0, 0, 0, 1, 1)
    // Written under the curve's lock, so that a fit reads its seed either before all of these
    // or after all of them (and then sees the new version).
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        instruments_[i]->set_quote(quotes[i].first, quotes[i].second);
    }
}

NielsonSiegelSvenssonModel NSSBondCurve::get_model() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return state_.model;
}

bool NSSBondCurve::is_calibrated() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return state_.calibrated;
}

CurveState NSSBondCurve::state() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

namespace {
constexpr const char* kStatePrefix = "Cannot restore a curve state: ";
constexpr const char* kNegativeEvaluations = "its evaluation count is negative";
constexpr const char* kCalibratedNotConverged = "it is calibrated by a fit that did not converge";
constexpr const char* kCalibratedNotFinite =
    "its calibrated model has a parameter that is not finite";
constexpr const char* kCalibratedDecay =
    "its calibrated model has a decay time that is not positive";

// Only what a curve can hold: a state marked calibrated answers queries without a fit, so its
// model must be one the curve answers from. An uncalibrated model is a seed or the last iterate
// of a failed search, which may be anything: the next query fits again.
void require_valid_state(const CurveState& state) {
    const char* fault = nullptr;
    const NielsonSiegelSvenssonModel& model = state.model;
    const double parameters[] = {model.beta0, model.beta1, model.beta2,
                                 model.beta3, model.tau1,  model.tau2};
    if (state.last_fit.evaluations < 0) {
        fault = kNegativeEvaluations;
    } else if (state.calibrated && !state.last_fit.converged) {
        fault = kCalibratedNotConverged;
    } else if (state.calibrated && !std::all_of(std::begin(parameters), std::end(parameters),
                                                [](double p) { return std::isfinite(p); })) {
        fault = kCalibratedNotFinite;
    } else if (state.calibrated && !(model.tau1 > 0.0 && model.tau2 > 0.0)) {
        fault = kCalibratedDecay;
    }
    if (fault != nullptr) {
        throw std::invalid_argument(std::string(kStatePrefix) + fault);
    }
}
}  // namespace

void NSSBondCurve::restore_state(const CurveState& state) {
    const std::lock_guard<std::mutex> lock(mutex_);
    replace_state(state);
}

std::optional<CurveState> NSSBondCurve::try_state() const {
    const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        return std::nullopt;
    }
    return state_;
}

bool NSSBondCurve::try_restore_state(const CurveState& state) {
    const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        return false;
    }
    replace_state(state);
    return true;
}

void NSSBondCurve::replace_state(const CurveState& state) {
    require_valid_state(state);
    state_ = state;
    ++quotes_version_;  // a fit running now started from another state
    gathered_.reset();
}

void NSSBondCurve::forget_instruments() {
    const std::lock_guard<std::mutex> lock(mutex_);
    instruments_.clear();
    state_.calibrated = false;
    ++quotes_version_;
    gathered_.reset();
}

}  // namespace YieldCurves
