#include "curves/outlier_trimming.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include <Eigen/Eigenvalues>

#include "curves/nss_global_fit.hpp"
#include "curves/nss_parameters.hpp"

namespace YieldCurves {

using YieldCurveModels::NielsonSiegelSvenssonModel;

namespace {
// The standard deviation of normal errors is 1.4826 times their median absolute deviation.
constexpr double kMadToDeviation = 1.4826;

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) {
        return upper;
    }
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return 0.5 * (lower + upper);
}
}  // namespace

std::vector<double> yield_residuals(const CalibrationData& data,
                                    const NielsonSiegelSvenssonModel& model,
                                    const std::vector<double>& durations) {
    std::vector<double> discount_factors(data.times.size());
    for (std::size_t j = 0; j < data.times.size(); ++j) {
        discount_factors[j] = model.df(data.times[j], data.discounting);
    }
    std::vector<double> prices(data.instrument_count());
    data.model_prices(discount_factors, prices);
    std::vector<double> residuals(data.instrument_count(), 0.0);
    for (std::size_t i = 0; i < residuals.size(); ++i) {
        const double scale = std::max(data.prices[i], 0.0) * durations[i];
        // A price of zero or below matches no yield: its error is read as a yield error of 0.
        residuals[i] = scale > 0.0 ? (data.prices[i] - prices[i]) / scale : 0.0;
        if (!std::isfinite(residuals[i])) {
            residuals[i] = 0.0;
        }
    }
    return residuals;
}

std::vector<double> deleted_residuals(const CalibrationData& data,
                                      const NielsonSiegelSvenssonModel& model,
                                      const std::vector<double>& weights,
                                      const std::vector<double>& durations, int parameters) {
    std::vector<double> residuals = yield_residuals(data, model, durations);
    PriceSlopesWork work;
    Eigen::MatrixXd slopes;
    price_slopes(data, model, 1.0, 1.0, work, slopes);
    Eigen::MatrixXd weighted = slopes.leftCols(parameters);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        weighted.row(static_cast<Eigen::Index>(i)) *= weights[i];
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(weighted.transpose() * weighted);
    const Eigen::VectorXd values = eigen.eigenvalues();
    if (!(values[0] > kMinEigenvalueRatio * values[parameters - 1])) {
        return residuals;  // the parameters are not determined: leverages mean nothing
    }
    const Eigen::MatrixXd inverse = eigen.eigenvectors() * values.cwiseInverse().asDiagonal() *
                                    eigen.eigenvectors().transpose();
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] <= 0.0) {
            continue;  // its residual is already one from a fit without it
        }
        const auto row = static_cast<Eigen::Index>(i);
        const double leverage = weighted.row(row) * inverse * weighted.row(row).transpose();
        if (leverage < kMaxLeverage) {
            residuals[i] /= 1.0 - leverage;
        }
    }
    return residuals;
}

std::vector<std::size_t> standing_out(const std::vector<double>& residuals,
                                      const std::vector<bool>& candidate, std::size_t limit) {
    std::vector<double> values;
    for (std::size_t i = 0; i < residuals.size(); ++i) {
        if (candidate[i]) {
            values.push_back(residuals[i]);
        }
    }
    const double centre = median(values);
    for (double& value : values) {
        value = std::abs(value - centre);
    }
    const double threshold =
        std::max(kTrimMultiple * kMadToDeviation * median(values), kMinOutlierYield);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < residuals.size(); ++i) {
        if (candidate[i] && std::abs(residuals[i] - centre) > threshold) {
            out.push_back(i);
        }
    }
    if (out.size() > limit) {
        // The largest first; ties by position, so the choice is deterministic.
        std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
            return std::abs(residuals[a] - centre) > std::abs(residuals[b] - centre);
        });
        out.resize(limit);
        std::sort(out.begin(), out.end());
    }
    return out;
}

FitResult fit_trimmed(const CalibrationData& data, const NielsonSiegelSvenssonModel& seed,
                      const std::vector<double>& weights, const std::vector<double>& durations,
                      int parameters, int max_evaluations, const WeightedFit& fit) {
    std::vector<bool> candidate(weights.size());
    std::size_t weighted = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        candidate[i] = weights[i] > 0.0;
        weighted += candidate[i] ? 1 : 0;
    }
    // Every fit needs six prices (as many as the model has parameters); and trimming past half
    // the instruments would let the outliers decide what is typical.
    const auto needed = static_cast<std::size_t>(kNssParameterCount);
    const std::size_t limit =
        weighted > needed ? std::min(weighted - needed, weighted / 2) : std::size_t{0};
    FitResult result = fit(seed, weights, max_evaluations);
    int spent = result.outcome.evaluations;
    std::vector<std::size_t> left_out;
    std::vector<double> trimmed_weights = weights;
    for (int round = 0; round < kMaxTrimRounds && result.outcome.converged; ++round) {
        // Either residual may show an outlier: the plain one where the fit could not absorb
        // it, the deleted one where its leverage let the fit absorb most of it.
        const std::vector<std::size_t> plain =
            standing_out(yield_residuals(data, result.model, durations), candidate, limit);
        const std::vector<std::size_t> deleted = standing_out(
            deleted_residuals(data, result.model, trimmed_weights, durations, parameters),
            candidate, limit);
        std::vector<std::size_t> out;
        std::set_union(plain.begin(), plain.end(), deleted.begin(), deleted.end(),
                       std::back_inserter(out));
        out.resize(std::min(out.size(), limit));
        if (out == left_out || max_evaluations - spent <= 0) {
            break;
        }
        left_out = out;
        trimmed_weights = weights;
        for (const std::size_t i : left_out) {
            trimmed_weights[i] = 0.0;
        }
        // From the fit so far: the curve without the outliers is close to the one with them.
        result = fit(result.model, trimmed_weights, max_evaluations - spent);
        spent += result.outcome.evaluations;
    }
    result.outcome.evaluations = spent;
    result.outcome.weights = trimmed_weights;
    result.outcome.outliers = left_out;
    return result;
}

}  // namespace YieldCurves
