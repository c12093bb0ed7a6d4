#include "curves/nss_calibration.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

#include <Eigen/QR>
#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

namespace YieldCurves {

using YieldCurveModels::DecayLoadings;
using YieldCurveModels::NielsonSiegelSvenssonModel;

namespace {
using ParameterRow = Eigen::Matrix<double, 1, kNssParameterCount>;

// The parameter order, written once; to_model reads it back.
ParameterRow parameter_row(const NielsonSiegelSvenssonModel& model) {
    ParameterRow row;
    row << model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2;
    return row;
}
}  // namespace

Eigen::VectorXd to_parameters(const NielsonSiegelSvenssonModel& model) {
    return parameter_row(model).transpose();
}

NielsonSiegelSvenssonModel to_model(const Eigen::VectorXd& parameters) {
    NielsonSiegelSvenssonModel model;
    model.beta0 = parameters[0];
    model.beta1 = parameters[1];
    model.beta2 = parameters[2];
    model.beta3 = parameters[3];
    model.tau1 = parameters[4];
    model.tau2 = parameters[5];
    return model;
}

CalibrationData::CalibrationData(std::vector<double> prices_,
                                 const std::vector<std::vector<CashFlow>>& flows,
                                 const std::vector<double>& face_values,
                                 DiscountingType discounting_)
    : prices(std::move(prices_)), discounting(discounting_) {
    std::vector<double> flow_times;
    first_flow.reserve(flows.size() + 1);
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
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    time_index.reserve(flow_times.size());
    for (const double time : flow_times) {
        time_index.push_back(static_cast<std::size_t>(
            std::lower_bound(times.begin(), times.end(), time) - times.begin()));
    }
}

void CalibrationData::model_prices(const std::vector<double>& discount_factors,
                                   std::vector<double>& prices_out) const {
    for (std::size_t i = 0; i < prices.size(); ++i) {
        double model_price = 0.0;
        for (std::size_t k = first_flow[i]; k < first_flow[i + 1]; ++k) {
            model_price += discount_factors[time_index[k]] * unit_amounts[k];
        }
        prices_out[i] = model_price;
    }
}

std::vector<double> CalibrationData::model_prices(const NielsonSiegelSvenssonModel& model) const {
    std::vector<double> discount_factors(times.size());
    for (std::size_t j = 0; j < times.size(); ++j) {
        discount_factors[j] = model.df(times[j], discounting);
    }
    std::vector<double> result(prices.size());
    model_prices(discount_factors, result);
    return result;
}

// ---- The local fit ----

NSSCalibrationFunctor::NSSCalibrationFunctor(std::vector<double> prices_,
                                             const std::vector<std::vector<CashFlow>>& flows,
                                             const std::vector<double>& face_values,
                                             DiscountingType discounting_)
    : NSSCalibrationFunctor(CalibrationData(std::move(prices_), flows, face_values, discounting_)) {
}

NSSCalibrationFunctor::NSSCalibrationFunctor(CalibrationData data)
    : CalibrationData(std::move(data)),
      discount_factors_(times.size()),
      model_prices_(prices.size()),
      first_loadings_(times.size()),
      second_loadings_(times.size()),
      bumped_loadings_(times.size()) {}

void NSSCalibrationFunctor::fill_residuals(Eigen::VectorXd& residuals) const {
    model_prices(discount_factors_, model_prices_);
    for (std::size_t i = 0; i < prices.size(); ++i) {
        residuals[static_cast<Eigen::Index>(i)] = std::pow(prices[i] - model_prices_[i], 2.0);
    }
}

int NSSCalibrationFunctor::operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const {
    const NielsonSiegelSvenssonModel model = to_model(x);
    for (std::size_t j = 0; j < times.size(); ++j) {
        discount_factors_[j] = discount_factor(model.spot_rate(times[j]), times[j], discounting);
    }
    fill_residuals(residuals);
    return 0;
}

namespace {
// Which loadings a bump of one parameter changes: the betas none, tau1 the slope and first
// hump, tau2 the second hump (in the order of to_parameters).
enum class Bumped { BETA, TAU1, TAU2 };
constexpr Bumped kBumpedLoadings[kNssParameterCount] = {Bumped::BETA, Bumped::BETA, Bumped::BETA,
                                                        Bumped::BETA, Bumped::TAU1, Bumped::TAU2};
}  // namespace

int NSSCalibrationFunctor::df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const {
    // The base point: the same arithmetic as operator(), keeping the loadings.
    const NielsonSiegelSvenssonModel base = to_model(x);
    for (std::size_t j = 0; j < times.size(); ++j) {
        const double t = times[j];
        double spot = base.beta0 + base.beta1;  // the model's limit at t = 0
        if (t != 0.0) {
            first_loadings_[j] = YieldCurveModels::decay_loadings(t, base.tau1);
            second_loadings_[j] = YieldCurveModels::decay_loadings(t, base.tau2);
            spot = base.spot_rate_from(first_loadings_[j], second_loadings_[j]);
        }
        discount_factors_[j] = discount_factor(spot, t, discounting);
    }
    Eigen::VectorXd base_residuals(values());
    fill_residuals(base_residuals);

    // NumericalDiff's step: sqrt(max(epsfcn, epsilon)) |x_j| with epsfcn 0, or that root
    // itself when x_j is 0.
    const double eps = std::sqrt(std::numeric_limits<double>::epsilon());
    Eigen::VectorXd bumped_x = x;
    Eigen::VectorXd bumped_residuals(values());
    for (int p = 0; p < kNssParameterCount; ++p) {
        double h = eps * std::abs(x[p]);
        if (h == 0.0) {
            h = eps;
        }
        bumped_x[p] += h;
        const NielsonSiegelSvenssonModel bumped = to_model(bumped_x);
        bumped_x[p] = x[p];
        const Bumped which = kBumpedLoadings[p];
        for (std::size_t j = 0; j < times.size(); ++j) {
            const double t = times[j];
            double spot = bumped.beta0 + bumped.beta1;
            if (t != 0.0) {
                const DecayLoadings* first = &first_loadings_[j];
                const DecayLoadings* second = &second_loadings_[j];
                if (which == Bumped::TAU1) {
                    bumped_loadings_[j] = YieldCurveModels::decay_loadings(t, bumped.tau1);
                    first = &bumped_loadings_[j];
                } else if (which == Bumped::TAU2) {
                    bumped_loadings_[j] = YieldCurveModels::decay_loadings(t, bumped.tau2);
                    second = &bumped_loadings_[j];
                }
                spot = bumped.spot_rate_from(*first, *second);
            }
            discount_factors_[j] = discount_factor(spot, t, discounting);
        }
        fill_residuals(bumped_residuals);
        jacobian.col(p) = (bumped_residuals - base_residuals) / h;
    }
    return 1 + kNssParameterCount;
}

bool is_converged(int status) {
    switch (status) {
    case Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall:
    case Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall:
    case Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall:
    case Eigen::LevenbergMarquardtSpace::CosinusTooSmall:
        return true;
    default:
        return false;
    }
}

bool is_finite_fit(const NSSCalibrationFunctor& functor, const Eigen::VectorXd& x) {
    if (!x.allFinite()) {
        return false;
    }
    Eigen::VectorXd residuals(functor.values());
    functor(x, residuals);
    return residuals.allFinite();
}

int minimize(const NSSCalibrationFunctor& functor, Eigen::VectorXd& x, int max_evaluations,
             int* evaluations) {
    // The functor's own df is NumericalDiff's forward differences, reusing exponentials. The
    // minimiser holds its functor by non-const reference: it gets a copy of its own.
    NSSCalibrationFunctor searched = functor;
    Eigen::LevenbergMarquardt<NSSCalibrationFunctor, double> lm(searched);
    const double tolerance = std::sqrt(std::numeric_limits<double>::epsilon());
    lm.parameters.factor = 100.0;
    lm.parameters.maxfev = static_cast<Eigen::Index>(max_evaluations);
    lm.parameters.ftol = tolerance;
    lm.parameters.xtol = tolerance;
    lm.parameters.gtol = 0.0;
    lm.parameters.epsfcn = 0.0;
    lm.useExternalScaling = false;

    Eigen::LevenbergMarquardtSpace::Status status = lm.minimizeInit(x);
    if (status != Eigen::LevenbergMarquardtSpace::ImproperInputParameters) {
        do {
            status = lm.minimizeOneStep(x);
        } while (status == Eigen::LevenbergMarquardtSpace::Running);
    }
    if (evaluations != nullptr) {
        *evaluations = static_cast<int>(lm.nfev);  // too few instruments or no budget: 0
    }
    return static_cast<int>(status);
}

FitResult fit_local(const CalibrationData& data, const NielsonSiegelSvenssonModel& seed,
                    int max_evaluations) {
    const NSSCalibrationFunctor functor(data);
    Eigen::VectorXd x = to_parameters(seed);
    FitResult result;
    result.outcome.method = CalibrationMethod::LOCAL;
    result.outcome.status = minimize(functor, x, max_evaluations, &result.outcome.evaluations);
    result.outcome.converged = is_converged(result.outcome.status) && is_finite_fit(functor, x);
    result.model = to_model(x);
    return result;
}

// ---- The global fit ----

namespace {

// Decay times outside these bounds, in years, shape no realistic curve and only let the
// search run off to where the loadings are constant.
constexpr double kMinDecayTime = 0.05;
constexpr double kMaxDecayTime = 100.0;
// When the decay times come closer than this in logarithm (a ratio of about 1.105) the two
// humps become one and their betas trade off without end; the extra residual pushes them
// apart, weighted like a yield error of kCollapseWeight per unit of log distance.
constexpr double kMinLogDecayGap = 0.1;
constexpr double kCollapseWeight = 1e-2;
// Durations below a day would make a maturing bill's price error count without bound.
constexpr double kMinDuration = 1.0 / 365.0;
// The screened decay times, in years, as pairs (tau1, tau2) with tau1 != tau2: the slope's
// decay is not the second hump's, so both orders are screened.
constexpr double kGridDecayTimes[] = {0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 30.0};
constexpr int kPolishedStarts = 16;
// A fit whose residuals average below this (in yield, about 1e-6 bp) matches every price: the
// remaining starts cannot improve on it.
constexpr double kPerfectFitResidual = 1e-10;
// Evaluations each polished start may use before the others have had theirs.
constexpr int kPolishShare = 40;

double clamped_log_decay(double log_tau) {
    return std::clamp(log_tau, std::log(kMinDecayTime), std::log(kMaxDecayTime));
}

// d clamped / d log_tau: 1 inside the bounds, 0 where the clamp holds the decay time.
double clamp_slope(double log_tau) { return clamped_log_decay(log_tau) == log_tau ? 1.0 : 0.0; }

// The continuously compounded yield y at which the flows [first, last) are worth `price`, by
// Newton's method, and their Macaulay duration at it. An instrument whose price no yield
// matches (a non-positive price, say) is given yield 0.
void yield_and_duration(const CalibrationData& data, std::size_t i, double& yield,
                        double& duration) {
    const std::size_t first = data.first_flow[i];
    const std::size_t last = data.first_flow[i + 1];
    auto value = [&](double y, double& slope) {
        double pv = 0.0;
        slope = 0.0;
        for (std::size_t k = first; k < last; ++k) {
            const double t = data.times[data.time_index[k]];
            const double discounted = data.unit_amounts[k] * std::exp(-y * t);
            pv += discounted;
            slope -= t * discounted;
        }
        return pv;
    };
    double y = 0.03;
    bool solved = false;
    for (int iteration = 0; iteration < 100; ++iteration) {
        double slope = 0.0;
        const double gap = value(y, slope) - data.prices[i];
        if (slope == 0.0 || !std::isfinite(gap)) {
            break;
        }
        const double step = std::clamp(gap / slope, -0.5, 0.5);
        y -= step;
        if (std::abs(step) < 1e-13) {
            solved = true;
            break;
        }
    }
    if (!solved || !std::isfinite(y)) {
        y = 0.0;
    }
    double slope = 0.0;
    const double pv = value(y, slope);
    const double macaulay = pv > 0.0 ? -slope / pv : 0.0;
    yield = y;
    duration = std::isfinite(macaulay) ? std::max(macaulay, kMinDuration) : kMinDuration;
}

}  // namespace

Eigen::VectorXd to_search_parameters(const NielsonSiegelSvenssonModel& model) {
    NielsonSiegelSvenssonModel logs = model;
    logs.tau1 = std::log(model.tau1);
    logs.tau2 = std::log(model.tau2);
    return to_parameters(logs);
}

NielsonSiegelSvenssonModel from_search_parameters(const Eigen::VectorXd& x) {
    NielsonSiegelSvenssonModel model = to_model(x);
    model.tau1 = std::exp(clamped_log_decay(model.tau1));
    model.tau2 = std::exp(clamped_log_decay(model.tau2));
    return model;
}

NssGlobalFunctor::NssGlobalFunctor(const CalibrationData& data_)
    : data(data_),
      weights(data_.instrument_count()),
      yields(data_.instrument_count()),
      durations(data_.instrument_count()),
      discount_factors_(data_.times.size()),
      model_prices_(data_.instrument_count()) {
    for (std::size_t i = 0; i < data.instrument_count(); ++i) {
        double yield = 0.0;
        yield_and_duration(data, i, yield, durations[i]);
        // The curve's rates are annually compounded under SIMPLE discounting.
        yields[i] = data.discounting == DiscountingType::SIMPLE ? std::expm1(yield) : yield;
        weights[i] = 1.0 / durations[i];
    }
}

namespace {
// The residual that keeps the log decay times at least kMinLogDecayGap apart, and its slope
// with respect to the first one (the second has the opposite slope).
double collapse_residual(double log_tau1, double log_tau2, double& slope_first) {
    const double gap = log_tau1 - log_tau2;
    const double shortfall = kMinLogDecayGap - std::abs(gap);
    if (shortfall <= 0.0) {
        slope_first = 0.0;
        return 0.0;
    }
    slope_first = gap >= 0.0 ? -kCollapseWeight : kCollapseWeight;
    return kCollapseWeight * shortfall;
}
}  // namespace

int NssGlobalFunctor::operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const {
    const NielsonSiegelSvenssonModel model = from_search_parameters(x);
    for (std::size_t j = 0; j < data.times.size(); ++j) {
        discount_factors_[j] = model.df(data.times[j], data.discounting);
    }
    data.model_prices(discount_factors_, model_prices_);
    const std::size_t n = data.instrument_count();
    for (std::size_t i = 0; i < n; ++i) {
        residuals[static_cast<Eigen::Index>(i)] = weights[i] * (model_prices_[i] - data.prices[i]);
    }
    double unused_slope = 0.0;
    residuals[static_cast<Eigen::Index>(n)] =
        collapse_residual(std::log(model.tau1), std::log(model.tau2), unused_slope);
    return 0;
}

int NssGlobalFunctor::df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const {
    const NielsonSiegelSvenssonModel model = from_search_parameters(x);
    const NielsonSiegelSvenssonModel searched = to_model(x);  // log decay times, unclamped
    const double tau1_slope = clamp_slope(searched.tau1);
    const double tau2_slope = clamp_slope(searched.tau2);

    // Per distinct time, d df / d parameter = d df / d rate * d rate / d parameter.
    const std::size_t m = data.times.size();
    per_time_.resize(static_cast<Eigen::Index>(m), kNssParameterCount);
    for (std::size_t j = 0; j < m; ++j) {
        const double t = data.times[j];
        // d rate / d parameter, named as the parameters are; at t = 0 the rate is
        // beta0 + beta1.
        NielsonSiegelSvenssonModel rate_slopes{1.0, 1.0, 0.0, 0.0, 0.0, 0.0};
        double spot = model.beta0 + model.beta1;
        if (t != 0.0) {
            const DecayLoadings first = YieldCurveModels::decay_loadings(t, model.tau1);
            const DecayLoadings second = YieldCurveModels::decay_loadings(t, model.tau2);
            spot = model.spot_rate_from(first, second);
            // With x = t / tau and u = ln tau: d slope / du = hump and
            // d hump / du = hump - x e.
            const double first_hump_slope = first.hump - first.x * first.e;
            const double second_hump_slope = second.hump - second.x * second.e;
            rate_slopes.beta1 = first.slope;
            rate_slopes.beta2 = first.hump;
            rate_slopes.beta3 = second.hump;
            rate_slopes.tau1 =
                (model.beta1 * first.hump + model.beta2 * first_hump_slope) * tau1_slope;
            rate_slopes.tau2 = model.beta3 * second_hump_slope * tau2_slope;
        }
        const double df = discount_factor(spot, t, data.discounting);
        // CONTINUOUS: df = exp(-r t); SIMPLE: df = (1 + r)^-t.
        const double df_slope =
            data.discounting == DiscountingType::SIMPLE ? -t * df / (1.0 + spot) : -t * df;
        per_time_.row(static_cast<Eigen::Index>(j)) = df_slope * parameter_row(rate_slopes);
    }
    const std::size_t n = data.instrument_count();
    for (std::size_t i = 0; i < n; ++i) {
        ParameterRow row = ParameterRow::Zero();
        for (std::size_t k = data.first_flow[i]; k < data.first_flow[i + 1]; ++k) {
            row +=
                data.unit_amounts[k] * per_time_.row(static_cast<Eigen::Index>(data.time_index[k]));
        }
        jacobian.row(static_cast<Eigen::Index>(i)) = weights[i] * row;
    }
    double slope_first = 0.0;
    collapse_residual(std::log(model.tau1), std::log(model.tau2), slope_first);
    const NielsonSiegelSvenssonModel collapse_slopes{
        0.0, 0.0, 0.0, 0.0, slope_first * tau1_slope, -slope_first * tau2_slope};
    jacobian.row(static_cast<Eigen::Index>(n)) = parameter_row(collapse_slopes);
    return 0;
}

namespace {

// One start of the global search: a point and the objective (sum of squared residuals) there.
struct Start {
    Eigen::VectorXd x;
    double objective;
};

// The betas that best fit the instruments' yields for given decay times, reading each yield as
// the zero rate at the instrument's duration (exact for a zero-coupon instrument, close for a
// coupon bond): ordinary least squares on the four loadings.
Eigen::VectorXd linear_start(const NssGlobalFunctor& functor, double tau1, double tau2) {
    const std::size_t n = functor.data.instrument_count();
    Eigen::MatrixXd loadings(static_cast<Eigen::Index>(n), 4);
    Eigen::VectorXd yields(static_cast<Eigen::Index>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const auto row = static_cast<Eigen::Index>(i);
        const double t = functor.durations[i];
        const DecayLoadings first = YieldCurveModels::decay_loadings(t, tau1);
        const DecayLoadings second = YieldCurveModels::decay_loadings(t, tau2);
        loadings.row(row) << 1.0, first.slope, first.hump, second.hump;
        yields[row] = functor.yields[i];
    }
    const Eigen::Vector4d betas = loadings.colPivHouseholderQr().solve(yields);
    const NielsonSiegelSvenssonModel model{betas[0], betas[1], betas[2], betas[3], tau1, tau2};
    return to_search_parameters(model);
}

// Gauss-Newton steps on the betas alone, decay times held, that screening gives each start:
// prices are nearly linear in the betas, so a few steps find the best betas for the pair.
constexpr int kBetaRefinements = 2;
// The betas lead the search vector (see to_parameters).
constexpr int kBetaCount = 4;

// The evaluation budget shared by every stage of the global search.
class Budget {
public:
    explicit Budget(int limit) : limit_(limit) {}
    int remaining() const { return limit_ - used_; }
    int used() const { return used_; }
    void spend(int evaluations) { used_ += evaluations; }

private:
    int limit_;
    int used_ = 0;
};

double objective_at(const NssGlobalFunctor& functor, const Eigen::VectorXd& x,
                    Eigen::VectorXd& residuals) {
    functor(x, residuals);
    const double objective = residuals.squaredNorm();
    return std::isfinite(objective) ? objective : std::numeric_limits<double>::infinity();
}

void refine_betas(const NssGlobalFunctor& functor, Eigen::VectorXd& x, Eigen::VectorXd& residuals,
                  Budget& budget) {
    const auto n = static_cast<Eigen::Index>(functor.data.instrument_count());
    Eigen::MatrixXd jacobian(functor.values(), kNssParameterCount);
    for (int step = 0; step < kBetaRefinements; ++step) {
        functor(x, residuals);
        functor.df(x, jacobian);
        budget.spend(2);
        const Eigen::MatrixXd beta_columns = jacobian.topLeftCorner(n, kBetaCount);
        const Eigen::VectorXd change = beta_columns.colPivHouseholderQr().solve(-residuals.head(n));
        if (!change.allFinite()) {
            return;
        }
        x.head(kBetaCount) += change;
    }
}

// Levenberg-Marquardt from `start`, within what is left of the budget: a step is begun only
// when its Jacobian and at least one trial evaluation still fit.
int polish(NssGlobalFunctor& functor, Start& start, double tolerance, int limit, Budget& budget) {
    Eigen::LevenbergMarquardt<NssGlobalFunctor, double> lm(functor);
    lm.parameters.factor = 100.0;
    lm.parameters.ftol = tolerance * tolerance;
    lm.parameters.xtol = tolerance;
    lm.parameters.gtol = 0.0;
    lm.parameters.epsfcn = 0.0;
    lm.useExternalScaling = false;
    const int available = std::min(limit, budget.remaining());
    lm.parameters.maxfev = available;
    Eigen::LevenbergMarquardtSpace::Status status = lm.minimizeInit(start.x);
    while (status == Eigen::LevenbergMarquardtSpace::NotStarted ||
           status == Eigen::LevenbergMarquardtSpace::Running) {
        const int spent = static_cast<int>(lm.nfev + lm.njev);
        if (spent + 2 > available) {
            status = Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation;
            break;
        }
        // Trial evaluations of this step may use what the coming Jacobian leaves.
        lm.parameters.maxfev = available - static_cast<int>(lm.njev) - 1;
        status = lm.minimizeOneStep(start.x);
    }
    budget.spend(static_cast<int>(lm.nfev + lm.njev));
    start.objective =
        std::isfinite(lm.fnorm) ? lm.fnorm * lm.fnorm : std::numeric_limits<double>::infinity();
    return static_cast<int>(status);
}

}  // namespace

FitResult fit_global(const CalibrationData& data, const NielsonSiegelSvenssonModel& seed,
                     int max_evaluations, double tolerance) {
    FitResult result;
    result.model = seed;
    result.outcome.method = CalibrationMethod::GLOBAL;
    result.outcome.status = Eigen::LevenbergMarquardtSpace::ImproperInputParameters;
    // As for the local fit: six parameters need six prices, and a search needs evaluations.
    // A tolerance below machine precision means "as tight as the arithmetic allows".
    if (data.instrument_count() < static_cast<std::size_t>(kNssParameterCount) ||
        max_evaluations <= 0 || !(tolerance >= 0.0)) {
        return result;
    }
    const double stopping = std::max(tolerance, std::numeric_limits<double>::epsilon());
    NssGlobalFunctor functor(data);
    Budget budget(max_evaluations);
    Eigen::VectorXd residuals(functor.values());

    // Screening: one evaluation per start, the seed first (it wins ties).
    std::vector<Start> starts;
    if (seed.tau1 > 0.0 && seed.tau2 > 0.0) {
        starts.push_back(Start{to_search_parameters(seed), 0.0});
    }
    for (const double tau1 : kGridDecayTimes) {
        for (const double tau2 : kGridDecayTimes) {
            if (tau1 != tau2) {
                starts.push_back(Start{linear_start(functor, tau1, tau2), 0.0});
            }
        }
    }
    std::size_t screened = 0;
    for (Start& start : starts) {
        if (budget.remaining() < 1 + 2 * kBetaRefinements) {
            break;
        }
        refine_betas(functor, start.x, residuals, budget);
        start.objective = objective_at(functor, start.x, residuals);
        budget.spend(1);
        ++screened;
    }
    starts.resize(screened);
    if (starts.empty()) {
        result.outcome.status = Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation;
        result.outcome.evaluations = budget.used();
        return result;
    }
    std::stable_sort(starts.begin(), starts.end(),
                     [](const Start& a, const Start& b) { return a.objective < b.objective; });

    // Polishing: the best few, each within a share of the budget so that one start crawling
    // along a flat valley cannot starve the others; the lowest objective wins and, if its
    // share ran out first, goes on with whatever budget is left.
    int best_status = Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation;
    Start best = starts.front();
    bool polished_any = false;
    const std::size_t polished = std::min(starts.size(), static_cast<std::size_t>(kPolishedStarts));
    const double perfect =
        kPerfectFitResidual * kPerfectFitResidual * static_cast<double>(data.instrument_count());
    for (std::size_t s = 0; s < polished && budget.remaining() >= 2; ++s) {
        Start candidate = starts[s];
        const int status = polish(functor, candidate, stopping, kPolishShare, budget);
        if (!polished_any || candidate.objective < best.objective) {
            best = candidate;
            best_status = status;
            polished_any = true;
        }
        if (polished_any && is_converged(best_status) && best.objective <= perfect) {
            break;  // no start can do better than prices matched to the last digits
        }
    }
    if (polished_any && best_status == Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation &&
        budget.remaining() >= 2) {
        best_status = polish(functor, best, stopping, budget.remaining(), budget);
    }
    result.model = from_search_parameters(best.x);
    result.outcome.status = best_status;
    result.outcome.evaluations = budget.used();
    result.outcome.converged = polished_any && is_converged(best_status) && best.x.allFinite() &&
                               std::isfinite(best.objective);
    return result;
}

namespace {
constexpr const char* kMethodPrefix = "Calibration Method: ";
constexpr const char* kMethodSuffix = " is not supported";
}  // namespace

FitResult run_calibration(const CalibrationData& data, const NielsonSiegelSvenssonModel& seed,
                          const CalibrationConfig& config) {
    switch (config.method) {
    case CalibrationMethod::LOCAL:
        return fit_local(data, seed, config.max_evaluations);
    case CalibrationMethod::GLOBAL:
        return fit_global(data, seed, config.max_evaluations, config.tolerance);
    }
    throw std::invalid_argument(kMethodPrefix + std::to_string(static_cast<int>(config.method)) +
                                kMethodSuffix);
}

const char* describe_status(int status) {
    switch (status) {
    case Eigen::LevenbergMarquardtSpace::ImproperInputParameters:
        return "improper input: fewer instruments than the six parameters, no evaluations "
               "allowed or a negative tolerance";
    case Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall:
        return "converged: the sum of squares no longer decreases by more than the tolerance";
    case Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall:
        return "converged: the parameters no longer change by more than the tolerance";
    case Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall:
        return "converged: neither the sum of squares nor the parameters change by more than "
               "the tolerance";
    case Eigen::LevenbergMarquardtSpace::CosinusTooSmall:
        return "converged: the residuals are orthogonal to every direction of search";
    case Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation:
        return "stopped: the evaluation limit was reached";
    case Eigen::LevenbergMarquardtSpace::FtolTooSmall:
        return "stopped: no further reduction of the sum of squares is possible";
    case Eigen::LevenbergMarquardtSpace::XtolTooSmall:
        return "stopped: no further improvement of the parameters is possible";
    case Eigen::LevenbergMarquardtSpace::GtolTooSmall:
        return "stopped: the residuals are orthogonal to the Jacobian to machine precision";
    case Eigen::LevenbergMarquardtSpace::UserAsked:
        return "stopped at the residuals' request";
    default:
        return "unknown minimiser status";
    }
}

}  // namespace YieldCurves
