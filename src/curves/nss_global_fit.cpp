#include "curves/nss_global_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <Eigen/QR>

#include "curves/levenberg_marquardt.hpp"

namespace YieldCurves {

using YieldCurveModels::DecayLoadings;
using YieldCurveModels::NielsonSiegelSvenssonModel;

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
// Polished starts whose objectives (sums of squared weighted residuals) lie within this fraction
// of the best price the quotes equally well: measured over 2,500 days of noisy quotes, the zero
// rates of such fits agree within 0.001 bp from 3 months to 30 years, where fits 1e-5 apart
// already differ by up to 0.03 bp and fits 1e-4 apart by up to 0.2 bp.
constexpr double kEqualFitFraction = 1e-6;
// The distance between two parameter sets: betas in per cent, decay times by their natural
// logarithm (a beta moved by 1 %, or a decay time by a factor e, moves rates by a similar amount
// on a curve of a few per cent).
constexpr double kBetaDistanceUnit = 0.01;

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
            // From the time the instrument is valued at, where its price is paid.
            const double t = data.times[data.time_index[k]] - data.valuation_time(i);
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

NSSGlobalCalibrationFunctor::NSSGlobalCalibrationFunctor(const CalibrationData& data,
                                                         WeightPreset preset)
    : data_(data),
      weights_(data.instrument_count()),
      yields_(data.instrument_count()),
      durations_(data.instrument_count()),
      discount_factors_(data.times.size()),
      model_prices_(data.instrument_count()) {
    for (std::size_t i = 0; i < data.instrument_count(); ++i) {
        double yield = 0.0;
        yield_and_duration(data, i, yield, durations_[i]);
        // The curve's rates are annually compounded under SIMPLE discounting.
        yields_[i] = data.discounting == DiscountingType::SIMPLE ? std::expm1(yield) : yield;
        switch (preset) {
        case WeightPreset::NONE:
            weights_[i] = 1.0;
            break;
        case WeightPreset::DV01:
            // d price / d yield is price x duration at the continuously compounded yield; a
            // price no yield matches keeps the duration weight.
            weights_[i] =
                data.prices[i] > 0.0 ? 1.0 / (data.prices[i] * durations_[i]) : 1.0 / durations_[i];
            break;
        case WeightPreset::DURATION:
        default:
            weights_[i] = 1.0 / durations_[i];
            break;
        }
    }
    if (data.given_weights.size() == data.instrument_count()) {
        weights_ = data.given_weights;
    }
}

void NSSGlobalCalibrationFunctor::set_weights(const std::vector<double>& weights) {
    if (weights.size() == weights_.size()) {
        weights_ = weights;
    }
}

std::size_t NSSGlobalCalibrationFunctor::weighted_count() const {
    return static_cast<std::size_t>(
        std::count_if(weights_.begin(), weights_.end(), [](double w) { return w > 0.0; }));
}

YieldCurveModels::NielsonSiegelSvenssonModel spot_rate_slopes(
    const NielsonSiegelSvenssonModel& model, const DecayLoadings& first,
    const DecayLoadings& second) {
    // With x = t / tau and u = ln tau: d slope / du = hump and d hump / du = hump - x e.
    const double first_hump_slope = first.hump - first.x * first.e;
    const double second_hump_slope = second.hump - second.x * second.e;
    return {1.0,
            first.slope,
            first.hump,
            second.hump,
            model.beta1 * first.hump + model.beta2 * first_hump_slope,
            model.beta3 * second_hump_slope};
}

YieldCurveModels::NielsonSiegelSvenssonModel spot_rate_slopes(
    const NielsonSiegelSvenssonModel& model, double t) {
    if (t == 0.0) {
        return {1.0, 1.0, 0.0, 0.0, 0.0, 0.0};
    }
    return spot_rate_slopes(model, YieldCurveModels::decay_loadings(t, model.tau1),
                            YieldCurveModels::decay_loadings(t, model.tau2));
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

int NSSGlobalCalibrationFunctor::operator()(const Eigen::VectorXd& x,
                                            Eigen::VectorXd& residuals) const {
    const NielsonSiegelSvenssonModel model = from_search_parameters(x);
    for (std::size_t j = 0; j < data_.times.size(); ++j) {
        discount_factors_[j] = model.df(data_.times[j], data_.discounting);
    }
    data_.model_prices(discount_factors_, model_prices_);
    const std::size_t n = data_.instrument_count();
    for (std::size_t i = 0; i < n; ++i) {
        residuals[static_cast<Eigen::Index>(i)] =
            weights_[i] * (model_prices_[i] - data_.prices[i]);
    }
    double unused_slope = 0.0;
    residuals[static_cast<Eigen::Index>(n)] =
        collapse_residual(std::log(model.tau1), std::log(model.tau2), unused_slope);
    return 0;
}

void price_slopes(const CalibrationData& data, const NielsonSiegelSvenssonModel& model,
                  double tau1_slope, double tau2_slope, PriceSlopesWork& work,
                  Eigen::MatrixXd& slopes) {
    // Per distinct time, d df / d parameter = d df / d rate * d rate / d parameter.
    const std::size_t m = data.times.size();
    work.per_time.resize(static_cast<Eigen::Index>(m), kNssParameterCount);
    work.discount_factors.resize(m);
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
            rate_slopes = spot_rate_slopes(model, first, second);
            rate_slopes.tau1 *= tau1_slope;
            rate_slopes.tau2 *= tau2_slope;
        }
        const double df = discount_factor(spot, t, data.discounting);
        work.discount_factors[j] = df;
        // CONTINUOUS: df = exp(-r t); SIMPLE: df = (1 + r)^-t.
        const double df_slope =
            data.discounting == DiscountingType::SIMPLE ? -t * df / (1.0 + spot) : -t * df;
        work.per_time.row(static_cast<Eigen::Index>(j)) = df_slope * parameter_row(rate_slopes);
    }
    const std::size_t n = data.instrument_count();
    slopes.resize(static_cast<Eigen::Index>(n), kNssParameterCount);
    for (std::size_t i = 0; i < n; ++i) {
        NSSParameterRow row = NSSParameterRow::Zero();
        for (std::size_t k = data.first_flow[i]; k < data.first_flow[i + 1]; ++k) {
            row += data.unit_amounts[k] *
                   work.per_time.row(static_cast<Eigen::Index>(data.time_index[k]));
        }
        if (!data.settlement_index.empty()) {
            // Carried to settlement, the price is N / D with D the discount factor there:
            // d(N / D) = (dN - (N / D) dD) / D.
            double flows_value = 0.0;
            for (std::size_t k = data.first_flow[i]; k < data.first_flow[i + 1]; ++k) {
                flows_value += work.discount_factors[data.time_index[k]] * data.unit_amounts[k];
            }
            const std::size_t s = data.settlement_index[i];
            const double settlement_df = work.discount_factors[s];
            row = (row - (flows_value / settlement_df) *
                             work.per_time.row(static_cast<Eigen::Index>(s))) /
                  settlement_df;
        }
        slopes.row(static_cast<Eigen::Index>(i)) = row;
    }
}

int NSSGlobalCalibrationFunctor::df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const {
    const NielsonSiegelSvenssonModel model = from_search_parameters(x);
    const NielsonSiegelSvenssonModel searched = to_model(x);  // log decay times, unclamped
    const double tau1_slope = clamp_slope(searched.tau1);
    const double tau2_slope = clamp_slope(searched.tau2);
    price_slopes(data_, model, tau1_slope, tau2_slope, work_, slopes_);
    const std::size_t n = data_.instrument_count();
    for (std::size_t i = 0; i < n; ++i) {
        const auto row = static_cast<Eigen::Index>(i);
        jacobian.row(row) = weights_[i] * slopes_.row(row);
    }
    double slope_first = 0.0;
    collapse_residual(std::log(model.tau1), std::log(model.tau2), slope_first);
    const NielsonSiegelSvenssonModel collapse_slopes{
        0.0, 0.0, 0.0, 0.0, slope_first * tau1_slope, -slope_first * tau2_slope};
    jacobian.row(static_cast<Eigen::Index>(n)) = parameter_row(collapse_slopes);
    return 0;
}

NSSValleyFunctor::NSSValleyFunctor(const NSSGlobalCalibrationFunctor& global, double orientation)
    : global_(global),
      orientation_(orientation < 0.0 ? -1.0 : 1.0),
      global_residuals_(global.values()),
      global_jacobian_(global.values(), kNssParameterCount) {}

Eigen::VectorXd NSSValleyFunctor::to_global(const Eigen::VectorXd& z,
                                            Eigen::MatrixXd* slopes) const {
    const double low = std::log(kMinDecayTime);
    const double high = std::log(kMaxDecayTime);
    // The gap's size, then the mean within what keeps both decay times inside their bounds.
    const double size = orientation_ * z[5];
    const double held_size = std::clamp(size, kMinValleyGap, high - low);
    const double gap = orientation_ * held_size;
    const double gap_slope = held_size == size ? 1.0 : 0.0;
    const double mean = std::clamp(z[4], low + held_size / 2.0, high - held_size / 2.0);
    double mean_slope = 1.0;
    double mean_gap_slope = 0.0;  // d mean / d gap where a bound holds the mean
    if (mean != z[4]) {
        mean_slope = 0.0;
        mean_gap_slope = (mean > z[4] ? 0.5 : -0.5) * orientation_ * gap_slope;
    }
    // Then the humps' betas s / 2 + c / g and s / 2 - c / g within kValleyBeta:
    // |s| / 2 + |c| / |g| at most that, s held first, c within what s leaves.
    const double sum = std::clamp(z[2], -2.0 * kValleyBeta, 2.0 * kValleyBeta);
    const double sum_slope = sum == z[2] ? 1.0 : 0.0;
    const double room = kValleyBeta - std::abs(sum) / 2.0;
    const double cap = room * held_size;
    const double spread = std::clamp(z[3], -cap, cap);
    double spread_slope = 1.0;
    double spread_sum_slope = 0.0;  // d spread / d sum and d spread / d gap where cap holds it
    double spread_gap_slope = 0.0;
    if (spread != z[3]) {
        const double side = spread > 0.0 ? 1.0 : -1.0;
        spread_slope = 0.0;
        spread_sum_slope = -side * (sum >= 0.0 ? 0.5 : -0.5) * held_size * sum_slope;
        spread_gap_slope = side * room * orientation_ * gap_slope;
    }
    Eigen::VectorXd x(kNssParameterCount);
    x << z[0], z[1], sum / 2.0 + spread / gap, sum / 2.0 - spread / gap, mean + gap / 2.0,
        mean - gap / 2.0;
    if (slopes != nullptr) {
        // Rows: beta0, beta1, beta2, beta3, ln tau1, ln tau2; columns: the valley's coordinates.
        // beta2 and beta3 are sum / 2 +- spread / gap.
        Eigen::MatrixXd& d = *slopes;
        d.setZero(kNssParameterCount, kNssParameterCount);
        d(0, 0) = 1.0;
        d(1, 1) = 1.0;
        const double half_sum = sum_slope / 2.0;
        const double spread_by_sum = spread_sum_slope / gap;
        const double spread_by_spread = spread_slope / gap;
        const double spread_by_gap = spread_gap_slope / gap - spread / (gap * gap) * gap_slope;
        d(2, 2) = half_sum + spread_by_sum;
        d(3, 2) = half_sum - spread_by_sum;
        d(2, 3) = spread_by_spread;
        d(3, 3) = -spread_by_spread;
        d(2, 5) = spread_by_gap;
        d(3, 5) = -spread_by_gap;
        d(4, 4) = mean_slope;
        d(5, 4) = mean_slope;
        d(4, 5) = mean_gap_slope + gap_slope / 2.0;
        d(5, 5) = mean_gap_slope - gap_slope / 2.0;
    }
    return x;
}

Eigen::VectorXd NSSValleyFunctor::from_global(const Eigen::VectorXd& x) const {
    const NielsonSiegelSvenssonModel model = from_search_parameters(x);
    const double first = std::log(model.tau1);
    const double second = std::log(model.tau2);
    const double gap = orientation_ * std::max(orientation_ * (first - second), kMinValleyGap);
    Eigen::VectorXd z(kNssParameterCount);
    z << model.beta0, model.beta1, model.beta2 + model.beta3,
        (model.beta2 - model.beta3) * gap / 2.0, (first + second) / 2.0, gap;
    return z;
}

int NSSValleyFunctor::operator()(const Eigen::VectorXd& z, Eigen::VectorXd& residuals) const {
    global_(to_global(z), global_residuals_);
    residuals = global_residuals_.head(values());
    return 0;
}

int NSSValleyFunctor::df(const Eigen::VectorXd& z, Eigen::MatrixXd& jacobian) const {
    Eigen::MatrixXd slopes;
    global_.df(to_global(z, &slopes), global_jacobian_);
    jacobian = global_jacobian_.topRows(values()) * slopes;
    return 0;
}

namespace {

// One start of the global search: a point and the objective (sum of squared residuals) there.
struct Start {
    Eigen::VectorXd x;
    double objective;
    bool from_seed = false;
};

// The betas that best fit the instruments' yields for given decay times, reading each yield as
// the zero rate at the instrument's duration (exact for a zero-coupon instrument, close for a
// coupon bond): ordinary least squares on the four loadings.
Eigen::VectorXd linear_start(const NSSGlobalCalibrationFunctor& functor, double tau1, double tau2) {
    const std::size_t n = functor.data().instrument_count();
    Eigen::MatrixXd loadings(static_cast<Eigen::Index>(n), 4);
    Eigen::VectorXd yields(static_cast<Eigen::Index>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const auto row = static_cast<Eigen::Index>(i);
        // The yield is a rate from the instrument's valuation time; the curve's run from 0.
        const double t = functor.durations()[i] + functor.data().valuation_time(i);
        const DecayLoadings first = YieldCurveModels::decay_loadings(t, tau1);
        const DecayLoadings second = YieldCurveModels::decay_loadings(t, tau2);
        // An instrument left out of the fit is left out of its start too.
        const double in_fit = functor.weights()[i] > 0.0 ? 1.0 : 0.0;
        loadings.row(row) << in_fit, in_fit * first.slope, in_fit * first.hump,
            in_fit * second.hump;
        yields[row] = in_fit * functor.yields()[i];
    }
    const Eigen::Vector4d betas = loadings.colPivHouseholderQr().solve(yields);
    const NielsonSiegelSvenssonModel model{betas[0], betas[1], betas[2], betas[3], tau1, tau2};
    return to_search_parameters(model);
}

// Gauss-Newton steps on the betas alone, decay times held, that screening gives each start:
// prices are nearly linear in the betas, so a few steps find the best betas for the pair.
constexpr int kBetaRefinements = 2;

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

template <typename Functor>
double objective_at(const Functor& functor, const Eigen::VectorXd& x, Eigen::VectorXd& residuals) {
    functor(x, residuals);
    const double objective = residuals.squaredNorm();
    return std::isfinite(objective) ? objective : std::numeric_limits<double>::infinity();
}

// One Gauss-Newton step on the betas of `x`, decay times held (two evaluations): the change
// made, or nothing (and `x` as it was) when the step is not a number.
template <typename Functor>
Eigen::VectorXd beta_step(const Functor& functor, Eigen::VectorXd& x, Eigen::VectorXd& residuals,
                          Eigen::MatrixXd& jacobian, Budget& budget) {
    const auto n = static_cast<Eigen::Index>(functor.data().instrument_count());
    functor(x, residuals);
    functor.df(x, jacobian);
    budget.spend(2);
    const Eigen::MatrixXd beta_columns = jacobian.topLeftCorner(n, kBetaParameterCount);
    const Eigen::VectorXd change = beta_columns.colPivHouseholderQr().solve(-residuals.head(n));
    if (!change.allFinite()) {
        return Eigen::VectorXd();
    }
    x.head(kBetaParameterCount) += change;
    return change;
}

template <typename Functor>
void refine_betas(const Functor& functor, Eigen::VectorXd& x, Eigen::VectorXd& residuals,
                  Budget& budget) {
    Eigen::MatrixXd jacobian(functor.values(), kNssParameterCount);
    for (int step = 0; step < kBetaRefinements; ++step) {
        if (beta_step(functor, x, residuals, jacobian, budget).size() == 0) {
            return;
        }
    }
}

// Levenberg-Marquardt from `start`, within what is left of the budget: a step is begun only
// when its Jacobian and at least one trial evaluation still fit.
template <typename Functor>
int polish(Functor& functor, Start& start, double tolerance, int limit, Budget& budget) {
    Eigen::LevenbergMarquardt<Functor, double> lm(functor);
    const int available = std::min(limit, budget.remaining());
    configure(lm, tolerance * tolerance, tolerance, available);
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

// A polished start and how its search stopped.
struct Polished {
    Start start;
    int status;
};

double distance(const Eigen::VectorXd& x, const Eigen::VectorXd& y) {
    Eigen::VectorXd gap = x - y;
    gap.head(kBetaParameterCount) /= kBetaDistanceUnit;
    return gap.norm();
}

// Among the polished starts that price the quotes as well as the best (within
// kEqualFitFraction of its objective, or matching every price), the one closest to the seed;
// the best when there is no seed. Ties go to the earlier start, so the choice is deterministic.
std::size_t choose_polished(const std::vector<Polished>& candidates,
                            const std::optional<Eigen::VectorXd>& seed, double perfect) {
    std::size_t best = 0;
    for (std::size_t c = 1; c < candidates.size(); ++c) {
        if (candidates[c].start.objective < candidates[best].start.objective) {
            best = c;
        }
    }
    if (!seed) {
        return best;
    }
    const double equal =
        std::max(candidates[best].start.objective * (1.0 + kEqualFitFraction), perfect);
    std::size_t chosen = best;
    double closest = distance(candidates[best].start.x, *seed);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const double gap = distance(candidates[c].start.x, *seed);
        if (candidates[c].start.objective <= equal && gap < closest) {
            chosen = c;
            closest = gap;
        }
    }
    return chosen;
}

// Where the separated fit leaves pricing errors, a fit along the valley of nearly equal decay
// times may price better: a published curve can have one hump of nearly one decay time, its
// two betas large and cancelling. Its starts put the two decay times a log gap of
// kValleyStartGap apart (a ratio of about 1.01), either one the longer, at each screened decay
// time; the best kValleyStarts of them are polished, and the separated fit itself where the
// residual that keeps decay times apart holds them at their least distance.
constexpr double kValleyStartGap = 0.01;
constexpr int kValleyStarts = 2;
// The valley's fit replaces the separated one only when its pricing sum of squares is below
// this fraction of the other's (errors about half the size or less): among fits that price
// about equally well, separated decay times win.
constexpr double kValleyGain = 0.25;

// Whether no beta goes beyond kMaxBeta in size (a NaN is left to the finiteness checks).
bool betas_within_bound(const NielsonSiegelSvenssonModel& model) {
    for (const double beta : {model.beta0, model.beta1, model.beta2, model.beta3}) {
        if (std::abs(beta) > kMaxBeta) {
            return false;
        }
    }
    return true;
}

// Whether the residual that keeps decay times apart holds those of `x` (at their least log
// distance, or nearer).
bool held_apart(const Eigen::VectorXd& x) {
    const NielsonSiegelSvenssonModel model = from_search_parameters(x);
    return std::abs(std::log(model.tau1) - std::log(model.tau2)) < kMinLogDecayGap + 1e-6;
}

// The pricing part of the global objective at `x`: without the residual that keeps decay times
// apart.
double pricing_objective(const NSSGlobalCalibrationFunctor& functor, const Eigen::VectorXd& x) {
    Eigen::VectorXd residuals(functor.values());
    const double all = objective_at(functor, x, residuals);
    const double pricing = residuals.head(functor.values() - 1).squaredNorm();
    return std::isfinite(all) ? pricing : std::numeric_limits<double>::infinity();
}

// A start along the valley: its point in the coordinates of the functor of its orientation.
struct ValleyStart {
    Start start;
    int orientation;  // index into the two functors: 0 for tau1 above tau2, 1 below
};

// The search along the valley from the starts above: the best polished fit, in the global
// functor's coordinates with its pricing objective, and its minimiser status (that of a search
// that did not start where there is none).
std::pair<Start, int> search_valley(const NSSGlobalCalibrationFunctor& functor,
                                    const Start& separated, double stopping, Budget& budget) {
    NSSValleyFunctor valleys[] = {NSSValleyFunctor(functor, 1.0), NSSValleyFunctor(functor, -1.0)};
    Eigen::VectorXd residuals(valleys[0].values());
    std::vector<ValleyStart> starts;
    for (const double tau : kGridDecayTimes) {
        for (const int orientation : {0, 1}) {
            if (budget.remaining() < 1 + 2 * kBetaRefinements) {
                break;
            }
            const double half = (orientation == 0 ? 0.5 : -0.5) * kValleyStartGap;
            const NSSValleyFunctor& valley = valleys[orientation];
            Start start{valley.from_global(
                            linear_start(functor, tau * std::exp(half), tau * std::exp(-half))),
                        0.0};
            refine_betas(valley, start.x, residuals, budget);
            start.objective = objective_at(valley, start.x, residuals);
            budget.spend(1);
            starts.push_back(ValleyStart{start, orientation});
        }
    }
    std::stable_sort(starts.begin(), starts.end(), [](const ValleyStart& a, const ValleyStart& b) {
        return a.start.objective < b.start.objective;
    });
    starts.resize(std::min(starts.size(), static_cast<std::size_t>(kValleyStarts)));
    if (held_apart(separated.x)) {
        const NielsonSiegelSvenssonModel model = from_search_parameters(separated.x);
        const int orientation = model.tau1 >= model.tau2 ? 0 : 1;
        starts.push_back(
            ValleyStart{Start{valleys[orientation].from_global(separated.x), 0.0}, orientation});
    }
    std::pair<Start, int> best{separated, Eigen::LevenbergMarquardtSpace::NotStarted};
    bool polished_any = false;
    int best_orientation = 0;
    for (ValleyStart& candidate : starts) {
        if (budget.remaining() < 2) {
            break;
        }
        const int status =
            polish(valleys[candidate.orientation], candidate.start, stopping, kPolishShare, budget);
        if (!polished_any || candidate.start.objective < best.first.objective) {
            best = {candidate.start, status};
            best_orientation = candidate.orientation;
            polished_any = true;
        }
    }
    if (!polished_any) {
        return best;
    }
    NSSValleyFunctor& valley = valleys[best_orientation];
    if (best.second == Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation &&
        budget.remaining() >= 2) {
        best.second = polish(valley, best.first, stopping, budget.remaining(), budget);
    }
    best.first.x = valley.to_global(best.first.x);
    return best;
}

// What the global fit and the fit of the betas hold for their search: the weighted functor,
// the stopping tolerance, the budget and scratch residuals, and whether the inputs allow a
// search at all. As for the local fit, six parameters need six prices (of weight above 0); a
// search needs evaluations and a tolerance that is a number, not below 0. A tolerance below
// machine precision means "as tight as the arithmetic allows".
struct Search {
    Search(const CalibrationData& data, WeightPreset preset, const std::vector<double>& weights,
           int max_evaluations, double tolerance)
        : functor(data, preset),
          stopping(std::max(tolerance, std::numeric_limits<double>::epsilon())),
          budget(max_evaluations),
          residuals(functor.values()) {
        functor.set_weights(weights);
        possible = functor.weighted_count() >= static_cast<std::size_t>(kNssParameterCount) &&
                   max_evaluations > 0 && tolerance >= 0.0;
    }

    NSSGlobalCalibrationFunctor functor;
    double stopping;
    Budget budget;
    Eigen::VectorXd residuals;
    bool possible = false;
};

// A global result before any search: `model` as it stands, the inputs taken for improper until
// a search says otherwise.
FitResult unsearched(const NielsonSiegelSvenssonModel& model) {
    FitResult result;
    result.model = model;
    result.outcome.method = CalibrationMethod::GLOBAL;
    result.outcome.status = Eigen::LevenbergMarquardtSpace::ImproperInputParameters;
    return result;
}

}  // namespace

FitResult fit_global(const CalibrationData& data, const NielsonSiegelSvenssonModel& seed,
                     int max_evaluations, double tolerance, WeightPreset preset,
                     const std::vector<double>& weights) {
    FitResult result = unsearched(seed);
    Search search(data, preset, weights, max_evaluations, tolerance);
    if (!search.possible) {
        return result;
    }
    NSSGlobalCalibrationFunctor& functor = search.functor;
    Budget& budget = search.budget;
    Eigen::VectorXd& residuals = search.residuals;
    const double stopping = search.stopping;

    // Screening: one evaluation per start, the seed first (it wins ties).
    std::vector<Start> starts;
    std::optional<Eigen::VectorXd> seed_point;
    if (seed.tau1 > 0.0 && seed.tau2 > 0.0) {
        seed_point = to_search_parameters(seed);
        starts.push_back(Start{*seed_point, 0.0, true});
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
    // The seed's start is polished first, whatever its screening, then the others from the best
    // screened: a seed near a fit (yesterday's curve, say) is then always among the candidates,
    // and when it matches every price no other start is needed.
    std::stable_sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) {
        return a.from_seed != b.from_seed ? a.from_seed : a.objective < b.objective;
    });

    // Polishing: the first few, each within a share of the budget so that one start crawling
    // along a flat valley cannot starve the others.
    std::vector<Polished> candidates;
    const std::size_t polished =
        std::min(starts.size(), static_cast<std::size_t>(kPolishedStarts) + (seed_point ? 1 : 0));
    const double perfect =
        kPerfectFitResidual * kPerfectFitResidual * static_cast<double>(data.instrument_count());
    for (std::size_t s = 0; s < polished && budget.remaining() >= 2; ++s) {
        Polished candidate{starts[s], 0};
        candidate.status = polish(functor, candidate.start, stopping, kPolishShare, budget);
        candidates.push_back(candidate);
        if (is_converged(candidate.status) && candidate.start.objective <= perfect) {
            break;  // no start can do better than prices matched to the last digits
        }
    }
    // The chosen start goes on with whatever budget is left if its share ran out first.
    const bool polished_any = !candidates.empty();
    Start best = starts.front();
    int best_status = Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation;
    if (polished_any) {
        const Polished& chosen = candidates[choose_polished(candidates, seed_point, perfect)];
        best = chosen.start;
        best_status = chosen.status;
    }
    if (polished_any && best_status == Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation &&
        budget.remaining() >= 2) {
        best_status = polish(functor, best, stopping, budget.remaining(), budget);
    }
    if (polished_any && best.objective > perfect && budget.remaining() >= 2) {
        const double separated = pricing_objective(functor, best.x);
        const auto [valley, status] = search_valley(functor, best, stopping, budget);
        if (is_converged(status) && valley.x.allFinite() &&
            valley.objective < kValleyGain * separated &&
            betas_within_bound(from_search_parameters(valley.x))) {
            best = valley;
            best_status = status;
        }
    }
    result.model = from_search_parameters(best.x);
    result.outcome.status = betas_within_bound(result.model) ? best_status : kBetasBeyondBound;
    result.outcome.evaluations = budget.used();
    result.outcome.converged = polished_any && is_converged(result.outcome.status) &&
                               best.x.allFinite() && std::isfinite(best.objective);
    return result;
}

FitResult fit_betas(const CalibrationData& data, std::pair<double, double> decay_times,
                    int max_evaluations, double tolerance, WeightPreset preset,
                    const std::vector<double>& weights) {
    FitResult result = unsearched(
        NielsonSiegelSvenssonModel{0.0, 0.0, 0.0, 0.0, decay_times.first, decay_times.second});
    // The same preconditions as the search over decay times, so that holding them fixed
    // changes the fit and nothing else.
    Search search(data, preset, weights, max_evaluations, tolerance);
    if (!search.possible) {
        return result;
    }
    const NSSGlobalCalibrationFunctor& functor = search.functor;
    Budget& budget = search.budget;
    Eigen::VectorXd& residuals = search.residuals;
    const double stopping = search.stopping;
    Eigen::MatrixXd jacobian(functor.values(), kNssParameterCount);
    Eigen::VectorXd x = linear_start(functor, decay_times.first, decay_times.second);
    result.outcome.status = Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation;
    while (budget.remaining() >= 2) {
        const Eigen::VectorXd change = beta_step(functor, x, residuals, jacobian, budget);
        if (change.size() == 0) {
            result.outcome.status = Eigen::LevenbergMarquardtSpace::XtolTooSmall;
            break;
        }
        if (change.norm() <= stopping * (x.head(kBetaParameterCount).norm() + stopping)) {
            result.outcome.status = Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall;
            break;
        }
    }
    result.model = from_search_parameters(x);
    // The decay times as given: exp(log tau) may differ from tau in the last bit.
    result.model.tau1 = decay_times.first;
    result.model.tau2 = decay_times.second;
    result.outcome.evaluations = budget.used();
    result.outcome.converged = is_converged(result.outcome.status) && x.allFinite() &&
                               std::isfinite(objective_at(functor, x, residuals));
    return result;
}

}  // namespace YieldCurves
